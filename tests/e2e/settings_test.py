#!/usr/bin/env python3
"""The real program with settings: the window shows, byte for byte, what lumora-render
draws with the same seed and settings (the defaults, spelled out or not, today's frames);
--draw-every N shows frames N, 2N, ... of the full-rate run, waking once for each;
--fps draws the frame rate in the top left corner and nothing else. (The command line's
refusals, --help and --version: command_line_test.py.)"""
import os
import subprocess
import tempfile
import time

import lumora_e2e as e2e
import png  # harness/, on the path lumora_e2e set up
from rates import EventLog

SEED = 515151  # milliseconds the probe's boot clock gives: the program's seed
TICKS = 120    # frames 1 to 121
# Where the frame rate is drawn: four characters of 4 x 5 cells of 2 px from (4, 4).
RATE_CORNER = (0, 0, 4 + 4 * 4 * 2, 4 + 5 * 2)


def rendered_frame(frame, settings, scratch):
    """Frame `frame` of the seed's run with `settings` as lumora-render draws it, 8-bit RGB."""
    path = os.path.join(scratch, "frame.png")
    subprocess.run([e2e.ARGS.render, "--seed", str(SEED), "--frames", str(frame), "--png", path, *settings],
                   check=True)
    return png.read(path).pixels()


def draw_every(settings):
    """The power setting's N among `settings`, 1 without it."""
    return int(settings[settings.index("--draw-every") + 1]) if "--draw-every" in settings else 1


class WindowWithSettings(e2e.ServerTest):
    def test_the_window_shows_what_lumora_render_draws_with_the_same_settings(self):
        # With --draw-every N each tick shows the Nth frame after the last one shown: after
        # TICKS ticks, frame N x (TICKS + 1) of the full-rate run.
        for settings in ([], ["--comets", "6", "--speed", "1", "--trail", "51"],
                         ["--comets", "12", "--speed", "1.5", "--trail", "80"], ["--comets", "1", "--trail", "2"],
                         ["--draw-every", "2"], ["--draw-every", "3", "--comets", "12", "--trail", "20"]):
            with self.subTest(settings=settings), tempfile.TemporaryDirectory() as scratch:
                program = self.start(ticks=TICKS, args=settings, extra_env={"LUMORA_TEST_BOOT_MS": str(SEED)})
                program.find_window()
                program.wait_last_frame()
                picture = e2e.settled_screenshot(self.server)
                expected = rendered_frame(draw_every(settings) * (TICKS + 1), settings, scratch)
                differing = sum(1 for a, b in zip(picture.data, expected) if a != b)
                self.assertEqual(differing, 0, f"{differing} colour values differ from lumora-render's")
                program.stop()


class PowerSetting(e2e.ServerTest):
    def test_the_timer_wakes_once_for_each_frame_shown(self):
        # The ticks the program waits for (the probe logs each one's place on the schedule,
        # which a loaded machine does not move): one every N frame periods, each showing
        # N frame bodies, so the comets keep their speed on the clock.
        for every in (1, 2, 4):
            with self.subTest(every=every), tempfile.TemporaryDirectory() as scratch:
                deadlines = EventLog(os.path.join(scratch, "deadlines"))
                program = self.start(ticks=12, args=["--draw-every", str(every)],
                                     extra_env={"LUMORA_TEST_DEADLINE_LOG": deadlines.path})
                program.find_window()
                program.wait_last_frame()
                times = deadlines.refresh().times
                self.assertGreaterEqual(len(times), 12)
                steps = {later - earlier for earlier, later in zip(times, times[1:12])}
                self.assertEqual(steps, {every * 16_000_000})
                program.stop()


class FrameRateOnScreen(e2e.ServerTest):
    def paused_and_faded(self, settings):
        """The window's picture once the comets ran 3 s, were stopped and their trails faded."""
        program = self.start(args=settings)
        program.find_window()
        time.sleep(3)  # the first reading comes after two seconds
        program.key("space")
        time.sleep(1.5)  # a trail fades in 51 frames, 0.8 s
        picture = e2e.settled_screenshot(self.server)
        self.assertIsNone(program.process.poll(), "the program ended")
        program.stop()
        return picture

    def test_lit_pixels_in_the_corner_with_fps_and_none_without(self):
        left, top, right, bottom = RATE_CORNER
        lit = self.paused_and_faded(["--fps"]).lit_pixels()
        self.assertTrue(lit, "no frame rate on screen")
        outside = [(x, y) for x, y, _ in lit if not (left <= x < right and top <= y < bottom)]
        self.assertEqual(outside, [], "lit pixels outside the frame rate's corner")
        self.assertEqual(self.paused_and_faded([]).lit_pixels(), [], "lit pixels without --fps")


if __name__ == "__main__":
    e2e.main()
