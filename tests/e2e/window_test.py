#!/usr/bin/env python3
"""The window of the real program on a bare X server: caption, client geometry, fixed
size, window-manager hints, the black picture before the first walker and the walkers
that follow, on both back-ends."""
import os
import tempfile

import lumora_e2e as e2e
from lumora_e2e import CLIENT_HEIGHT, CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH

# _MOTIF_WM_HINTS bits: flags, functions, decorations.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 1, 2, 4, 8, 16, 32
MWM_DECOR_ALL, MWM_DECOR_BORDER, MWM_DECOR_RESIZEH, MWM_DECOR_TITLE, MWM_DECOR_MENU = 1, 2, 4, 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64

def last_frame_on_screen(program):
    """The screen once a program started with ticks=N shows frame N + 1."""
    program.wait_last_frame()
    return e2e.settled_screenshot(program.server)


class Window(e2e.ServerTest):
    def setUp(self):
        super().setUp()
        self.program = self.start()
        self.program.find_window()

    def test_caption_is_lumora(self):
        self.assertIn('WM_NAME(STRING) = "Lumora"', self.program.xprop("WM_NAME"))
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Lumora"', self.program.xprop("_NET_WM_NAME"))

    def test_client_area_is_800_by_600_at_32_32(self):
        self.assertEqual(e2e.client_geometry(self.server, self.program.window),
                         (CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH, CLIENT_HEIGHT))

    def test_size_is_fixed(self):
        hints = self.program.xprop("WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 800 by 600", hints)
        self.assertIn("program specified maximum size: 800 by 600", hints)

    def test_motif_hints_allow_move_and_close_with_border_title_and_menu(self):
        line = self.program.xprop("_MOTIF_WM_HINTS")
        self.assertIn("=", line, line)
        flags, functions, decorations = (int(v, 0) for v in line.split("=", 1)[1].split(",")[:3])
        self.assertEqual(flags, MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS)
        self.assertEqual(functions, MWM_FUNC_MOVE | MWM_FUNC_CLOSE)
        self.assertEqual(decorations, MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU)

    def test_window_manager_close_is_offered(self):
        self.assertIn("WM_DELETE_WINDOW", self.program.xprop("WM_PROTOCOLS"))


class FirstFrames(e2e.ServerTest):
    """Frames 1 and 2, held on screen by letting no tick, or one tick, reach the program."""
    extra_env = {}

    def frame(self, number):
        for earlier in self.programs:
            earlier.stop()
        program = self.start(ticks=number - 1, extra_env=self.extra_env)
        program.find_window()
        picture = last_frame_on_screen(program)
        self.assertIsNone(program.process.poll(), "the program ended")
        return picture

    def test_opening_and_the_first_frame_are_black(self):
        # Frame 1's six points lie far outside the window.
        self.assertEqual(self.frame(1).brightest(), 0)

    def test_comets_appear_in_frame_2_at_the_centre(self):
        picture = self.frame(2)
        lit = picture.lit_pixels()
        self.assertTrue(lit, "frame 2 is black")
        xs = [x for x, _, _ in lit]
        ys = [y for _, y, _ in lit]
        # Six sprites 64 px wide, all centred within 3.5 px of (402, 302).
        self.assertLess(max(xs) - min(xs), 80)
        self.assertLess(max(ys) - min(ys), 80)
        self.assertAlmostEqual(sum(xs) / len(xs), 402, delta=6)
        self.assertAlmostEqual(sum(ys) / len(ys), 302, delta=6)
        r, g, b = picture.pixel(402, 302)
        self.assertGreater(min(r, g, b), 100, "six colours added give a bright grey centre")

    def test_comets_leave_the_centre_heading_right_and_down(self):
        def extent(frame):
            lit = self.frame(frame).lit_pixels()
            return (min(x for x, _, _ in lit), min(y for _, y, _ in lit),
                    max(x for x, _, _ in lit), max(y for _, y, _ in lit))
        early, later = extent(4), extent(10)
        # The trails start at the centre (sprites reach 32 px around their points) ...
        for left, top, _, _ in (early, later):
            self.assertGreater(left, 402 - 40)
            self.assertGreater(top, 302 - 40)
        # ... and their heads move away to the right and downwards.
        self.assertGreater(later[2], early[2] + 20)
        self.assertGreater(later[3], early[3] + 10)


