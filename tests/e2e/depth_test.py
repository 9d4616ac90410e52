#!/usr/bin/env python3
"""The program and each of the saver's modes on X servers whose depth is not 24: on an
8-bit server, which cannot show the frames, each says so in one line and ends with
status 1 (none runs on without a picture); on a 30-bit server, 10 bits a colour, each
draws, the program's held frame the one lumora-render draws for its seed."""
import os
import subprocess
import sys
import tempfile
import unittest

try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lumora_e2e as e2e  # noqa: E402
import png  # noqa: E402  (harness/, on the path lumora_e2e set up)

SEED = 424242  # the probe's boot clock: the program's seed
TICKS = 60     # the program holds frame 61
BACK_ENDS = [("cpu", "software"), ("gpu", "opengl")]
SAVER_MODES = [["--root"], ["--window-id"], ["--fullscreen"], ["--window"]]
# SDL's OpenGL renderer (Mesa in software) rounds its filter otherwise than the CPU
# back-end: its picture is compared on average, as the Wayland test does.
GPU_MEAN_DIFFERENCE = 0.15


class Depths(unittest.TestCase):
    def server(self, depth):
        server = e2e.XServer(screen=f"1280x1024x{depth}")
        self.addCleanup(server.close)
        return server

    def saver_args(self, server, args):
        if args != ["--window-id"]:
            return args
        x = xdisplay.Display(server.display)
        self.addCleanup(x.close)
        screen = x.screen()
        window = screen.root.create_window(0, 0, 640, 480, 0, screen.root_depth, X.InputOutput, X.CopyFromParent)
        window.map()
        x.sync()
        return ["--window-id", hex(window.id)]

    def test_an_8_bit_server_is_refused_in_one_line_by_every_program_and_mode(self):
        server = self.server(8)
        for back_end, driver in BACK_ENDS:
            for program, args in [(e2e.ARGS.lumora, [])] + [(e2e.ARGS.saver, mode) for mode in SAVER_MODES]:
                with self.subTest(program=" ".join([os.path.basename(program), *args]), back_end=back_end):
                    env = dict(server.env, SDL_RENDER_DRIVER=driver)
                    result = subprocess.run([program, *self.saver_args(server, args)], env=env, capture_output=True,
                                            text=True, timeout=30)
                    lines = result.stderr.splitlines()
                    self.assertEqual((result.returncode, len(lines)), (1, 1), result.stderr)
                    self.assertTrue(lines[0].startswith(os.path.basename(program) + ": cannot "), lines[0])

    def test_a_30_bit_server_shows_the_programs_frame_on_either_back_end(self):
        expected = self.rendered_frame(TICKS + 1)
        for back_end, driver in BACK_ENDS:
            with self.subTest(back_end=back_end):
                server = self.server(30)
                presents = e2e.EventLog(os.path.join(self.scratch(), "presents"))
                program = e2e.Program(server, ticks=TICKS,
                                      extra_env={"LUMORA_TEST_BOOT_MS": str(SEED), "SDL_RENDER_DRIVER": driver,
                                                 "LUMORA_TEST_PRESENT_LOG": presents.path})
                self.addCleanup(program.stop)
                program.find_window()
                program.wait_last_frame()
                picture = e2e.settled_screenshot(server)
                self.assertIsNone(program.process.poll(), "the program ended")
                self.assertEqual(set(presents.refresh().kinds), {"x11" if back_end == "cpu" else "gpu"})
                differences = [abs(a - b) for a, b in zip(picture.data, expected)]
                if back_end == "cpu":
                    self.assertEqual(sum(1 for d in differences if d), 0, "colour values differ")
                else:
                    self.assertGreater(picture.brightest(), 0, "nothing drawn")
                    self.assertLessEqual(sum(differences) / len(differences), GPU_MEAN_DIFFERENCE)

    def test_a_30_bit_server_shows_comets_in_every_mode_of_the_saver(self):
        for back_end, driver in BACK_ENDS:
            for args in SAVER_MODES:
                with self.subTest(mode=" ".join(args), back_end=back_end):
                    server = self.server(30)
                    saver = subprocess.Popen([e2e.ARGS.saver, *self.saver_args(server, args)],
                                             env=dict(server.env, SDL_RENDER_DRIVER=driver),
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                    self.addCleanup(lambda: saver.poll() is None and (saver.kill(), saver.wait()))
                    self.addCleanup(saver.stderr.close)

                    def lit():
                        if saver.poll() is not None:
                            raise AssertionError(f"ended with status {saver.returncode}: {saver.stderr.read()}")
                        return e2e.screenshot(server, 0, 0, 640, 480).brightest() > 24
                    e2e.wait_for(lit, "comets on the screen", timeout=20)
                    saver.terminate()
                    self.assertEqual(saver.wait(10), 0, saver.stderr.read())

    def scratch(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        return folder.name

    def rendered_frame(self, frame):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "frame.png")
            subprocess.run([e2e.ARGS.render, "--seed", str(SEED), "--frames", str(frame), "--png", path], check=True)
            return png.read(path).pixels()


if __name__ == "__main__":
    e2e.main()
