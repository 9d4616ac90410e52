#!/usr/bin/python3
"""A stand-in for systemd-logind on a test's own system bus, as much of it as
xscreensaver-systemd needs to stay alive: the name org.freedesktop.login1 and its
Manager's Inhibit, which answers with a lock (the read end of a pipe this process keeps
open). It signals nothing: no sleep, no lock. Debian's Python runs it (python3-dbus,
python3-gi), whatever python3 comes first in PATH.

Usage: logind_standin.py BUS_ADDRESS   prints "ready" once it owns the name; runs until
                                       SIGTERM"""
import os
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.locks = []  # the pipes' write ends: a lock holds while its pipe is open

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):  # noqa: N802 (logind's name)
        read_end, write_end = os.pipe()
        self.locks.append(write_end)
        lock = dbus.types.UnixFd(read_end)  # a copy of it travels in the reply
        os.close(read_end)
        return lock


def main(argv):
    if len(argv) != 1:
        print("usage: logind_standin.py BUS_ADDRESS", file=sys.stderr)
        return 2
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(argv[0])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (owned while it lives)
    manager = Manager(bus)  # noqa: F841
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
