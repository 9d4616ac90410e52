#!/usr/bin/env python3
"""The Windows release zip as scripts/windows-zip.py packs it, without a Windows build:
stand-in executables with the real README (written by lumora-readme-texts from its
template and the programs' usage texts) and licence texts. Wine's stage checks the real
zip; this one runs everywhere.
Usage: release_zip_test.py LUMORA_README_TEXTS LUMORA_RENDER"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
VERSION = "9.8.7"
FOLDER = f"lumora-{VERSION}-win64"
NOTICES = os.path.join(SOURCE, "packaging", "windows", "third-party-notices.txt")
README_TEXTS = RENDER = None  # from the command line


def read(*parts):
    with open(os.path.join(SOURCE, *parts), encoding="utf-8") as file:
        return file.read()


class ReleaseZip(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.dir = folder.name
        self.exes = []
        for name in ("lumora.exe", "lumora-render.exe"):
            path = os.path.join(self.dir, name)
            with open(path, "wb") as exe:
                exe.write(b"MZ" + name.encode())
            self.exes.append(path)
        self.zip_path = os.path.join(self.dir, f"{FOLDER}.zip")

    def pack(self, *licences):
        written = tempfile.TemporaryDirectory()  # beside the zip's folder, not in it
        self.addCleanup(written.cleanup)
        readme = os.path.join(written.name, "README.txt")
        subprocess.run([README_TEXTS, os.path.join(SOURCE, "packaging", "windows", "README.txt.in"), readme],
                       check=True, timeout=30)
        licence_args = [arg for path in licences for arg in ("--licence", path)]
        return subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "windows-zip.py"),
                               "--version", VERSION, "--output", self.zip_path, "--readme", readme,
                               *licence_args, *self.exes], capture_output=True, text=True)

    def test_holds_the_programs_the_readme_and_every_licence(self):
        result = self.pack(os.path.join(SOURCE, "LICENSE"), NOTICES)
        self.assertEqual(result.returncode, 0, result.stderr)
        with zipfile.ZipFile(self.zip_path) as archive:
            self.assertEqual(sorted(archive.namelist()),
                             [f"{FOLDER}/{name}" for name in
                              ("LICENSE.txt", "README.txt", "lumora-render.exe", "lumora.exe")])
            texts = {name: archive.read(f"{FOLDER}/{name}").decode("utf-8") for name in ("README.txt", "LICENSE.txt")}
        for name, text in texts.items():
            with self.subTest(name):
                self.assertNotIn("\n", text.replace("\r\n", ""), "bare line feeds: Notepad shows one long line")
        readme, licence = (texts[name].replace("\r\n", "\n") for name in ("README.txt", "LICENSE.txt"))
        self.assertIn(f"Lumora {VERSION} for Windows", readme)
        self.assertNotIn("@VERSION@", readme)
        self.assertNotIn("@LUMORA_", readme, "a usage text left out")
        # lumora-render's usage, the same on every system, is there whole, indented.
        usage = subprocess.run([RENDER, "--help"], capture_output=True, text=True, check=True, timeout=30).stdout
        self.assertIn("".join(f"  {line}\n" if line else "\n" for line in usage.splitlines()), readme)
        self.assertIn("LICENSE.txt", readme)
        # Lumora's own licence first, whole; then a notice for each library linked in.
        self.assertTrue(licence.startswith(read("LICENSE")), "LICENSE.txt does not open with Lumora's licence")
        self.assertTrue(licence.endswith(read("packaging", "windows", "third-party-notices.txt")))
        for library, words in (("SDL2", "Sam Lantinga"), ("libpng", "PNG Reference Library"),
                               ("zlib", "Jean-loup Gailly and Mark Adler"), ("MinGW-w64 runtime", "mingw-w64 project"),
                               ("MinGW-w64 winpthreads", "Lockless Inc."), ("GCC runtime", "General Public License version 3")):
            with self.subTest(library):
                heading = f"\n{library}"
                self.assertIn(heading, licence)
                self.assertIn(words, licence[licence.index(heading):])

    def test_a_missing_licence_text_leaves_no_zip(self):
        result = self.pack(os.path.join(SOURCE, "LICENSE"), os.path.join(self.dir, "missing.txt"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("missing.txt", result.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["lumora-render.exe", "lumora.exe"])


if __name__ == "__main__":
    README_TEXTS, RENDER = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
