#!/usr/bin/env python3
"""What the desktop sees of Lumora: the icon tool's pictures and its errors, the manual
page against lumora-render's own options, one id across the menu entry, the metadata and
the real window's X11 class."""
import argparse
import configparser
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import ico  # noqa: E402
import png  # noqa: E402

APP_ID = "org.lumora.Lumora"
WINDOWS_ICON_SIZES = [16, 24, 32, 48, 64, 256]
ARGS = None


class IconTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def make(self, *arguments):
        return subprocess.run([ARGS.make_icon, *arguments], capture_output=True, text=True, timeout=60)

    def test_icons_show_a_comet_on_a_rounded_dark_tile(self):
        for size in (16, 48, 256):
            with self.subTest(size=size):
                path = os.path.join(self.folder.name, f"{size}.png")
                self.assertEqual(self.make(str(size), path).returncode, 0)
                icon = png.read(path)
                self.assertEqual((icon.width, icon.height, icon.colour), (size, size, 6))
                # Rounded corners: the corner pixel lies (almost) wholly outside the tile,
                # the middle of each edge wholly inside.
                self.assertLess(icon.pixel(0, 0)[3], 32)
                self.assertLess(icon.pixel(size - 1, size - 1)[3], 32)
                self.assertEqual(icon.pixel(size // 2, 0)[3], 255)
                self.assertEqual(icon.pixel(0, size // 2)[3], 255)
                # The head, up and to the right, glows white-hot; the tail's far end, lower
                # left, is dimmer; the corner away from the comet is black.
                head = icon.pixel(int(0.70 * size), int(0.32 * size))
                tail = icon.pixel(int(0.14 * size), int(0.76 * size))
                self.assertGreater(min(head[:3]), 200, head)
                self.assertLess(sum(tail[:3]), sum(head[:3]))
                self.assertGreater(tail[1], tail[0], "the tail is not the comet's cyan")
                self.assertEqual(icon.pixel(int(0.85 * size), int(0.85 * size))[:3], (0, 0, 0))

    def test_the_same_size_gives_the_same_bytes(self):
        first, second = (os.path.join(self.folder.name, name) for name in ("a.png", "b.png"))
        self.make("48", first)
        self.make("48", second)
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_the_windows_icon_holds_the_drawn_icon_at_each_size(self):
        """Bitmaps up to 64 pixels, PNG at 256, each the very picture the PNG form draws."""
        path = os.path.join(self.folder.name, "lumora.ico")
        result = self.make("--ico", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(path, "rb") as file:
            images = ico.entries(file.read())
        self.assertEqual([side for side, _, _ in images], WINDOWS_ICON_SIZES)
        for side, bits, image in images:
            with self.subTest(size=side):
                self.assertEqual(bits, 32)
                self.assertEqual(image.startswith(ico.PNG_SIGNATURE), side == 256)
                drawn = os.path.join(self.folder.name, f"{side}.png")
                self.assertEqual(self.make(str(side), drawn).returncode, 0)
                picture, mask = ico.decode(image)
                self.assertEqual(picture.rows, png.read(drawn).rows)
                if mask is not None:  # the mask hides exactly the wholly transparent pixels
                    self.assertEqual(mask, [[picture.pixel(x, y)[3] == 0 for x in range(side)]
                                            for y in range(side)])

    def test_bad_command_lines_give_the_usage_and_status_2(self):
        path = os.path.join(self.folder.name, "icon.png")
        for arguments in ([], ["48"], ["0", path], ["15", path], ["1025", path], ["48px", path],
                          ["", path], ["48", path, "extra"], ["--ico"], ["--ico", path, "extra"],
                          ["--png", path]):
            with self.subTest(arguments=arguments):
                result = self.make(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: lumora-make-icon SIZE OUTPUT.png", result.stderr)
                self.assertFalse(os.path.exists(path))

    def test_an_unwritable_output_is_one_line_and_status_1(self):
        path = os.path.join(self.folder.name, "missing", "icon")
        for form in ("48", "--ico"):
            with self.subTest(form=form):
                result = self.make(form, path)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, f"lumora-make-icon: cannot write {path}\n")


class ManualPages(unittest.TestCase):
    def page(self, name):
        with open(os.path.join(ARGS.binary_dir, "desktop", name)) as file:
            return file.read().replace("\\-", "-")

    def test_every_option_of_lumora_render_is_in_its_manual(self):
        usage = subprocess.run([ARGS.render, "--help"], capture_output=True, text=True, check=True).stdout
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage))
        self.assertTrue(options)
        page = self.page("lumora-render.1")
        self.assertEqual(sorted(o for o in options if o not in page), [], "options missing from lumora-render.1")

    def test_both_pages_carry_the_program_version(self):
        version = subprocess.run([ARGS.render, "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[-1]
        for name in ("lumora.6", "lumora-render.1"):
            with self.subTest(page=name):
                self.assertIn(f'"Lumora {version}"', self.page(name).splitlines()[1])


class OneId(unittest.TestCase):
    """The menu entry, the metadata and the icons all name the window the same way."""

    def test_entry_and_metadata_agree(self):
        folder = os.path.join(ARGS.source_dir, "desktop")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(folder, f"{APP_ID}.desktop"))
        section = entry["Desktop Entry"]
        self.assertEqual(section["Icon"], APP_ID)
        self.assertEqual(section["StartupWMClass"], APP_ID)
        self.assertEqual(section["Exec"], "lumora")
        metadata = ElementTree.parse(os.path.join(folder, f"{APP_ID}.metainfo.xml")).getroot()
        self.assertEqual(metadata.findtext("id"), APP_ID)
        self.assertEqual(metadata.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertTrue(os.path.exists(os.path.join(folder, f"{APP_ID}.svg")))

    def test_the_x11_window_class_is_the_id(self):
        sys.path.insert(0, os.path.join(ARGS.source_dir, "tests", "e2e"))
        import lumora_e2e as e2e
        e2e.ARGS = argparse.Namespace(lumora=ARGS.lumora, shim=ARGS.shim)
        server = e2e.XServer()
        program = e2e.Program(server, ticks=0)
        try:
            program.find_window()
            self.assertIn(f'WM_CLASS(STRING) = "{APP_ID}", "{APP_ID}"', program.xprop("WM_CLASS"))
        finally:
            program.stop()
            server.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--make-icon", "--render", "--lumora", "--shim", "--source-dir", "--binary-dir"):
        parser.add_argument(option, required=True)
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)
