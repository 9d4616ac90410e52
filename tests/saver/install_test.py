"""lumora-saver's install rules: `cmake --install` with the prefix /usr into a scratch
folder puts the program, xscreensaver's link to it, its settings description and its
manual page where Debian's xscreensaver and man look, and they agree with the program."""
import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD, CMAKE = None, "cmake"


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, DESTDIR=cls.folder.name))
        cls.usr = os.path.join(cls.folder.name, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def saver_path(self):
        return os.path.realpath(self.path("libexec", "xscreensaver", "lumora"))

    def test_the_hack_folder_links_to_the_program_relatively(self):
        link = self.path("libexec", "xscreensaver", "lumora")
        self.assertTrue(os.path.islink(link))
        self.assertFalse(os.path.isabs(os.readlink(link)))
        program = os.path.realpath(link)
        self.assertEqual(os.path.basename(program), "lumora-saver")
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(program), "lumora")), "not beside lumora")
        version = subprocess.run([link, "--version"], stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertTrue(version.startswith("lumora-saver "), version)

    def test_settings_description_names_the_hack_and_runs_it_with_root(self):
        root = ElementTree.parse(self.path("share", "xscreensaver", "config", "lumora.xml")).getroot()
        self.assertEqual(root.tag, "screensaver")
        self.assertEqual(root.get("name"), "lumora")  # the file name in the hack folder
        self.assertEqual(root.get("_label"), "Lumora")
        self.assertEqual([c.get("arg") for c in root.iter("command")], ["--root"])
        self.assertTrue(root.findtext("_description").strip())
        # Every option it sets is one the program takes.
        usage = subprocess.run([self.saver_path(), "--help"], stdout=subprocess.PIPE, text=True).stdout
        for element in root.iter():
            for attribute in ("arg", "arg-set", "arg-unset"):
                if element.get(attribute):
                    self.assertIn(element.get(attribute).split()[0], usage)

    def test_every_argument_the_settings_dialog_can_produce_is_accepted(self):
        root = ElementTree.parse(self.path("share", "xscreensaver", "config", "lumora.xml")).getroot()
        usage = subprocess.run([self.saver_path(), "--help"], stdout=subprocess.PIPE, text=True).stdout
        sliders = list(root.iter("number"))
        self.assertEqual(sorted(n.get("id") for n in sliders), ["comets", "speed", "trail"])
        for slider in sliders:
            # Whole numbers: a dialog reads "0.25" by its locale's rules, in which the
            # decimal point may be a comma.
            for bound in ("low", "high", "default"):
                self.assertRegex(slider.get(bound), r"^[0-9]+$", f"{slider.get('id')}'s {bound}")
            low, high, default = (float(slider.get(k)) for k in ("low", "high", "default"))
            option = slider.get("arg").split()[0]
            # The slider's range and default are the program's, as its usage states them.
            line = re.search(rf"(?m)^  {option} \S+ .*\(([0-9.]+)-([0-9.]+), default ([0-9.]+)\)$", usage)
            self.assertIsNotNone(line, option)
            self.assertEqual(tuple(float(v) for v in line.groups()), (low, high, default), option)
            whole = all(v.is_integer() for v in (low, high))
            steps = [low + (high - low) * k / 7 for k in range(8)] + [default]
            # Whole numbers as they are; a decimal slider's value as the dialog may print it.
            texts = {str(round(v)) for v in steps} if whole else \
                {f"{v:{form}}" for v in steps for form in (".2f", ".6f", "g")}
            for text in sorted(texts):
                args = slider.get("arg").replace("%", text).split()
                result = subprocess.run([self.saver_path(), "--root", *args, "--help"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
                self.assertEqual((result.returncode, result.stderr), (0, ""), args)
        for boolean in root.iter("boolean"):
            for attribute in ("arg-set", "arg-unset"):
                if boolean.get(attribute):
                    result = subprocess.run([self.saver_path(), "--root", *boolean.get(attribute).split(), "--help"],
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    self.assertEqual((result.returncode, result.stderr), (0, ""), boolean.get(attribute))

    def test_manual_page_documents_every_option(self):
        plain = self.path("share", "man", "man6", "lumora-saver.6")
        if os.path.exists(plain):
            page = open(plain).read()
        else:
            page = gzip.open(plain + ".gz", "rt").read()
        self.assertRegex(page, r"(?m)^\.TH LUMORA\\-SAVER 6 ")
        usage = subprocess.run([self.saver_path(), "--help"], stdout=subprocess.PIPE, text=True).stdout
        for option in sorted(set(re.findall(r"^  (--[a-z-]+)", usage, re.M))):
            self.assertIn(option.replace("-", "\\-"), page, option)


if __name__ == "__main__":
    BUILD, CMAKE = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
