"""lumora-saver installed as xscreensaver finds it (`cmake --install` into a scratch
folder with the prefix /usr), under a real xscreensaver daemon on a private Xvfb, with
its xscreensaver-systemd alive as on a systemd desktop: a session bus of the user's, and
a system bus of the test's own with a stand-in for logind (harness/logind_standin.py).
Activated with `xscreensaver-command -activate` the saver fills the screen with the
letterboxed comets and is still drawing 10 s later (xscreensaver-systemd ends a saver at
once whenever a program asks the session bus to hold the screensaver off), and
`-deactivate` ends it. A window with SDL's defaults, which does ask, ends it. The daemon
refuses to run display modes as root, so as root the test runs the daemon as the
harness's unprivileged test user."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lumora_e2e import SKIP, wait_for  # noqa: E402
from saver_test import SCREEN, Picture, Xvfb, letterbox  # noqa: E402
from test_user import unprivileged_user  # noqa: E402  (harness/, on the path through lumora_e2e)
from xserver import SessionBus, end  # noqa: E402

BUILD = None  # the build folder, installed from
CMAKE = "cmake"
HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness")
LOGIND_STANDIN = os.path.join(HARNESS, "logind_standin.py")
SDL_PROBE = os.path.join(HARNESS, "sdl_probe.py")
SYSTEMD_HELPER = "/usr/libexec/xscreensaver/xscreensaver-systemd"
ADD_COMMAND = "lumora-add-to-xscreensaver"
DEBIAN_PYTHON = "/usr/bin/python3"  # the stand-in's dbus and GLib modules are Debian's
# How long after activation the saver must still be drawing: xscreensaver-systemd
# deactivates within a second of an inhibit.
STILL_DRAWING_S = 10
# A bound for the saver to go after -deactivate: without settings of its own the daemon
# fades the screen back in first (3 s), slower on a loaded machine.
DEACTIVATED_S = 30


def saver_processes(path):
    """Pids of processes running the executable at `path`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == path:
                found.append(int(entry))
        except OSError:
            pass
    return found


