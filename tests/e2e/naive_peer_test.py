#!/usr/bin/env python3
"""The naive SDL peer that the whole-system bench rows measure against, on a bare X
server: it opens its window, animates the comets, Space stops them (the trails fade to
black) and starts them again, and Escape ends it with status 0."""
import argparse
import shutil
import subprocess
import sys
import time
import unittest

import lumora_e2e as e2e

PEER = None  # --peer, parsed in the main block
FADE_GUARD_S = 60


class NaivePeer(unittest.TestCase):
    def setUp(self):
        self.server = e2e.XServer()
        self.process = subprocess.Popen([PEER], env=self.server.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        self.server.close()

    def key(self, name):
        e2e.run(["xdotool", "key", name], env=self.server.env)

    def lit(self):
        return len(e2e.screenshot(self.server).lit_pixels())

    def test_animates_pauses_resumes_and_ends_on_escape(self):
        e2e.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Lumora naive peer$"],
                env=self.server.env, timeout=20)
        moving = e2e.wait_for(self.lit, "comets in the peer's window", timeout=10)
        self.assertGreater(moving, 1000)
        first = e2e.screenshot(self.server).data
        e2e.wait_for(lambda: e2e.screenshot(self.server).data != first, "the picture to move")

        self.key("space")
        # 50 frames of fading, however long a loaded machine takes to draw them (more than
        # 10 s seen): a guard against trails that never fade, not a measure of the peer's
        # speed, which the benchmarks take.
        stopped = time.monotonic()
        e2e.wait_for(lambda: self.lit() == 0, "the trails to fade out after the comets stopped", timeout=FADE_GUARD_S)
        print(f"\n  faded {time.monotonic() - stopped:.1f} s after Space", end=" ")
        self.key("space")
        e2e.wait_for(self.lit, "the comets moving again", timeout=5)

        self.key("Escape")
        self.assertEqual(self.process.wait(5), 0, self.process.stderr.read())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--peer", required=True)
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    PEER = args.peer
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed (scripts/install-deps.sh test installs it)")
        sys.exit(e2e.SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)
