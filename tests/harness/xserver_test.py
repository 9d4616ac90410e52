#!/usr/bin/env python3
"""The private X server the window tests stand on (harness/xserver.py): its window manager
manages a window mapped the moment the server is handed over, each display has a
session bus of its own, which the real program uses and which ends with the display, and
a server of several monitors shows them side by side in one root window."""
import os
import re
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xserver import XServer, run, wait_for  # noqa: E402

LUMORA = None  # from the command line
# openbox starting up drops a window mapped in the wrong moment about one time in seven
# on a loaded machine: enough rounds that a harness handing the server over too early
# is seen.
MANAGER_ROUNDS = 12


def bus_call(env, method, *arguments):
    """A method of the bus itself on the session bus `env` names; dbus-send's reply."""
    return run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                f"org.freedesktop.DBus.{method}", *arguments], env=env)


def process_ids_on_bus(env):
    """Process ids of the clients connected to the session bus `env` names."""
    names = [line.split('"')[1] for line in bus_call(env, "ListNames").splitlines() if 'string ":' in line]
    found = set()
    for name in names:
        try:
            found.add(int(bus_call(env, "GetConnectionUnixProcessID", f"string:{name}").split()[-1]))
        except subprocess.CalledProcessError:  # gone meanwhile (dbus-send's own connection)
            pass
    return found


class WindowManager(unittest.TestCase):
    def test_a_window_mapped_at_once_is_managed(self):
        for round_ in range(MANAGER_ROUNDS):
            with self.subTest(round=round_):
                server = XServer(window_manager=True)
                client = subprocess.Popen(["xmessage", "-name", "managed", "framed"], env=server.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    window = wait_for(lambda: run(["xdotool", "search", "--classname", "^managed$"],
                                                  env=server.env, check=False).split(), "the client's window")[0]
                    # Framed by openbox, not just created: openbox took the map request.
                    wait_for(lambda: "=" in run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=server.env),
                             "openbox to frame the window", timeout=5)
                finally:
                    client.kill()
                    client.wait()
                    server.close()


class Monitors(unittest.TestCase):
    def test_monitors_side_by_side_in_one_root_window(self):
        monitors = [(0, 0, 1280, 720), (1280, 0, 600, 800)]
        server = XServer(monitors=monitors)
        try:
            info = run(["xdpyinfo", "-ext", "XINERAMA"], env=server.env)
            heads = [tuple(int(v) for v in (x, y, w, h)) for w, h, x, y in
                     re.findall(r"head #\d+: (\d+)x(\d+) @ (\d+),(\d+)", info)]
            self.assertEqual(heads, monitors)
            self.assertIn("dimensions:    1880x800 pixels", info)
        finally:
            server.close()
        self.assertIsNotNone(server.host.process.poll(), "the monitors' host server outlived them")


class SessionBus(unittest.TestCase):
    def test_each_display_has_its_own_bus(self):
        first, second = XServer(), XServer()
        try:
            addresses = {server.env["DBUS_SESSION_BUS_ADDRESS"] for server in (first, second)}
            self.assertEqual(len(addresses), 2)
            ids = {bus_call(server.env, "GetId").split()[-1] for server in (first, second)}
            self.assertEqual(len(ids), 2, "two displays answered by one bus")
        finally:
            first.close()
            second.close()

    def test_the_program_talks_to_the_displays_bus(self):
        # A program without a bus address would have libdbus autolaunch one on the display.
        server = XServer()
        program = subprocess.Popen([LUMORA], env=server.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        try:
            wait_for(lambda: program.pid in process_ids_on_bus(server.env), "the program on the display's bus")
            program.send_signal(signal.SIGINT)
            self.assertEqual(program.wait(10), 0, program.stderr.read())
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.stderr.close()
            server.close()

    def test_the_bus_ends_with_the_display(self):
        server = XServer()
        bus = server.bus
        self.assertTrue(os.path.isdir(bus.folder))
        server.close()
        self.assertIsNotNone(bus.process.poll(), "the bus outlived its display")
        self.assertFalse(os.path.exists(bus.folder), "the bus's folder was left behind")
        with self.assertRaises(subprocess.CalledProcessError, msg="a bus answers at the closed display's address"):
            bus_call(server.env, "GetId")


if __name__ == "__main__":
    LUMORA = sys.argv.pop(1)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
