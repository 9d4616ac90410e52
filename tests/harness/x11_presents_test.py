#!/usr/bin/env python3
"""The probe's log of a program that presents with its own X11 image puts: one "x11"
present per frame however many tiles it puts, and nothing logged for puts that a library
makes for the program (SDL's window surface logs its own "cpu" present, once)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from rates import EventLog  # noqa: E402
from xserver import XServer  # noqa: E402

SHIM = PRESENTER = None  # from the command line


class X11Presents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def presents(self, frames, tiles, *how):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "presents")
            env = dict(self.server.env, LD_PRELOAD=SHIM, LUMORA_TEST_PRESENT_LOG=log)
            subprocess.run([PRESENTER, str(frames), str(tiles), *how], env=env, check=True, timeout=30)
            return EventLog(log).refresh().kinds

    def test_one_present_per_frame_whatever_the_tiles(self):
        for frames, tiles in ((1, 1), (5, 1), (5, 7), (40, 3)):
            with self.subTest(frames=frames, tiles=tiles):
                self.assertEqual(self.presents(frames, tiles), ["x11"] * frames)

    def test_puts_inside_sdls_present_are_sdls(self):
        self.assertEqual(self.presents(5, 3, "sdl"), ["cpu"] * 5)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: x11_presents_test.py SHIM PRESENTER")
    SHIM, PRESENTER = sys.argv[1], sys.argv[2]
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
