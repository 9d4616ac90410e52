#!/usr/bin/env python3
"""The real program while its window cannot be seen (unmapped, minimised, wholly covered):
the animation runs on but nothing is presented, and once the window shows again it shows
the animation's current frame, byte for byte the frame lumora-render draws for that seed,
not the one it showed when it was hidden."""
import os
import subprocess
import tempfile
import time

import lumora_e2e as e2e
import png  # harness/, on the path lumora_e2e set up
from lumora_e2e import CLIENT_HEIGHT, CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH

SEED = 424242         # milliseconds the probe's boot clock gives: the program's seed
TICKS = 400           # frames 1 to 401, at most 62.5 a second: 6.4 s or more
HIDDEN_FRAMES = 20    # frames watched while the window is hidden
SETTLE = 0.4          # seconds for the X server to show what the program presented last
WHOLE_CLIENT = (CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH, CLIENT_HEIGHT)


def rendered_frame(frame, scratch):
    """Frame `frame` of the seed's run as lumora-render draws it, 8-bit RGB."""
    path = os.path.join(scratch, f"frame{frame}.png")
    subprocess.run([e2e.ARGS.render, "--seed", str(SEED), "--frames", str(frame), "--png", path], check=True)
    return png.read(path).pixels()


class HiddenWindowTest(e2e.ServerTest):
    """The program on frames 1 to TICKS + 1 with a known seed, its ticks and presents logged."""

    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory()
        self.ticks = e2e.EventLog(os.path.join(self.scratch.name, "ticks"))
        self.presents = e2e.EventLog(os.path.join(self.scratch.name, "presents"))
        self.program = self.start(ticks=TICKS, tick_log=self.ticks.path, extra_env={
            "LUMORA_TEST_BOOT_MS": str(SEED),
            "LUMORA_TEST_PRESENT_LOG": self.presents.path})
        self.program.find_window()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def xdotool(self, *arguments):
        e2e.run(["xdotool", *arguments], env=self.server.env)

    def check_hidden_then_shown(self, show):
        """With the window just hidden: frames go on and none is presented; then `show()`,
        and once every tick has run the window holds the last frame."""
        # The program notices at its next frame: two more ticks and it has.
        hidden_at = self.ticks.count()
        e2e.wait_for(lambda: self.ticks.count() >= hidden_at + 2, "two frames after hiding")
        presented, ticked = self.presents.count(), self.ticks.count()
        e2e.wait_for(lambda: self.ticks.count() >= ticked + HIDDEN_FRAMES, "the animation to run on while hidden")
        self.assertEqual(self.presents.count(), presented, "frames were presented while hidden")
        self.assertLess(self.ticks.count(), TICKS - 30, "too slow here: the ticks ran out while hidden")
        show()
        self.program.wait_last_frame()
        self.assertEqual(self.ticks.count(), TICKS)
        self.assertGreater(self.presents.count(), presented, "nothing was presented once shown")
        picture = e2e.settled_screenshot(self.server)
        self.assertIsNone(self.program.process.poll(), "the program ended")
        expected = rendered_frame(TICKS + 1, self.scratch.name)
        differing = sum(1 for a, b in zip(picture.data, expected) if a != b)
        self.assertEqual(differing, 0, f"{differing} colour values differ from frame {TICKS + 1}")


class OnABareServer(HiddenWindowTest):
    def test_unmapped_then_mapped_under_a_white_window(self):
        # What lay under the window is white: every pixel not drawn again stays white.
        self.xdotool("windowunmap", "--sync", self.program.window)
        def show():
            with e2e.Cover(self.server, *WHOLE_CLIENT):
                self.xdotool("windowmap", "--sync", self.program.window)
                self.xdotool("windowraise", self.program.window)
                time.sleep(SETTLE)
        self.check_hidden_then_shown(show)

    def test_wholly_covered_then_uncovered(self):
        cover = e2e.Cover(self.server, CLIENT_LEFT - 10, CLIENT_TOP - 10, CLIENT_WIDTH + 20, CLIENT_HEIGHT + 20)
        cover.__enter__()
        self.check_hidden_then_shown(lambda: cover.__exit__(None, None, None))


class UnderAWindowManager(HiddenWindowTest):
    window_manager = True

    def test_minimised_then_restored(self):
        e2e.wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in self.program.xprop("_NET_FRAME_EXTENTS"),
                     "openbox to frame the window")
        self.xdotool("windowminimize", "--sync", self.program.window)
        self.check_hidden_then_shown(lambda: self.xdotool("windowactivate", "--sync", self.program.window))


if __name__ == "__main__":
    e2e.main()
