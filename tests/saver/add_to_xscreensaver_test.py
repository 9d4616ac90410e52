#!/usr/bin/env python3
"""lumora-add-to-xscreensaver on settings files as xscreensaver writes and people edit them:
Lumora's entry becomes the first of the programs: resource and every other line stays as
it was, the file before is kept beside it, a file that lists Lumora already is left
alone, and what cannot be done is one line and status 1. (That xscreensaver itself reads
the result: tests/e2e/saver_daemon_test.py.)
Usage: add_to_xscreensaver_test.py COMMAND"""
import os
import subprocess
import sys
import tempfile
import unittest

COMMAND = None
ENTRY = '\t\t\t\t"Lumora"  lumora --root'
KEY = "programs:\t\t\t\t\t\t\t      \\"
NEXT = "\t\t\t\t    \\n\\"  # what ends an entry that another follows
# A file as xscreensaver's settings dialog writes it: one entry a line, each but the last
# ended by \n\ .
WRITTEN = ("# XScreenSaver Preferences File\n", "mode:\t\tone\n", "selected:\t3\n", "\n",
           "programs:\t\t\t\t\t\t\t      \\\n", "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n",
           "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n", "-\t\t\t\tdeco -root\n", "\n",
           "pointerHysteresis:  10\n")


def run(*args, home=None):
    env = dict(os.environ, HOME=home) if home else os.environ
    return subprocess.run([COMMAND, *args], capture_output=True, text=True, env=env, timeout=20)


class AddToXscreensaver(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-xscreensaver-")
        self.addCleanup(self.folder.cleanup)
        self.file = os.path.join(self.folder.name, ".xscreensaver")

    def write(self, lines):
        with open(self.file, "w") as out:
            out.write("".join(lines))

    def read(self, path=None):
        with open(path or self.file) as read:
            return read.read()

    def test_the_entry_comes_first_and_every_other_line_stays(self):
        cases = {
            "as xscreensaver writes it": (WRITTEN, WRITTEN[:4] + (KEY + "\n", ENTRY + NEXT + "\n") + WRITTEN[5:]),
            "an entry on the key's line": (("lock: True\n", "programs: maze -root \\n\\\n", "\tdeco -root\n"),
                                           ("lock: True\n", KEY + "\n", ENTRY + NEXT + "\n", " maze -root \\n\\\n",
                                            "\tdeco -root\n")),
            "an empty programs:": (("programs:\n", "lock: True\n"), (KEY + "\n", ENTRY + "\n", "lock: True\n")),
            "no programs: at all": (("lock: True\n",), ("lock: True\n", KEY + "\n", ENTRY + "\n")),
        }
        for name, (before, after) in cases.items():
            with self.subTest(name):
                self.write(before)
                os.chmod(self.file, 0o600)
                result = run(self.file)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read(), "".join(after))
                self.assertEqual(self.read(self.file + ".before-lumora"), "".join(before))
                self.assertEqual(os.stat(self.file).st_mode & 0o777, 0o600, "the file's mode changed")
                os.remove(self.file + ".before-lumora")

    def test_no_file_gets_one_with_the_entry_alone(self):
        result = run(home=self.folder.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(), KEY + "\n" + ENTRY + "\n")
        self.assertEqual(sorted(os.listdir(self.folder.name)), [".xscreensaver"])

    def test_a_file_listing_lumora_already_is_left_alone(self):
        for entry in ('  "Lumora"  lumora --root \\n\\\n', "-\t\t\t\tlumora --root --fps \\n\\\n",
                      "\t\t\t\tlumora-saver --root \\n\\\n"):
            with self.subTest(entry=entry):
                lines = WRITTEN[:5] + (entry,) + WRITTEN[5:]
                self.write(lines)
                result = run(self.file)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("already", result.stdout)
                self.assertEqual(self.read(), "".join(lines))
                self.assertFalse(os.path.exists(self.file + ".before-lumora"))

    def test_a_copy_kept_before_is_not_overwritten(self):
        self.write(WRITTEN)
        for taken in (".before-lumora", ".before-lumora.1"):
            with open(self.file + taken, "w") as out:
                out.write("an older copy\n")
        self.assertEqual(run(self.file).returncode, 0)
        self.assertEqual(self.read(self.file + ".before-lumora"), "an older copy\n")
        self.assertEqual(self.read(self.file + ".before-lumora.2"), "".join(WRITTEN))

    def test_what_cannot_be_done_is_one_line_and_status_1(self):
        cases = {"a folder that is not there": [os.path.join(self.folder.name, "gone", ".xscreensaver")],
                 "an unknown option": ["--frobnicate"],
                 "two files": [self.file, self.file]}
        for name, args in cases.items():
            with self.subTest(name):
                result = run(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("lumora-add-to-xscreensaver: "), result.stderr)
        self.assertFalse(os.path.exists(self.file))


if __name__ == "__main__":
    COMMAND = os.path.abspath(sys.argv.pop(1))
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