class DaemonCase(unittest.TestCase):
    """A user's settings without Lumora, and the daemon running it alone, once the command
    has listed it."""
    SETTINGS = """mode: one
selected: 0
timeout: 0:30:00
lock: False
fade: False
unfade: False
splash: False
captureStderr: False
"""
    ACTIVATE = ("-activate",)

    def setUp(self):
        self.server = Xvfb()
        self.addCleanup(self.server.close)
        self.user = unprivileged_user()
        self.start_buses()
        # Installed where the user can run it; the daemon finds it by its name in the hack folder.
        self.folder = tempfile.mkdtemp(prefix="lumora-daemon-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, 0o755)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=self.folder),
                       check=True, stdout=subprocess.DEVNULL)
        self.hack_folder = os.path.join(self.folder, "usr", "libexec", "xscreensaver")
        self.saver = os.path.realpath(os.path.join(self.hack_folder, "lumora"))
        self.assertTrue(os.access(self.saver, os.X_OK), self.saver)
        self.home = tempfile.mkdtemp(prefix="lumora-daemon-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        os.chown(self.home, self.user.pw_uid, self.user.pw_gid)
        if self.SETTINGS is not None:
            with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
                settings.write(self.SETTINGS)
            os.chown(os.path.join(self.home, ".xscreensaver"), self.user.pw_uid, self.user.pw_gid)
        # Lumora listed by the installed command, as its user would do it.
        added = subprocess.run(self.as_user([os.path.join(os.path.dirname(self.saver), ADD_COMMAND)]),
                               env=dict(os.environ, **self.env_for_user()), capture_output=True, text=True, timeout=20)
        self.assertEqual(added.returncode, 0, added.stderr)
        self.env = dict(self.server.env, **self.env_for_user())
        self.daemon_log = tempfile.NamedTemporaryFile("w+", prefix="lumora-daemon-log-")
        self.addCleanup(self.daemon_log.close)
        self.daemon = subprocess.Popen(self.as_user(["xscreensaver", "--no-splash", "--verbose"]), env=self.env,
                                       stdout=self.daemon_log, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(self.stop_daemon)
        wait_for(lambda: self.command("-version").returncode == 0, "the daemon to answer", 20, 0.2)
        wait_for(self.systemd_helper_ready, "xscreensaver-systemd to serve the session bus", 20, 0.2)

    def start_buses(self):
        """The user's session bus and the test's system bus with logind's stand-in on it."""
        self.session_bus = SessionBus(every_user=True)
        self.addCleanup(self.session_bus.close)
        self.system_bus = SessionBus("system", every_user=True)
        self.addCleanup(self.system_bus.close)
        self.logind = subprocess.Popen([DEBIAN_PYTHON, LOGIND_STANDIN, self.system_bus.address],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_logind)
        if self.logind.stdout.readline().strip() != "ready":
            self.fail(f"logind's stand-in did not start: {self.logind.stderr.read()}")

    def stop_logind(self):
        end(self.logind)
        self.logind.stdout.close()
        self.logind.stderr.close()

    def systemd_helper_ready(self):
        """xscreensaver-systemd, started by the daemon, owns the desktop screensaver's name."""
        if self.daemon.poll() is not None:
            raise AssertionError(f"the daemon ended with status {self.daemon.returncode}: {self.log()}")
        if "xscreensaver-systemd" in self.log() and "failed" in self.log():
            raise AssertionError(f"xscreensaver-systemd failed: {self.log()}")
        owner = subprocess.run(["dbus-send", f"--bus={self.session_bus.address}", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.ScreenSaver"],
                               capture_output=True, text=True, timeout=10)
        return "boolean true" in owner.stdout

    def log(self):
        self.daemon_log.flush()
        self.daemon_log.seek(0)
        return self.daemon_log.read()

    def as_user(self, command):
        if os.geteuid() != 0:
            return command
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--init-groups",
                "--reset-env", "env", *(f"{k}={v}" for k, v in self.env_for_user().items()), *command]

    def env_for_user(self):
        return {"DISPLAY": self.server.name, "HOME": self.home, "USER": self.user.pw_name,
                "LOGNAME": self.user.pw_name, "PATH": f"{self.hack_folder}:/usr/libexec/xscreensaver:/usr/bin:/bin",
                "DBUS_SESSION_BUS_ADDRESS": self.session_bus.address,
                "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address}

    def command(self, *args):
        return subprocess.run(self.as_user(["xscreensaver-command", *args]), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=20)

    def stop_daemon(self):
        if self.daemon.poll() is None:
            self.command("-exit")
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()

    def activate(self):
        """The saver's pids once the daemon has started it and its comets show."""
        result = self.command(*self.ACTIVATE)
        self.assertEqual(result.returncode, 0, result.stdout)
        pids = wait_for(lambda: saver_processes(self.saver), "the daemon to start lumora", 20)
        wait_for(self.drawn, f"the comets in {letterbox(*SCREEN)} on a black screen", 20, 0.2)
        return pids

    def drawn(self):
        box = letterbox(*SCREEN)
        picture = Picture(self.server.x.screen().root, *SCREEN)
        return (picture.stray_outside(box) is None and picture.black_share_inside(box) > 0.5
                and picture.lit_inside(box) >= 20)

    def wait_saver_end(self, pids, timeout):
        wait_for(lambda: not any(p in saver_processes(self.saver) for p in pids), "the saver to end", timeout)

    def check_still_drawing_10_s_later_then_deactivated(self):
        pids = self.activate()
        activated = time.monotonic()
        # Frames go on: two pictures a second apart differ, STILL_DRAWING_S after activation.
        time.sleep(max(0.0, STILL_DRAWING_S - (time.monotonic() - activated)))
        self.assertTrue(all(p in saver_processes(self.saver) for p in pids),
                        f"the saver ended within {STILL_DRAWING_S} s: {self.log()}")
        before = Picture(self.server.x.screen().root, *SCREEN)
        time.sleep(1.0)
        self.assertTrue(self.drawn(), "no comets on the screen")
        self.assertNotEqual(Picture(self.server.x.screen().root, *SCREEN).planes, before.planes, "the comets stopped")
        self.assertNotIn("inhibited by", self.log())
        self.assertTrue(self.systemd_helper_ready(), "xscreensaver-systemd went")

        result = self.command("-deactivate")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.wait_saver_end(pids, DEACTIVATED_S)
        self.assertIsNone(self.daemon.poll(), "the daemon ended")


class DaemonTest(DaemonCase):
    def test_activate_shows_the_comets_still_drawing_10_s_later_and_deactivate_ends_them(self):
        self.check_still_drawing_10_s_later_then_deactivated()

    def test_a_window_asking_to_hold_the_screensaver_off_ends_the_saver(self):
        # What the saver would do to itself if it asked: SDL's defaults on the same bus.
        pids = self.activate()
        probe = subprocess.Popen([sys.executable, SDL_PROBE, "window", str(STILL_DRAWING_S)],
                                 env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.session_bus.address),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end, probe)
        self.wait_saver_end(pids, STILL_DRAWING_S)
        self.assertIn("inhibited by", self.log())


class WithoutSettingsFile(DaemonCase):
    """A user who never saved xscreensaver's settings: the command makes ~/.xscreensaver
    with Lumora's entry alone, xscreensaver adds its own modes after it, and Lumora is the
    first of the list the daemon runs from (`-select 1`)."""
    SETTINGS = None
    ACTIVATE = ("-select", "1")

    def test_lumora_runs_first_of_the_list(self):
        self.check_still_drawing_10_s_later_then_deactivated()


def main():
    global BUILD, CMAKE
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    BUILD, CMAKE = os.path.abspath(args.build), args.cmake
    for tool in ("Xvfb", "xscreensaver", "xscreensaver-command", "dbus-daemon", "dbus-send", SYSTEMD_HELPER,
                 DEBIAN_PYTHON):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/install-deps.sh test installs it)")
            sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)


if __name__ == "__main__":
    main()
