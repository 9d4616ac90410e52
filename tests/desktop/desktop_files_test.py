#!/usr/bin/env python3
"""What the desktop sees of Lumora: the icon tool's pictures and its errors, the manual
page against lumora-render's own options, one id across the menu entry, the metadata and
the real window's X11 class, one version everywhere, and installed metadata that tells the
truth about the programs it installs."""
import argparse
import configparser
import datetime
import email.utils
import gzip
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
        metadata = ElementTree.parse(os.path.join(ARGS.binary_dir, "desktop", f"{APP_ID}.metainfo.xml")).getroot()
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


def read_desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path)
    return entry


class OneVersion(unittest.TestCase):
    """The CMake project's version and release date, and no other, in everything that names one."""

    def test_every_program_prints_the_version_and_the_licence(self):
        for name, program in (("lumora-render", ARGS.render), ("lumora-saver", ARGS.saver)):
            with self.subTest(name):
                result = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=30)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                lines = result.stdout.splitlines()
                self.assertEqual(lines[:2], [f"{name} {ARGS.version}", "Copyright (c) 2026 the Lumora authors"])
                self.assertRegex(lines[2], r"^Licence: MIT\b")
                self.assertEqual(len(lines), 3)

    def test_every_generated_document_carries_the_version_and_the_date(self):
        release = ElementTree.parse(os.path.join(ARGS.binary_dir, "desktop", f"{APP_ID}.metainfo.xml")).find(
            "releases/release")
        date = release.get("date")
        self.assertEqual(release.get("version"), ARGS.version)
        datetime.date.fromisoformat(date)
        for page in ("desktop/lumora.6", "desktop/lumora-render.1", "saver/lumora-saver.6",
                     "saver/lumora-add-to-xscreensaver.1"):
            with self.subTest(page):
                with open(os.path.join(ARGS.binary_dir, page)) as file:
                    header = next(line for line in file if line.startswith(".TH "))
                self.assertEqual(re.findall(r'"([^"]*)"', header)[:2], [date, f"Lumora {ARGS.version}"])
        with open(os.path.join(ARGS.binary_dir, "desktop", "changelog")) as file:
            changelog = file.read()
        self.assertTrue(changelog.startswith(f"lumora ({ARGS.version}) "), changelog.splitlines()[0])
        signed = re.search(r"^ -- .+>  (.+)$", changelog, re.M).group(1)
        self.assertEqual(email.utils.parsedate_to_datetime(signed).date().isoformat(), date, signed)

    def test_no_source_file_but_the_project_names_the_version(self):
        # A version written out anywhere else goes stale at the next release.
        number = re.compile(rb"(?<![\d.])" + re.escape(ARGS.version.encode()) + rb"(?![\d.])")
        found = []
        for folder, subfolders, files in os.walk(ARGS.source_dir):
            subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
            for name in files:
                path = os.path.join(folder, name)
                with open(path, "rb") as file:
                    if number.search(file.read()):
                        found.append(os.path.relpath(path, ARGS.source_dir))
        self.assertEqual(found, ["CMakeLists.txt"])


