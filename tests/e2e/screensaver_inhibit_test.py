#!/usr/bin/env python3
"""Neither lumora nor lumora-saver asks the desktop to hold its screensaver off, on any of
the ways they open: watched on the private X server's own session bus (dbus-monitor), where
the desktop's screensaver takes such requests (org.freedesktop.ScreenSaver, and the portal's
Inhibit). A window opened with SDL's defaults alone, on the same bus with the same SDL,
does ask: the watch would see the programs' requests if they made any."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lumora_e2e import SKIP, XServer, wait_for  # noqa: E402
from rates import EventLog  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SDL_PROBE = os.path.join(HERE, "..", "..", "harness", "sdl_probe.py")
ARGS = None
# What asks a desktop to keep its screensaver off: SDL's calls, and the portal's one.
SCREENSAVER_INTERFACES = ("org.freedesktop.ScreenSaver", "org.freedesktop.portal.Inhibit")
WATCH_PROBE = "GetActive"  # a harmless call of ours, seen once the watch is live
FRAMES = 30  # presented before the watch is read: SDL asks as its video starts
BARE_WINDOW_SECONDS = 3


class BusWatch:
    """dbus-monitor on `bus_address`, logging every method call to the screensaver's
    interfaces. Ready once it has seen a probe call of ours."""

    def __init__(self, bus_address):
        self.address = bus_address
        self.log = tempfile.NamedTemporaryFile("w+", prefix="lumora-bus-watch-")
        rules = [f"type='method_call',interface='{name}'" for name in SCREENSAVER_INTERFACES]
        self.process = subprocess.Popen(["dbus-monitor", "--address", bus_address, "--monitor", *rules],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(self._sees_probe, "dbus-monitor to watch the bus", timeout=20, interval=0.2)

    def _sees_probe(self):
        if self.process.poll() is not None:
            raise AssertionError(f"dbus-monitor ended with status {self.process.returncode}: {self.text()}")
        subprocess.run(["dbus-send", f"--bus={self.address}", "--type=method_call",
                        f"--dest={SCREENSAVER_INTERFACES[0]}", "/org/freedesktop/ScreenSaver",
                        f"{SCREENSAVER_INTERFACES[0]}.{WATCH_PROBE}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        return WATCH_PROBE in self.members()

    def text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def members(self):
        """The methods called on the screensaver's interfaces, in order."""
        return [line.rsplit("member=", 1)[1].strip() for line in self.text().splitlines()
                if line.startswith("method call") and "member=" in line]

    def requests(self):
        """The calls that were not our probe."""
        return [member for member in self.members() if member != WATCH_PROBE]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class NoInhibit(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.addCleanup(self.server.close)
        self.watch = BusWatch(self.server.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(self.watch.close)

    def run_until_frames(self, command):
        """Runs `command` on the server until it has presented FRAMES frames, then ends it."""
        with tempfile.TemporaryDirectory(prefix="lumora-inhibit-") as folder:
            presents = EventLog(os.path.join(folder, "presents"))
            env = dict(self.server.env, LD_PRELOAD=ARGS.shim, LUMORA_TEST_PRESENT_LOG=presents.path)
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                def presented():
                    if process.poll() is not None:
                        raise AssertionError(f"{command} ended with status {process.returncode}: {process.stderr.read()}")
                    return presents.count() >= FRAMES
                wait_for(presented, f"{FRAMES} frames of {command}", timeout=30, interval=0.1)
            finally:
                process.terminate()
                process.wait(10)
                process.stderr.close()

    def test_no_program_asks_for_the_screensaver_to_be_held_off(self):
        cases = {"lumora": [ARGS.lumora],
                 "lumora-saver --root": [ARGS.saver, "--root"],
                 "lumora-saver --window": [ARGS.saver, "--window"],
                 "lumora-saver --fullscreen": [ARGS.saver, "--fullscreen"]}
        for name, command in cases.items():
            with self.subTest(name):
                before = len(self.watch.requests())
                self.run_until_frames(command)
                self.assertEqual(self.watch.requests()[before:], [], f"{name} asked the desktop's screensaver")

    def test_a_window_with_sdls_defaults_does_ask(self):
        # The same SDL on the same bus, told nothing: it inhibits, so the watch sees requests.
        probe = subprocess.run([sys.executable, SDL_PROBE, "window", str(BARE_WINDOW_SECONDS)], env=self.server.env,
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        wait_for(lambda: "Inhibit" in self.watch.requests(), "SDL's Inhibit on the bus", timeout=10, interval=0.2)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--saver", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "dbus-monitor", "dbus-send") if shutil.which(tool) is None]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed (scripts/install-deps.sh test installs them)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


if __name__ == "__main__":
    main()
