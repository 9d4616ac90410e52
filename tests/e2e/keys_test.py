#!/usr/bin/env python3
"""The real program's keys and ends on a bare X server: Space pauses and resumes the
walkers, Escape ends at once, and so do a window-manager close request and SIGINT, all
with status 0."""
import signal
import time

import lumora_e2e as e2e


class Ending(e2e.ServerTest):
    def setUp(self):
        super().setUp()
        self.program = self.start()
        self.program.find_window()
        time.sleep(0.3)  # a few frames in

    def assertEndsWithStatus0(self, within):
        status = self.program.wait_end(within)
        self.assertIsNotNone(status, f"still running {within} s later")
        self.assertEqual(status, 0, self.program.process.stderr.read())

    def test_escape_ends_within_a_frame_or_two(self):
        pressed = time.monotonic()  # xdotool's own start-up counts in: an upper bound
        self.program.key("Escape")
        self.assertEndsWithStatus0(within=5)
        elapsed = time.monotonic() - pressed
        print(f"\n  exit at most {elapsed * 1000:.0f} ms after Escape", end=" ")
        self.assertLess(elapsed, 0.5)

    def test_space_does_not_end_it(self):
        self.program.key("space")
        self.assertIsNone(self.program.wait_end(1.0))
        self.program.key("space")
        self.assertIsNone(self.program.wait_end(0.5))

    def test_space_and_escape_together_end_it(self):
        self.program.key("space", "Escape")
        self.assertEndsWithStatus0(within=5)

    def test_window_manager_close_request_ends_it(self):
        e2e.send_wm_delete_window(self.server, self.program.window)
        self.assertEndsWithStatus0(within=5)

    def test_sigint_ends_it(self):
        self.program.process.send_signal(signal.SIGINT)
        self.assertEndsWithStatus0(within=5)

    def test_nothing_is_written(self):
        self.program.key("Escape")
        self.assertEndsWithStatus0(within=5)
        self.assertEqual(self.program.process.stdout.read(), "")
        self.assertEqual(self.program.process.stderr.read(), "")


class IgnoredAtStart(e2e.ServerTest):
    def test_signals_ignored_at_start_stay_ignored(self):
        # A shell's background job starts with SIGINT ignored, a nohup one with SIGHUP;
        # the program must not take them back (SDL turns only signals left at their
        # default into a close request).
        ignored = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
        program = self.start(ignored_signals=ignored)
        program.find_window()
        for number in ignored:
            program.process.send_signal(number)
        self.assertIsNone(program.wait_end(1.0), "an ignored signal ended the program")
        program.key("Escape")
        self.assertEqual(program.wait_end(5), 0, program.process.stderr.read())


class CloseRequestAlone(e2e.ServerTest):
    def test_leaves_the_window_open_until_the_loop_asks(self):
        # With no tick let through the program never gets past its first wait, so it
        # never asks.
        program = self.start(ticks=0)
        program.find_window()
        e2e.send_wm_delete_window(self.server, program.window)
        self.assertIsNone(program.wait_end(1.0))
        self.assertIn("Lumora", e2e.run(["xwininfo", "-id", program.window], env=self.server.env))


class Pause(e2e.ServerTest):
    def black(self):
        return e2e.screenshot(self.server).brightest() == 0

    def test_space_lets_the_trails_fade_to_black_and_space_again_resumes(self):
        program = self.start()
        program.find_window()
        e2e.wait_for(lambda: not self.black(), "comets on screen")

        program.key("space")
        paused = time.monotonic()
        self.assertFalse(self.black(), "the trails vanished at once instead of fading")
        e2e.wait_for(self.black, "the paused picture to fade to black", timeout=10, interval=0.05)
        faded = time.monotonic() - paused
        print(f"\n  black {faded * 1000:.0f} ms after Space (50 frames are 800 ms)", end=" ")
        self.assertGreater(faded, 0.5)
        time.sleep(0.5)
        self.assertTrue(self.black(), "something moved while paused")

        program.key("space")
        e2e.wait_for(lambda: not self.black(), "the comets to resume", timeout=5)
        self.assertIsNone(program.process.poll())

    def test_space_held_down_toggles_once(self):
        program = self.start()
        program.find_window()
        e2e.wait_for(lambda: not self.black(), "comets on screen")
        # Held for well over the X server's auto-repeat delay (660 ms) at 25 repeats/s.
        e2e.run(["xdotool", "keydown", "space"], env=self.server.env)
        time.sleep(1.5)
        e2e.run(["xdotool", "keyup", "space"], env=self.server.env)
        e2e.wait_for(self.black, "the picture to fade to black: paused once, not toggled by repeats",
                     timeout=10, interval=0.05)


if __name__ == "__main__":
    e2e.main()
