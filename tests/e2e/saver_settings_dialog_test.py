#!/usr/bin/env python3
"""xscreensaver's own settings dialog for Lumora, under a comma-decimal locale (de_DE, made
with localedef into a folder of the test's own): the dialog reads the installed lumora.xml
and derives the mode's command line from its sliders, which must keep every setting the
user saved; dragging the speed slider to its end and pressing Save writes that speed. Run
with the installed files (`cmake --install` into a scratch folder) bound over xscreensaver's
config folder in a mount namespace of the test's own, and the dialog as the harness's
unprivileged user, driven from the keyboard under openbox; the dialog's --debug log says
what it reads, derives and saves."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lumora_e2e as e2e  # noqa: E402
from test_user import unprivileged_user  # noqa: E402  (harness/, on the path through lumora_e2e)

BUILD = CMAKE = None
LOCALE = "de_DE.UTF-8"  # its decimal point is a comma
CONFIG_FOLDER = "/usr/share/xscreensaver/config"  # where xscreensaver-settings reads mode files
SAVED = "lumora --root --comets 12 --speed-percent 150 --trail 30 --fps"
# The way through the dialogs by keyboard: the main window's Settings button by its
# mnemonic; in the mode's dialog the focus starts on its first slider (comets), the next
# is the speed's, and going back past the first comes round to the last button, Save.
OPEN_SETTINGS = ("alt+s",)
SPEED_TO_ITS_END = ("Tab", "End")
SAVE_FROM_SPEED = ("shift+Tab", "shift+Tab", "space")


class SettingsDialog(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.fail("the test binds the installed files over xscreensaver's config folder, which needs root")
        self.user = unprivileged_user()
        self.folder = tempfile.mkdtemp(prefix="lumora-dialog-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, 0o755)
        installed = os.path.join(self.folder, "installed")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=installed),
                       check=True, stdout=subprocess.DEVNULL)
        self.config = os.path.join(installed, CONFIG_FOLDER.lstrip("/"))
        self.locales = os.path.join(self.folder, "locales")
        os.mkdir(self.locales)
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(self.locales, LOCALE)], check=True)
        subprocess.run(["chmod", "-R", "a+rX", self.folder], check=True)
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write(f"mode: one\nselected: 0\nlock: False\nsplash: False\nprograms: \"Lumora\" {SAVED} \\n\n")
        subprocess.run(["chown", "-R", f"{self.user.pw_uid}:{self.user.pw_gid}", self.home], check=True)
        self.server = e2e.XServer(window_manager=True)
        self.addCleanup(self.server.close)
        self.log = os.path.join(self.folder, "dialog.log")

    def as_user(self, command):
        variables = {"DISPLAY": self.server.display, "HOME": self.home, "USER": self.user.pw_name,
                     "LOGNAME": self.user.pw_name, "PATH": "/usr/bin:/bin", "LOCPATH": self.locales,
                     "LANG": LOCALE, "LC_ALL": LOCALE}
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--init-groups",
                "--reset-env", "env", *(f"{k}={v}" for k, v in variables.items()), *command]

    def start(self, command, **options):
        process = subprocess.Popen(command, **options)
        self.addCleanup(lambda: process.poll() is None and (process.terminate(), process.wait(10)))
        return process

    def dialog_log(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def press(self, keys):
        """Real key presses (XTEST), to the window that has the keyboard, in order."""
        e2e.run(["xdotool", "key", *keys], env=self.server.env)

    def active_window(self):
        return e2e.run(["xdotool", "getactivewindow"], env=self.server.env, check=False).strip()

    def logged(self, pattern, what):
        return e2e.wait_for(lambda: re.findall(pattern, self.dialog_log()), what, timeout=30, interval=0.2)

    def test_the_dialog_keeps_and_saves_every_setting_in_a_comma_decimal_locale(self):
        # The daemon first: without it the dialog only asks whether to start one.
        self.start(self.as_user(["xscreensaver", "--no-splash"]), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        e2e.wait_for(lambda: subprocess.run(self.as_user(["xscreensaver-command", "-version"]),
                                            capture_output=True).returncode == 0, "the daemon", 20)
        dialog = " ".join(self.as_user(["xscreensaver-settings", "--debug"]))
        with open(self.log, "w") as log:
            self.start(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                        f"mount --bind '{self.config}' {CONFIG_FOLDER} && exec {dialog}"],
                       stdout=log, stderr=subprocess.STDOUT)
        # Read: the command line the sliders give back is the one saved.
        main = e2e.wait_for(self.active_window, "the settings window to take the keyboard", 20)
        derived = self.logged(r"reading .*/lumora\.xml\.\.\.\n.*scheduling preview \"([^\"]*)\"",
                              "the dialog to read lumora.xml")
        self.assertEqual(derived[0], SAVED)
        # Driven: the speed slider taken to its end, then Save.
        self.press(OPEN_SETTINGS)
        self.logged(r"settings standard button", "the mode's settings dialog")
        e2e.wait_for(lambda: self.active_window() not in ("", main), "the mode's dialog to take the keyboard", 20)
        self.press(SPEED_TO_ITS_END)
        self.logged(r"--speed-percent 400", "the slider's new speed")
        self.press(SAVE_FROM_SPEED)
        saved = self.logged(r"\"Lumora\": command => \"([^\"]*)\"", "the dialog to save")
        self.assertEqual(saved[-1], SAVED.replace("--speed-percent 150", "--speed-percent 400"))
        self.logged(r"wrote .*\.xscreensaver", "the dialog to write ~/.xscreensaver")
        with open(os.path.join(self.home, ".xscreensaver")) as written:
            text = re.sub(r"\s*\\\n\s*", " ", written.read())
        self.assertIn(saved[-1].replace(" ", ""), text.replace(" ", "").replace("\t", ""))
        # What the dialog produced, the saver takes.
        saver = os.path.join(self.folder, "installed", "usr", "libexec", "xscreensaver", "lumora")
        result = subprocess.run([saver, *saved[-1].split()[1:], "--help"], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    BUILD, CMAKE = os.path.abspath(args.build), args.cmake
    missing = [tool for tool in ("Xvfb", "xscreensaver", "xscreensaver-settings", "localedef", "xdotool")
               if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: {', '.join(missing)} not installed (scripts/install-deps.sh test installs them)")
        sys.exit(1)
    e2e.ARGS = args
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)