class InstalledMetadata(unittest.TestCase):
    """`cmake --install` into a scratch folder: what the menu, the software centre, MATE's
    screensaver and man are told matches the programs installed beside them."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        subprocess.run([ARGS.cmake, "--install", ARGS.binary_dir, "--prefix", "/usr"], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=cls.folder.name))
        cls.usr = os.path.join(cls.folder.name, "usr")
        cls.programs = sorted(os.listdir(os.path.join(cls.usr, "games")))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def installed_program(self, command):
        """What a command of the installed files runs: a path, or a name on Debian's PATH."""
        path = os.path.join(self.folder.name, command.lstrip("/")) if command.startswith("/") \
            else self.path("games", command)
        self.assertTrue(os.path.exists(path), f"{command} is not installed")
        return os.path.realpath(path)

    def test_the_metadata_provides_every_program_and_names_the_licences(self):
        self.assertEqual(self.programs, ["lumora", "lumora-add-to-xscreensaver", "lumora-render", "lumora-saver"])
        metadata = ElementTree.parse(self.path("share", "metainfo", f"{APP_ID}.metainfo.xml")).getroot()
        self.assertEqual(sorted(b.text for b in metadata.iter("binary")), self.programs)
        self.assertEqual((metadata.findtext("project_license"), metadata.findtext("metadata_license")),
                         ("MIT", "FSFAP"))
        description = " ".join(ElementTree.tostring(metadata.find("description"), encoding="unicode").split())
        for what in ("lumora-saver", "screensaver", "lumora-render", "video"):
            self.assertIn(what, description)

    def test_desktop_entries_run_installed_programs_and_validate(self):
        entries = {
            f"applications/{APP_ID}.desktop": [
                ("Desktop Entry", "Exec", "lumora"),
                ("Desktop Entry", "Actions", "fullscreen;"),
                ("Desktop Action fullscreen", "Name", "Full screen"),
                ("Desktop Action fullscreen", "Exec", "lumora-saver --fullscreen"),
            ],
            # MATE's screensaver runs only programs in the hack folders, with
            # XSCREENSAVER_WINDOW set to its own window.
            "applications/screensavers/lumora.desktop": [
                ("Desktop Entry", "Name", "Lumora"),
                ("Desktop Entry", "Exec", "/usr/libexec/xscreensaver/lumora --root"),
                ("Desktop Entry", "TryExec", "/usr/libexec/xscreensaver/lumora"),
                ("Desktop Entry", "Categories", "Screensaver;"),
                ("Desktop Entry", "OnlyShowIn", "MATE;"),
            ],
        }
        for name, keys in entries.items():
            path = self.path("share", name)
            with self.subTest(name):
                entry = read_desktop_entry(path)
                for group, key, value in keys:
                    self.assertEqual(entry[group][key], value, f"[{group}] {key}")
                    if key in ("Exec", "TryExec"):
                        self.assertIn(os.path.basename(self.installed_program(value.split()[0])), self.programs)
                result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertNotRegex(result.stdout, r"(error|warning):")

    def test_each_manual_page_names_the_others(self):
        pages = {"lumora": ("man6", "lumora.6.gz"), "lumora-render": ("man1", "lumora-render.1.gz"),
                 "lumora-saver": ("man6", "lumora-saver.6.gz")}
        sections = {name: file.split(".")[1] for name, (_, file) in pages.items()}
        for name, (folder, file) in pages.items():
            with self.subTest(name):
                with gzip.open(self.path("share", "man", folder, file), "rt") as page:
                    see_also = page.read().split(".SH SEE ALSO", 1)[1].replace("\\-", "-")
                named = set(re.findall(r"^\.BR ([\w-]+) \((\d)\)", see_also, re.M))
                others = {(other, sections[other]) for other in pages if other != name}
                self.assertLessEqual(others, named)

    def test_the_package_documents_name_the_mit_licence(self):
        with open(self.path("share", "doc", "lumora", "copyright")) as file:
            copyright_file = file.read()
        self.assertTrue(copyright_file.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                                  "copyright-format/1.0/\n"))
        self.assertIn("Files: *\nCopyright: 2026 the Lumora authors\nLicense: Expat\n", copyright_file)
        with open(os.path.join(ARGS.source_dir, "LICENSE")) as file:
            licence = file.read()
        self.assertIn("Copyright (c) 2026 the Lumora authors", licence)
        # The licence text itself, as the package's copyright file carries it (indented,
        # blank lines as " .").
        body = licence.split("\n\n", 2)[2].strip()
        carried = copyright_file.split("License: Expat\n")[-1]
        carried = "\n".join("" if line == " ." else line[1:] for line in carried.strip("\n").splitlines())
        self.assertEqual(" ".join(carried.split()), " ".join(body.split()))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--make-icon", "--render", "--lumora", "--saver", "--shim", "--source-dir", "--binary-dir",
                   "--cmake", "--version"):
        parser.add_argument(option, required=True)
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)
