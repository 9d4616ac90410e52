#!/usr/bin/env python3
"""The real program and the saver in each of its modes when the X server stops answering,
never answers (nor a Wayland compositor) or goes away: SIGTERM and SIGINT end them within a second with status 0
while the server is stopped (kill -STOP) and while a connection waits on a socket that
accepts and never answers, which is given up after a bounded wait with one line; a server
killed under them ends each with one line of Lumora's own and status 1, whatever number
of connections it holds; a process out of descriptors says so."""
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lumora_e2e as e2e  # noqa: E402
from lumora_e2e import XServer, wait_for  # noqa: E402
from rates import EventLog  # noqa: E402
# SIGTERM is answered within a second; the margin is for a loaded machine. A program
# that waits on the stopped server never ends at all, so the margin tells them apart.
SIGNAL_MARGIN_S = 5.0
CONNECT_LIMIT_S = 10  # the program's own bound on a connection that gets no answer


def modes():
    """(name, program, arguments): the program, and the saver's ways of drawing. --window-id
    is filled in with a window the test makes."""
    lumora, saver = e2e.ARGS.lumora, e2e.ARGS.saver
    return [("lumora", lumora, []), ("lumora-saver --root", saver, ["--root"]),
            ("lumora-saver --window-id", saver, ["--window-id"]), ("lumora-saver --fullscreen", saver, ["--fullscreen"]),
            ("lumora-saver --window", saver, ["--window"])]


def program_name(path):
    return os.path.basename(path)


class NeverAnswers:
    """A socket for a display that accepts every connection and never says a word: an X
    display's on TCP (`env` names it in DISPLAY), or a Wayland compositor's in a runtime
    folder of its own (WAYLAND_DISPLAY, and no DISPLAY)."""

    def __init__(self, wayland=False):
        if wayland:
            self.folder = tempfile.mkdtemp(prefix="lumora-silent-")
            self.listener = socket.socket(socket.AF_UNIX)
            self.listener.bind(os.path.join(self.folder, "wayland-silent"))
            self.display, self.what = "wayland-silent", "the Wayland compositor"
            self.env = {"WAYLAND_DISPLAY": self.display, "XDG_RUNTIME_DIR": self.folder}
        else:
            self.folder = None
            self.listener = socket.socket()
            self.display = self._bind_x_port()
            self.what = "the X server"
            self.env = {"DISPLAY": self.display}
        self.listener.listen(16)
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _bind_x_port(self):
        for number in range(150, 250):
            try:
                self.listener.bind(("127.0.0.1", 6000 + number))
                return f"127.0.0.1:{number}"
            except OSError:
                continue
        raise RuntimeError("no free port for the silent display")

    def _accept(self):
        try:
            while True:
                self.accepted.append(self.listener.accept()[0])
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for connection in self.accepted:
            connection.close()
        if self.folder is not None:
            subprocess.run(["rm", "-rf", self.folder])


