#!/usr/bin/env python3
"""MATE's screensaver with the installed package: it finds Lumora among its themes (the
entry in applications/screensavers), runs lumora-saver into its own window when it is
activated, the comets show on the screen, and the saver ends when it is deactivated.

The package stage runs it once the package is installed. Where mate-screensaver is not
installed, it is unpacked from Debian's packages into a scratch folder and run from there,
the machine's packages untouched: its package pulls in dbus-x11, whose session-bus
autolaunch would reach every other test's X display.
Usage: mate_screensaver_test.py [--saver /usr/games/lumora-saver]"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import lumora_e2e as e2e  # noqa: E402

THEME = "screensavers-lumora"  # the entry's file id: applications/screensavers/lumora.desktop
HACK = "/usr/libexec/xscreensaver/lumora"
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
ARGS = None


def unpack_mate_screensaver(folder):
    """The root folder to run mate-screensaver from: / where it is installed, else a folder
    holding it and the packages it needs that this machine lacks, as apt would install them."""
    if shutil.which("mate-screensaver"):
        return "/"
    plan = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", "mate-screensaver"],
                          capture_output=True, text=True, check=True).stdout
    packages = re.findall(r"^Inst (\S+)", plan, re.M)
    if "mate-screensaver" not in packages:
        raise RuntimeError(f"apt-get offers no mate-screensaver:\n{plan}")
    debs = os.path.join(folder, "debs")
    os.makedirs(debs)
    download = subprocess.run(["apt-get", "download", *packages], cwd=debs, capture_output=True, text=True)
    if download.returncode != 0:
        raise RuntimeError(f"apt-get download {' '.join(packages)}: {download.stderr.strip()}")
    root = os.path.join(folder, "root")
    for deb in glob.glob(os.path.join(debs, "*.deb")):
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


class MateScreensaver(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        root = unpack_mate_screensaver(self.folder)
        usr = os.path.join(root, "usr")

        # Its settings from a key file of the test's own: one theme, Lumora, no lock.
        schemas = os.path.join(self.folder, "schemas")
        os.makedirs(schemas)
        for source in {os.path.join(usr, "share", "glib-2.0", "schemas"), "/usr/share/glib-2.0/schemas"}:
            for schema in glob.glob(os.path.join(source, "*.xml")):  # the schemas and their enums
                shutil.copy(schema, schemas)
        subprocess.run(["glib-compile-schemas", schemas], check=True, capture_output=True)
        settings = os.path.join(self.folder, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write(f"[org/mate/screensaver]\nmode='single'\nthemes=['{THEME}']\nlock-enabled=false\n")

        self.server = e2e.XServer(screen=f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24")
        self.addCleanup(self.server.close)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.end, self.bus)
        self.addCleanup(self.bus.stdout.close)
        address = self.bus.stdout.readline().strip()
        self.assertTrue(address, "dbus-daemon gave no address")

        libraries = os.path.join(usr, "lib", "x86_64-linux-gnu")
        self.env = dict(self.server.env, DBUS_SESSION_BUS_ADDRESS=address, XDG_CURRENT_DESKTOP="MATE",
                        GSETTINGS_BACKEND="keyfile", GSETTINGS_SCHEMA_DIR=schemas,
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        # The menu of screensavers comes from its package; the entries from
                        # the installed packages (Lumora's, xscreensaver's) in /usr/share.
                        XDG_CONFIG_DIRS=f"{os.path.join(root, 'etc', 'xdg')}:/etc/xdg",
                        XDG_DATA_DIRS=f"{os.path.join(usr, 'share')}:/usr/share",
                        PATH=f"{os.path.join(usr, 'bin')}:{os.environ['PATH']}")
        if root != "/":
            self.env["LD_LIBRARY_PATH"] = libraries
        self.log_path = os.path.join(self.folder, "mate-screensaver.log")
        with open(self.log_path, "w") as log:
            self.daemon = subprocess.Popen(["mate-screensaver", "--no-daemon", "--debug"], env=self.env,
                                           stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.end, self.daemon)
        e2e.wait_for(lambda: self.command("--query").returncode == 0, "mate-screensaver on the session bus", 20)

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def command(self, *arguments):
        return subprocess.run(["mate-screensaver-command", *arguments], env=self.env, capture_output=True,
                              text=True, timeout=20)

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def savers(self):
        """(pid, XSCREENSAVER_WINDOW, arguments) of each running lumora-saver."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.path.realpath(f"/proc/{pid}/exe") != os.path.realpath(ARGS.saver):
                    continue
                with open(f"/proc/{pid}/environ", "rb") as environ:
                    variables = dict(v.split(b"=", 1) for v in environ.read().split(b"\0") if b"=" in v)
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    arguments = [a.decode() for a in cmdline.read().split(b"\0") if a]
            except OSError:
                continue
            if variables.get(b"DISPLAY", b"").decode() == self.server.display:
                found.append((int(pid), variables.get(b"XSCREENSAVER_WINDOW", b"").decode(), arguments[1:]))
        return found

    def test_lists_lumora_runs_it_when_active_and_ends_it(self):
        activated = self.command("--activate")
        self.assertEqual(activated.returncode, 0, activated.stderr)
        savers = e2e.wait_for(self.savers, "lumora-saver to start under mate-screensaver", 20)
        self.assertIn(f"Setting command for job: '{HACK} --root'", self.log())
        self.assertEqual(len(savers), 1, savers)
        _, window, arguments = savers[0]
        self.assertEqual(arguments, ["--root"])
        self.assertRegex(window, r"^(0x[0-9a-fA-F]+|\d+)$", "no XSCREENSAVER_WINDOW for the saver")
        e2e.wait_for(lambda: e2e.screenshot(self.server, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT).brightest() > 128,
                     "the comets on the screen", 20, 0.2)
        deactivated = self.command("--deactivate")
        self.assertEqual(deactivated.returncode, 0, deactivated.stderr)
        e2e.wait_for(lambda: not self.savers(), "lumora-saver to end when the screensaver is deactivated", 20)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", default="/usr/games/lumora-saver", help="the installed lumora-saver")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)
