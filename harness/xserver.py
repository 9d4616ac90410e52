#!/usr/bin/env python3
"""A private X server (Xvfb) for the window tests, the measurements and the scripts: the one
way Lumora's tooling starts one, with a D-Bus session bus of its own.

From Python: XServer() starts it (window_manager=True adds openbox), .env carries its
DISPLAY and DBUS_SESSION_BUS_ADDRESS, .close() ends both. From a shell (scripts/lib/xvfb.sh):
`xserver.py serve` starts one, prints its display (":N") and its bus's address on two
lines, and keeps them until it is sent SIGTERM or SIGHUP.

Why a bus: a program that finds no session bus address asks libdbus for one, and where
Debian's dbus-x11 is installed (desktops bring it) that autolaunches a bus through
dbus-launch, registered on the X display and living as long as the display. Each display
having its own bus, nothing is autolaunched, and the bus ends with its display.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = "1280x1024x24"
# The startup command openbox runs once it manages the screen. Its root window property
# _NET_SUPPORTING_WM_CHECK comes much earlier: a window mapped between the two may never
# be managed (openbox reads the map request into its queue while starting up and does not
# look at it again), so the window stays unmapped and a program waiting to be mapped
# (SDL's window showing) waits for good.
WM_READY = "_LUMORA_WM_READY"
OPENBOX_STARTED = f"xprop -root -f {WM_READY} 8s -set {WM_READY} 1"
# A bus for one display's programs alone: no service directories, so nothing on it is
# started on demand; anyone of this user may own any name and send anything. A bus open to
# every user (a test's system bus, or the session bus of programs run as the test user)
# also lets them connect.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{bus_type}</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    {users}
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def run(command, env=None, timeout=10, check=True):
    return subprocess.run(command, env=env, timeout=timeout, check=check,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout


def wait_for(condition, what, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


class SessionBus:
    """A D-Bus bus (dbus-daemon) in a folder of its own; `address` is its address. A session
    bus by default; bus_type="system" makes a stand-in for the system's bus. With
    every_user=True, programs of other users may connect too."""

    def __init__(self, bus_type="session", every_user=False):
        self.folder = tempfile.mkdtemp(prefix="lumora-bus-")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as written:
            written.write(BUS_CONFIG.format(folder=self.folder, bus_type=bus_type,
                                            users='<allow user="*"/>' if every_user else ""))
        if every_user:
            os.chmod(self.folder, 0o755)
        # Started without the display in its environment: it is not one of the display's
        # clients, which the leftovers check (tests/e2e/leftovers.py) looks for.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LUMORA_TEST_DISPLAY")}
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile", "--nosyslog",
                 f"--print-address={write_end}"],
                pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as ready:
            self.address = ready.readline().decode().strip()  # written once it listens
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        end(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


def end(process):
    """Ends a child process: SIGTERM, and SIGKILL if it is still there 5 s later."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class XServer:
    """A private Xvfb with a session bus of its own; `env` carries its DISPLAY and the bus's
    address. With window_manager=True, openbox runs on it; `options` are more Xvfb options
    (e.g. ["-extension", "MIT-SHM"] to turn one off)."""

    def __init__(self, window_manager=False, screen=SCREEN, options=()):
        # A random display number well above the ones people and scripts usually take;
        # Xvfb's own lock refuses a number in use, and then another is tried.
        for number in random.sample(range(300, 1000), 20):
            self.process, ready = self._start(number, screen, options)
            if ready:
                break
        else:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.window_manager = self.bus = None
        try:
            self.bus = SessionBus()
            # LUMORA_TEST_DISPLAY marks everything started on this server, and everything
            # that inherits from it (tests/e2e/leftovers.py looks for it): DISPLAY alone
            # names this server's number, which a process elsewhere may carry too (one of
            # another run, whose server of that number is gone).
            self.mark = f"{self.display}/{os.getpid()}/{random.getrandbits(64):016x}"
            self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                            LUMORA_TEST_DISPLAY=self.mark)
            for variable in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "WAYLAND_DISPLAY"):
                self.env.pop(variable, None)
            if window_manager:
                self.start_openbox()
        except BaseException:
            self.close()
            raise

    def start_openbox(self):
        """Starts openbox on the server and returns once it manages windows."""
        self.window_manager = subprocess.Popen(["openbox", "--startup", OPENBOX_STARTED], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def started():
            if self.window_manager.poll() is not None:
                raise AssertionError(f"openbox ended with status {self.window_manager.returncode}")
            return "=" in run(["xprop", "-root", WM_READY], env=self.env)
        wait_for(started, "openbox to manage the screen")

    @staticmethod
    def _start(number, screen, options=()):
        """Xvfb on :number, and whether it came up (it writes the number once it accepts clients).
        Without -noreset the server resets whenever its last client leaves, and drops any
        connection being made at that moment: a program started right after an xdotool
        call would then find no display."""
        read_end, write_end = os.pipe()
        process = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", *options],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as ready:
            answer = ready.readline().strip()
        if answer != str(number).encode():
            process.kill()
            process.wait()
            return process, False
        return process, True

    def close(self):
        end(self.window_manager)
        end(self.process)
        if self.bus is not None:
            self.bus.close()


def serve():
    """Keeps a server for a shell until SIGTERM or SIGHUP, or until the server itself ends."""
    def stop(signum, frame):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        server = XServer()
    except (OSError, RuntimeError) as error:
        print(f"xserver.py: could not start Xvfb: {error}", file=sys.stderr)
        return 1
    try:
        print(server.display, server.bus.address, sep="\n", flush=True)
        sys.stdout.close()
        server.process.wait()
        print(f"xserver.py: Xvfb {server.display} ended with status {server.process.returncode}", file=sys.stderr)
        return 1
    finally:
        server.close()


def main(argv):
    if argv != ["serve"]:
        print("usage: xserver.py serve   (prints the display of a private Xvfb and the address of its\n"
              "                          session bus, kept until SIGTERM)", file=sys.stderr)
        return 2
    return serve()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