class DisplayTrouble(unittest.TestCase):
    def start_server(self):
        server = XServer()
        self.addCleanup(server.close)
        self.addCleanup(lambda: server.process.poll() is None and server.process.send_signal(signal.SIGCONT))
        return server

    def foreign_window(self, server):
        x = xdisplay.Display(server.display)
        screen = x.screen()
        window = screen.root.create_window(0, 0, 640, 480, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                           background_pixel=screen.white_pixel)
        window.map()
        x.sync()
        return x, window.id

    def start(self, server, program, args, env=None, **options):
        """The program with the probe logging its ticks; returns (process, tick log)."""
        scratch = tempfile.mkdtemp(prefix="lumora-trouble-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", scratch]))
        ticks = EventLog(os.path.join(scratch, "ticks"))
        env = dict(env or server.env, LD_PRELOAD=e2e.ARGS.shim, LUMORA_TEST_TICK_LOG=ticks.path)
        if args == ["--window-id"]:
            connection, window = self.foreign_window(server)
            self.addCleanup(lambda: connection.close() if server.process.poll() is None else None)
            args = ["--window-id", hex(window)]
        process = subprocess.Popen([program, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True, **options)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        self.addCleanup(process.stderr.close)
        return process, ticks

    def start_drawing(self, program, args):
        """The program on a server of its own, once it has drawn a few frames: (server, process)."""
        server = self.start_server()
        process, ticks = self.start(server, program, args)

        def drawn():
            if process.poll() is not None:
                raise AssertionError(f"ended early with status {process.returncode}: {process.stderr.read()}")
            return len(ticks.refresh().times) >= 5
        wait_for(drawn, "the first frames", timeout=20)
        return server, process

    def assertEndsInTime(self, process, what):
        asked = time.monotonic()
        try:
            status = process.wait(SIGNAL_MARGIN_S)
        except subprocess.TimeoutExpired:
            self.fail(f"{what}: still running {SIGNAL_MARGIN_S:.0f} s after the signal")
        print(f"\n  {what}: ended {time.monotonic() - asked:.2f} s after the signal", end="", file=sys.stderr)
        return status

    def test_sigterm_and_sigint_end_each_within_a_second_while_the_server_is_stopped(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            for what, program, args in modes():
                with self.subTest(program=what, signal=sig.name):
                    server, process = self.start_drawing(program, args)
                    server.process.send_signal(signal.SIGSTOP)
                    time.sleep(0.5)  # long enough for the program to wait on the server
                    process.send_signal(sig)
                    status = self.assertEndsInTime(process, f"{what}, {sig.name}")
                    server.process.send_signal(signal.SIGCONT)
                    self.assertEqual((status, process.stderr.read()), (0, ""))

    def test_a_server_that_never_answers_is_given_up_in_one_line_and_signals_still_end_the_wait(self):
        for wayland in (False, True):
            silent = NeverAnswers(wayland)
            self.addCleanup(silent.close)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(silent.env)
            # All at once: each waits out the same bound. (No window can be made there for
            # --window-id, whose connection is --root's; on Wayland only the own windows.)
            connecting = [(what, program, args) for what, program, args in modes()
                          if args != ["--window-id"] and not (wayland and args == ["--root"])]
            waiting = [(what, program, self.start(None, program, args, env=env)[0])
                       for what, program, args in connecting]
            signalled = [(what, self.start(None, program, args, env=env)[0]) for what, program, args in connecting]
            wait_for(lambda: len(silent.accepted) >= 2 * len(connecting), "every program to connect", timeout=30)
            for what, process in signalled:
                with self.subTest(program=what, display=silent.what, ended_by="SIGTERM"):
                    process.terminate()
                    status = self.assertEndsInTime(process, f"{what}, waiting on a silent display")
                    self.assertEqual((status, process.stderr.read()), (0, ""))
            for what, program, process in waiting:
                with self.subTest(program=what, display=silent.what, ended_by="its own bound"):
                    status = process.wait(CONNECT_LIMIT_S + 30)
                    self.assertEqual((status, process.stderr.read()),
                                     (1, f"{program_name(program)}: cannot open the display: {silent.what} at "
                                         f"\"{silent.display}\" does not answer (waited {CONNECT_LIMIT_S} s)\n"))

    def test_a_server_that_goes_away_ends_each_with_one_line_of_its_own_and_status_1(self):
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for what, program, args in modes():
                with self.subTest(program=what, signal=sig.name):
                    server, process = self.start_drawing(program, args)
                    server.process.send_signal(sig)
                    server.process.wait(10)
                    status = process.wait(10)
                    self.assertEqual((status, process.stderr.read()),
                                     (1, f"{program_name(program)}: the X server at {server.display} "
                                         "closed the connection\n"))

    def test_running_out_of_descriptors_is_named_as_such(self):
        server = self.start_server()
        for what, program, args in modes():
            with self.subTest(program=what):
                # Three standard descriptors and one for the loader: none for a display.
                limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
                process, _ = self.start(server, program, args, preexec_fn=limit)
                status = process.wait(20)
                lines = process.stderr.read().splitlines()
                self.assertEqual((status, len(lines)), (1, 1), lines)
                self.assertTrue(lines[0].startswith(program_name(program) + ": "), lines[0])
                self.assertIn("no file descriptor is free (Too many open files)", lines[0])


if __name__ == "__main__":
    e2e.main()