class FirstFramesOnTheGpuBackend(FirstFrames):
    """The same pictures through SDL's OpenGL renderer (here drawn by Mesa in software)."""
    extra_env = {"SDL_RENDER_DRIVER": "opengl"}


class FirstFramesWithoutSharedMemory(FirstFrames):
    """The same pictures where the X server offers no MIT-SHM (as over a network): the CPU
    back-end's frames then go through SDL's window surface."""
    server_options = ("-extension", "MIT-SHM")


class Exposure(e2e.ServerTest):
    def test_a_covered_part_is_drawn_again_when_uncovered(self):
        # Frame 8 stays on screen; the CPU back-end presents only what changes between
        # frames, so a part that was covered must be restored from the last frame.
        program = self.start(ticks=7)
        program.find_window()
        before = last_frame_on_screen(program)
        self.assertGreater(before.brightest(), 0)
        with e2e.Cover(self.server, 200, 150, 500, 400):
            self.assertNotEqual(e2e.screenshot(self.server).data, before.data, "the cover did not show")
        # The program repaints at its next look at its events, on its own time.
        e2e.wait_for(lambda: e2e.screenshot(self.server).data == before.data, "the uncovered part drawn again")


class BackendChoice(e2e.ServerTest):
    """Xvfb has no graphics hardware: Mesa draws OpenGL in software there, so the program
    draws on the CPU unless SDL_RENDER_DRIVER asks for a renderer. The CPU back-end's
    frames go through its own X11 shared image ("x11"), or through SDL ("cpu") on a
    server without MIT-SHM."""
    server_options = ()
    cpu = "x11"

    def presents(self, extra_env):
        log = os.path.join(self.scratch.name, "presents")
        program = self.start(ticks=3, extra_env=dict(extra_env, LUMORA_TEST_PRESENT_LOG=log))
        program.find_window()
        program.wait_last_frame()
        return set(e2e.presents(log))

    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def test_software_opengl_means_the_cpu_backend(self):
        self.assertEqual(self.presents({}), {self.cpu})

    def test_render_driver_software_means_the_cpu_backend(self):
        self.assertEqual(self.presents({"SDL_RENDER_DRIVER": "software"}), {self.cpu})

    def test_render_driver_opengl_means_the_gpu_backend_even_in_software(self):
        self.assertEqual(self.presents({"SDL_RENDER_DRIVER": "opengl"}), {"gpu"})

    def test_an_unknown_render_driver_falls_back_to_the_cpu_backend(self):
        self.assertEqual(self.presents({"SDL_RENDER_DRIVER": "no-such-driver"}), {self.cpu})


class BackendChoiceWithoutSharedMemory(BackendChoice):
    server_options = ("-extension", "MIT-SHM")
    cpu = "cpu"


class SixComets(e2e.ServerTest):
    def test_all_six_colours_are_on_screen(self):
        program = self.start(ticks=120)
        program.find_window()
        # Hues of the six walkers (green, blue, red, yellow, cyan, magenta), as the
        # sign pattern of each channel against the pixel's mean.
        hues = {"green": (0, 1, 0), "blue": (0, 0, 1), "red": (1, 0, 0),
                "yellow": (1, 1, 0), "cyan": (0, 1, 1), "magenta": (1, 0, 1)}
        seen = set()
        for _, _, (r, g, b) in last_frame_on_screen(program).lit_pixels(threshold=40):
            if max(r, g, b) - min(r, g, b) < 40:
                continue  # overlapping trails add up to grey
            mean = (r + g + b) / 3
            pattern = tuple(int(c > mean) for c in (r, g, b))
            seen.update(name for name, hue in hues.items() if hue == pattern)
        self.assertEqual(seen, set(hues))


if __name__ == "__main__":
    e2e.main()
