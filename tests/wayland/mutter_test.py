#!/usr/bin/env python3
"""The real program on GNOME's compositor, which expects its windows to draw their own
title bars: mutter headless with one virtual monitor, no X11, in a D-Bus session of its
own, as an unprivileged user; the program on Wayland alone. Headless mutter here offers
no screenshot (its screen casts need PipeWire) and no input devices, so the checks are
what the compositor tells the program (its protocol log) and what mutter itself logs:
the window is configured, mapped on the monitor and repainted from our own buffers, its
title bar is drawn by libdecor's plugin, and mutter finds nothing wrong with it."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import sway_test
from sway_test import APP_ID, end_compositor, unprivileged_user, wait_for
from weston_test import NO_PLUGIN_MESSAGES

TOOLS = ("mutter", "dbus-run-session")
SOCKET = "lumora-mutter"
# What mutter logs of a window without a window geometry (one without decorations).
GEOMETRY_COMPLAINT = "Invalid window geometry"


class Mutter:
    """Headless mutter as `user`; same attributes as sway_test.Sway for Program."""

    def __init__(self, user):
        self.uid, self.gid = user
        self.folder = tempfile.mkdtemp(prefix="lumora-mutter-")
        os.chmod(self.folder, 0o700)
        self.lumora = os.path.join(self.folder, "lumora")
        shutil.copy(sway_test.ARGS.lumora, self.lumora)
        self.shim = os.path.join(self.folder, "tick_shim.so")
        shutil.copy(sway_test.ARGS.shim, self.shim)
        for path in (self.lumora, self.shim):
            os.chmod(path, 0o755)
        os.chown(self.folder, self.uid, self.gid)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.folder, "LANG": "C.UTF-8"}
        self.log_path = os.path.join(self.folder, "mutter.log")
        self.log = open(self.log_path, "w")
        self.process = self.popen(["dbus-run-session", "--", "mutter", "--wayland", "--headless", "--no-x11",
                                   "--virtual-monitor", "1024x768", "--wayland-display", SOCKET],
                                  self.env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        try:
            wait_for(self._ready, "mutter's socket", timeout=30)
        except AssertionError:
            self.close()
            raise sway_test.CompositorMissing(f"mutter cannot start here: {self.log_text()[-300:]}") from None

    def _ready(self):
        if self.process.poll() is not None:
            raise AssertionError("mutter ended")
        return os.path.exists(os.path.join(self.folder, SOCKET))

    def log_text(self):
        self.log.flush()
        with open(self.log_path) as log:
            return log.read()

    def popen(self, command, env, **options):
        if os.getuid() == 0:
            options.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(command, env=env, cwd=self.folder, **options)

    def close(self):
        end_compositor(self.process)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def surface_of_toplevel(log):
    """The wl_surface SDL made the window's toplevel of, from the protocol log."""
    found = re.search(r"get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\)", log)
    return found[1] if found else None


class OnMutter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mutter = Mutter(unprivileged_user())

    @classmethod
    def tearDownClass(cls):
        cls.mutter.close()

    def test_the_window_is_shown_from_our_buffers_with_a_title_bar(self):
        program = sway_test.Program(self.mutter)
        try:
            def repainted():
                # Mapped on the monitor, and our buffers repainted again and again (SDL's
                # frame callbacks on the surface come back).
                log = program.protocol_log()
                surface = surface_of_toplevel(log)
                if program.process.poll() is not None:
                    raise AssertionError(f"the program ended with status {program.process.returncode}: "
                                         f"{program.errors()}")
                if surface is None or f"{surface}.enter(wl_output@" not in log:
                    return None
                return log if log.count(f"{surface}.attach(wl_buffer@") > 30 else None
            log = wait_for(repainted, "the window mapped and repainted", timeout=30)
            surface = surface_of_toplevel(log)
            self.assertIn(f'set_app_id("{APP_ID}")', log)
            self.assertIn('set_title("Lumora")', log)
            # Our buffers, from a wl_shm pool of ours, with the changed rectangles as damage.
            self.assertRegex(log, rf"{surface}\.damage_buffer\(\d+, \d+, \d+, \d+\)")
            # libdecor's title bar: subsurfaces of the window with buffers of their own.
            self.assertRegex(log, rf"get_subsurface\(new id wl_subsurface@\d+, wl_surface@\d+, {surface}\)")
            self.assertIn("set_window_geometry(", log)
            for message in NO_PLUGIN_MESSAGES:
                self.assertNotIn(message, program.errors())
            self.assertNotIn(GEOMETRY_COMPLAINT, self.mutter.log_text())
            # No close request can be sent here: SIGTERM, which SDL makes a quit request,
            # ends it as the close box would, with status 0.
            program.process.terminate()
            self.assertEqual(program.wait_end(), 0, program.errors())
        finally:
            program.stop()


def main():
    sway_test.run_tests(TOOLS, Mutter)


if __name__ == "__main__":
    main()
