"""lumora-saver installed as xscreensaver finds it (`cmake --install` into a scratch
folder with the prefix /usr), under a real xscreensaver daemon on a private Xvfb:
activated with `xscreensaver-command -activate` it fills the screen with the letterboxed
comets, and `-deactivate` ends it. The daemon refuses to run display modes as root, so
as root the test runs the daemon as the harness's unprivileged test user."""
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

BUILD = None  # the build folder, installed from
CMAKE = "cmake"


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


class DaemonTest(unittest.TestCase):
    def setUp(self):
        self.server = Xvfb()
        self.addCleanup(self.server.close)
        self.user = unprivileged_user()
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
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write(f"""mode: one
selected: 0
timeout: 0:30:00
lock: False
fade: False
unfade: False
splash: False
captureStderr: False
programs: "Lumora" lumora --root \\n
""")
        os.chown(self.home, self.user.pw_uid, self.user.pw_gid)
        os.chown(os.path.join(self.home, ".xscreensaver"), self.user.pw_uid, self.user.pw_gid)
        self.env = dict(self.server.env, **self.env_for_user())
        self.daemon = subprocess.Popen(self.as_user(["xscreensaver", "--no-splash", "--verbose"]), env=self.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(self.stop_daemon)

    def as_user(self, command):
        if os.geteuid() != 0:
            return command
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--init-groups",
                "--reset-env", "env", *(f"{k}={v}" for k, v in self.env_for_user().items()), *command]

    def env_for_user(self):
        return {"DISPLAY": self.server.name, "HOME": self.home, "USER": self.user.pw_name,
                "LOGNAME": self.user.pw_name, "PATH": f"{self.hack_folder}:/usr/libexec/xscreensaver:/usr/bin:/bin"}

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
        self.daemon.stdout.close()

    def test_activate_shows_the_comets_full_screen_and_deactivate_ends_the_saver(self):
        wait_for(lambda: self.command("-version").returncode == 0, "the daemon to answer", 20, 0.2)
        result = self.command("-activate")
        self.assertEqual(result.returncode, 0, result.stdout)
        pids = wait_for(lambda: saver_processes(self.saver), "the daemon to start lumora", 20)

        root = self.server.x.screen().root
        box = letterbox(*SCREEN)

        def drawn():
            picture = Picture(root, *SCREEN)
            return (picture.stray_outside(box) is None and picture.black_share_inside(box) > 0.5
                    and picture.lit_inside(box) >= 20)
        wait_for(drawn, f"the comets in {box} on a black screen", 20, 0.2)

        result = self.command("-deactivate")
        self.assertEqual(result.returncode, 0, result.stdout)
        wait_for(lambda: not any(p in saver_processes(self.saver) for p in pids), "the saver to end", 10)
        self.assertIsNone(self.daemon.poll(), "the daemon ended")


def main():
    global BUILD, CMAKE
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    BUILD, CMAKE = os.path.abspath(args.build), args.cmake
    for tool in ("Xvfb", "xscreensaver", "xscreensaver-command"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/install-deps.sh test installs it)")
            sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)


if __name__ == "__main__":
    main()
