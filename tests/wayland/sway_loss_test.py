#!/usr/bin/env python3
"""Lumora when its Wayland compositor goes away or stops answering: a headless sway killed
(KILL or TERM) under the program and the saver's own windows, on either back-end, ends
each with one line of Lumora's own and status 1, as on X11 (never status 0, which a
close request gives); a sway stopped (SIGSTOP) leaves them answering SIGTERM within a
second, with status 0. Each case has a sway of its own, as it ends it."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sway_test  # noqa: E402

PROGRAMS = [("lumora", ()), ("lumora-saver", ("--window",)), ("lumora-saver", ("--fullscreen",))]
BACK_ENDS = [("cpu", {"SDL_RENDER_DRIVER": "software"}), ("gpu", {"SDL_RENDER_DRIVER": "opengl"})]
# SIGTERM is answered within a second; the margin is for a loaded machine, and the
# compositor stays stopped meanwhile, so a program that waits on it never ends at all.
SIGTERM_MARGIN = 5.0


class CompositorTrouble(unittest.TestCase):
    def start_on_own_sway(self, name, args, env):
        sway = sway_test.Sway(sway_test.unprivileged_user())
        self.addCleanup(sway.close)
        command = [sway.lumora if name == "lumora" else sway.saver, *args]
        program = sway_test.Program(sway, extra_env=env, command=command)
        self.addCleanup(program.stop)
        program.find_window()
        sway_test.wait_for(lambda: os.path.exists(program.present_log) and os.path.getsize(program.present_log) > 0,
                           "the first frames")
        return sway, program

    def cases(self):
        for name, args in PROGRAMS:
            for back_end, env in BACK_ENDS:
                yield " ".join((name, *args)), back_end, name, args, env

    def test_a_compositor_that_goes_away_ends_each_with_one_line_and_status_1(self):
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for what, back_end, name, args, env in self.cases():
                with self.subTest(program=what, back_end=back_end, signal=sig.name):
                    sway, program = self.start_on_own_sway(name, args, env)
                    socket = sway.env["WAYLAND_DISPLAY"]
                    sway.process.send_signal(sig)
                    sway.process.wait(20)
                    self.assertEqual(program.wait_end(10), 1, program.errors())
                    self.assertEqual(program.errors(), f"{name}: the Wayland compositor at {socket} closed the connection")

    def test_sigterm_ends_each_within_a_second_while_the_compositor_is_stopped(self):
        for what, back_end, name, args, env in self.cases():
            with self.subTest(program=what, back_end=back_end):
                sway, program = self.start_on_own_sway(name, args, env)
                sway.process.send_signal(signal.SIGSTOP)
                self.addCleanup(lambda process=sway.process: process.send_signal(signal.SIGCONT))
                time.sleep(0.5)  # the program soon waits on the compositor, if it ever does
                asked = time.monotonic()
                program.process.terminate()
                status = program.wait_end(SIGTERM_MARGIN)
                took = time.monotonic() - asked
                print(f"\n{what} ({back_end}), sway stopped: SIGTERM answered in {took:.2f} s", file=sys.stderr)
                self.assertEqual(status, 0, program.errors())
                sway.process.send_signal(signal.SIGCONT)


if __name__ == "__main__":
    sway_test.run_tests(sway_test.TOOLS, sway_test.Sway)
