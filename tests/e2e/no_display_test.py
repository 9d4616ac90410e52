#!/usr/bin/env python3
"""The real program where no display can be reached: one line on stderr, status 1,
within a second; a stand-in video driver counts only when SDL_VIDEODRIVER names it."""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

LUMORA = None


def unused_display():
    """A display number that no X server on this machine serves."""
    taken = {int(p.rsplit("X", 1)[1]) for p in glob.glob("/tmp/.X11-unix/X*") if p.rsplit("X", 1)[1].isdigit()}
    return ":" + str(next(n for n in range(200, 300) if n not in taken))


def base_env():
    env = dict(os.environ)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "LD_PRELOAD"):
        env.pop(variable, None)
    return env


class NoDisplay(unittest.TestCase):
    def assertFailsInOneLine(self, env, reason):
        started = time.monotonic()
        result = subprocess.run([LUMORA], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=10)
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("lumora: cannot open the display: "), lines[0])
        self.assertIn(reason, lines[0])
        self.assertLess(elapsed, 1.0)

    def test_display_unset(self):
        self.assertFailsInOneLine(base_env(), "DISPLAY")

    def test_display_empty(self):
        self.assertFailsInOneLine(dict(base_env(), DISPLAY=""), "DISPLAY")

    def test_display_without_a_server(self):
        display = unused_display()
        self.assertFailsInOneLine(dict(base_env(), DISPLAY=display), display)

    def test_stale_wayland_name_without_a_runtime_dir(self):
        env = dict(base_env(), WAYLAND_DISPLAY="wayland-9")
        env.pop("XDG_RUNTIME_DIR", None)
        self.assertFailsInOneLine(env, "DISPLAY")

    def test_wayland_name_without_a_compositor(self):
        with tempfile.TemporaryDirectory() as runtime_dir:
            env = dict(base_env(), WAYLAND_DISPLAY="wayland-9", XDG_RUNTIME_DIR=runtime_dir)
            self.assertFailsInOneLine(env, 'no Wayland compositor answers at "wayland-9"')

    def test_a_stand_in_driver_named_explicitly_is_used(self):
        program = subprocess.Popen([LUMORA], env=dict(base_env(), SDL_VIDEODRIVER="dummy"),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            with self.assertRaises(subprocess.TimeoutExpired):
                program.wait(1.0)  # running its frame loop
        finally:
            program.kill()
            program.communicate()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim")
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    LUMORA = args.lumora
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)
