#!/usr/bin/env python3
"""A private X server (Xvfb) for the window tests, the measurements and the scripts: the one
way Lumora's tooling starts one.

From Python: XServer() starts it (window_manager=True adds openbox), .env carries its
DISPLAY, .close() ends it. From a shell (scripts/lib/xvfb.sh): `xserver.py serve` starts one,
prints its display (":N") and keeps it until it is sent SIGTERM or SIGHUP.
"""
import os
import random
import signal
import subprocess
import sys
import time

SCREEN = "1280x1024x24"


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


class XServer:
    """A private Xvfb; `env` carries its DISPLAY. With window_manager=True, openbox runs on it;
    `options` are more Xvfb options (e.g. ["-extension", "MIT-SHM"] to turn one off)."""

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
        self.env = dict(os.environ, DISPLAY=self.display)
        for variable in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "WAYLAND_DISPLAY"):
            self.env.pop(variable, None)
        self.window_manager = None
        if window_manager:
            self.window_manager = subprocess.Popen(["openbox"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in run(["xprop", "-root"], env=self.env),
                     "openbox to manage the screen")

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
        for process in (self.window_manager, self.process):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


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
        print(server.display, flush=True)
        sys.stdout.close()
        server.process.wait()
        print(f"xserver.py: Xvfb {server.display} ended with status {server.process.returncode}", file=sys.stderr)
        return 1
    finally:
        server.close()


def main(argv):
    if argv != ["serve"]:
        print("usage: xserver.py serve   (prints the display of a private Xvfb kept until SIGTERM)",
              file=sys.stderr)
        return 2
    return serve()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
