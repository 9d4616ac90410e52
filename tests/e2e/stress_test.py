#!/usr/bin/env python3
"""Stress of the real program in a real X window: 20 runs, each a random mix of Space
(tapped, and held long enough to auto-repeat), other keys, mouse moves and clicks and
focus going to another window and back, for a random 0.5 to 3 s, then an end request by
Escape, a WM_DELETE_WINDOW close request or SIGINT. Every run must end within a second of
its request, with status 0, leaving nothing behind. Then runs under window managers: the
close box and Alt+F4 (openbox), and the actions a manager that honours the window's
hints offers (fluxbox).

The mix is drawn from a seed printed at the start; LUMORA_STRESS_SEED=<seed> replays it
(LUMORA_STRESS_RUNS changes the number of runs)."""
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import leftovers
import lumora_e2e as e2e

RUNS = int(os.environ.get("LUMORA_STRESS_RUNS", "20"))
SEED = int(os.environ.get("LUMORA_STRESS_SEED", str(time.time_ns() % 1_000_000_007)))
END_LIMIT_S = 1.0    # an end request must end the program within this
HANG_LIMIT_S = 5.0   # past this the program is taken to hang, and killed
INPUT_TIME_S = (0.5, 3.0)
AUTO_REPEAT_DELAY_MS, AUTO_REPEAT_RATE = 250, 30  # so that a hold of 0.3 s repeats
OTHER_KEYS = ["a", "z", "q", "1", "9", "Return", "Tab", "BackSpace", "Left", "Right", "Up", "Down",
              "F1", "F5", "F11", "shift", "ctrl+a", "ctrl+c", "shift+space", "Home", "Delete", "KP_Add"]
END_METHODS = ("escape", "close request", "SIGINT")


def xdotool(server, *args):
    e2e.run(["xdotool", *args], env=server.env)


class Session:
    """The program under test on a server, with another client window to take the focus."""

    def __init__(self, server, rng, managed):
        self.server, self.rng, self.managed = server, rng, managed
        self.other = None

    def start_other_window(self):
        self.other = subprocess.Popen(["xmessage", "-geometry", "+900+700", "the other window"],
                                      env=self.server.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        def search(*options):
            return e2e.run(["xdotool", "search", *options, "--name", "^xmessage$"], env=self.server.env,
                           check=False).split()
        self.other_window = e2e.wait_for(search, "the other window")[0]

        def shown():
            if search("--onlyvisible"):
                return True
            # A manager that has only just started can miss the first map request.
            e2e.run(["xdotool", "windowmap", self.other_window], env=self.server.env, check=False)
            time.sleep(0.2)
            return False
        e2e.wait_for(shown, "the other window to show")

    def stop_other_window(self):
        if self.other is not None:
            self.other.terminate()
            self.other.wait(5)

    def focus(self, window):
        # Without a window manager the focus is set directly; a manager is asked to
        # activate the window, as a click on it would.
        xdotool(self.server, "windowactivate" if self.managed else "windowfocus", "--sync", window)

    def random_input(self, window, duration):
        """Sends a random mix for `duration` seconds; returns how many actions it sent.
        Ends with every key up and the focus on `window`."""
        rng = self.rng
        deadline = time.monotonic() + duration
        actions = 0
        self.focus(window)
        while time.monotonic() < deadline:
            actions += 1
            left = max(0.05, deadline - time.monotonic())
            kind = rng.choices(["tap", "hold", "hold across focus", "key", "mouse", "focus"],
                               weights=[4, 2, 1, 4, 4, 2])[0]
            if kind == "tap":
                xdotool(self.server, "key", "space")
            elif kind == "hold":  # long enough for the X server to repeat the key
                xdotool(self.server, "keydown", "space")
                time.sleep(min(left, rng.uniform(0.3, 0.9)))
                xdotool(self.server, "keyup", "space")
            elif kind == "hold across focus":  # pressed here, released over there
                xdotool(self.server, "keydown", "space")
                time.sleep(min(left, rng.uniform(0.05, 0.4)))
                self.focus(self.other_window)
                xdotool(self.server, "keyup", "space")
                self.focus(window)
            elif kind == "key":
                xdotool(self.server, "key", rng.choice(OTHER_KEYS))
            elif kind == "mouse":
                x, y = rng.randrange(e2e.CLIENT_WIDTH), rng.randrange(e2e.CLIENT_HEIGHT)
                move = ["mousemove", "--window", window, str(x), str(y)]
                if rng.random() < 0.5:
                    move += ["click", str(rng.choice([1, 2, 3, 4, 5]))]
                xdotool(self.server, *move)
            else:  # the other window takes the focus, gets a key or two, and gives it back
                self.focus(self.other_window)
                for _ in range(rng.randrange(3)):
                    xdotool(self.server, "key", rng.choice(["space", "a", "Return"]))
                time.sleep(min(left, rng.uniform(0.0, 0.3)))
                self.focus(window)
        return actions

    def end_request(self, program, method):
        """Asks the program to end; returns the time the request was sent. Keys and clicks
        go through XTEST from this process, so that no tool's start-up is timed."""
        if method == "close box":
            close_box = self.close_box(program.window)
        sent = time.monotonic()
        if method == "escape":
            e2e.press_keys(self.server, "Escape")
        elif method == "close request":
            e2e.send_wm_delete_window(self.server, program.window)
        elif method == "SIGINT":
            program.process.send_signal(signal.SIGINT)
        elif method == "close box":
            e2e.click(self.server, *close_box)
        elif method == "Alt+F4":
            e2e.press_keys(self.server, "alt+F4")
        else:
            raise ValueError(method)
        return sent

    def close_box(self, window):
        """Where to click the manager's close button: the last one at the right end of the
        title bar, a few pixels inside the frame's border, for both managers' default themes."""
        left, right, top, bottom = frame_extents(self.server, window)
        x, y, width, _ = e2e.client_geometry(self.server, window)
        return x + width + right - 11, y - top // 2


def frame_extents(server, window):
    """(left, right, top, bottom) of the manager's frame around `window`."""
    value = e2e.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=server.env)
    return tuple(int(v) for v in value.split("=")[1].split(","))


def allowed_actions(server, window):
    return e2e.run(["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"], env=server.env)


class StressCase(e2e.ServerTest):
    """Runs the program over and over on one server; records every run's end time."""

    def setUp(self):
        super().setUp()
        self.session = None
        try:
            self.start_window_manager()
            self.rng = random.Random(f"{SEED} {type(self).__name__}")  # each case its own mix
            e2e.run(["xset", "r", "on", "r", "rate", str(AUTO_REPEAT_DELAY_MS), str(AUTO_REPEAT_RATE)],
                    env=self.server.env)
            self.session = Session(self.server, self.rng, managed=self.window_manager)
            self.session.start_other_window()
        except BaseException:
            self.tearDown()  # unittest skips it when setUp fails: the servers must go anyway
            raise
        self.known = {self.server.process.pid, self.session.other.pid}
        if self.server.window_manager is not None:
            self.known.add(self.server.window_manager.pid)

    def tearDown(self):
        if self.session is not None:
            self.session.stop_other_window()
        super().tearDown()

    def start_window_manager(self):
        """A manager other than openbox (which window_manager = True brings) starts here."""

    def one_run(self, label, method, check_window=None):
        """Starts the program, stresses it, ends it by `method`; returns the end time in s."""
        # LD_PRELOAD emptied: the program exactly as a user runs it, without the tick shim.
        program = self.start(extra_env={"LD_PRELOAD": ""})
        window = program.find_window()
        if self.window_manager:
            e2e.wait_for(lambda: "=" in e2e.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"],
                                                env=self.server.env),
                         "the manager to frame the window")
        if check_window is not None:
            check_window(window)
        duration = self.rng.uniform(*INPUT_TIME_S)
        actions = self.session.random_input(window, duration)
        self.assertIsNone(program.process.poll(), f"{label}: the program ended before the end request")
        self.assertEqual(leftovers.children(program.process.pid), [], f"{label}: the program started processes")
        sent = self.session.end_request(program, method)
        status = program.wait_end(HANG_LIMIT_S)
        took = time.monotonic() - sent
        print(f"{label}: {duration:.2f} s of input, {actions} actions, ended by {method} "
              f"in {took * 1000:.0f} ms, status {status}", flush=True)
        if status is None:
            program.stop()
            self.fail(f"{label}: still running {HANG_LIMIT_S:.0f} s after the {method} (seed {SEED})")
        self.assertEqual(status, 0, f"{label}: status after the {method} (seed {SEED}): {program.process.stderr.read()}")
        self.assertLess(took, END_LIMIT_S, f"{label}: slow to end after the {method} (seed {SEED})")
        leftovers.assert_nothing_left(self, self.server, self.known)
        program.stop()
        return took


class RandomRuns(StressCase):
    def test_every_run_ends_promptly_with_status_0(self):
        methods = [END_METHODS[i % len(END_METHODS)] for i in range(RUNS)]
        self.rng.shuffle(methods)
        times = {method: [] for method in END_METHODS}
        for run, method in enumerate(methods, 1):
            times[method].append(self.one_run(f"run {run:2d}/{RUNS}", method))
        every = [t for method_times in times.values() for t in method_times]
        print(f"{RUNS} runs (seed {SEED}): end time mean {statistics.mean(every) * 1000:.0f} ms, "
              f"max {max(every) * 1000:.0f} ms", flush=True)
        for method, method_times in times.items():
            if method_times:
                print(f"  {method}: {len(method_times)} runs, mean {statistics.mean(method_times) * 1000:.0f} ms, "
                      f"max {max(method_times) * 1000:.0f} ms", flush=True)


class UnderOpenbox(StressCase):
    window_manager = True

    def no_maximise(self, window):
        # openbox offers minimising to every window whatever its hints say (see fluxbox
        # below for a manager that follows them), but it follows the fixed size and the
        # hints on maximising.
        actions = allowed_actions(self.server, window)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for refused in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(refused, actions)

    def test_close_box_and_alt_f4_end_it_with_status_0(self):
        self.one_run("openbox, close box", "close box", check_window=self.no_maximise)
        self.one_run("openbox, Alt+F4", "Alt+F4")


class UnderFluxbox(StressCase):
    """fluxbox follows the window's Motif hints to the letter, so what it offers is what
    the window asks for: no minimise, no maximise."""

    def start_window_manager(self):
        if shutil.which("fluxbox") is None:
            self.fail("fluxbox is not installed (scripts/install-deps.sh test installs it)")
        self.home = tempfile.TemporaryDirectory()
        config = os.path.join(self.home.name, ".fluxbox")
        os.makedirs(config)
        with open(os.path.join(config, "overlay"), "w") as overlay:
            overlay.write("background: none\n")  # else it runs a wallpaper setter
        with open(os.path.join(config, "init"), "w") as init:
            init.write("session.screen0.toolbar.visible: false\n"
                       f"session.styleOverlay: {config}/overlay\n")
        # Kept as the server's manager, so that closing the server ends it.
        self.server.window_manager = subprocess.Popen(
            ["fluxbox", "-rc", os.path.join(config, "init")], env=dict(self.server.env, HOME=self.home.name),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        e2e.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in e2e.run(["xprop", "-root"], env=self.server.env),
                     "fluxbox to manage the screen")
        self.window_manager = True

    def tearDown(self):
        super().tearDown()
        if hasattr(self, "home"):
            self.home.cleanup()

    def no_minimise_or_maximise(self, window):
        actions = allowed_actions(self.server, window)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for refused in ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                        "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"):
            self.assertNotIn(refused, actions)

    def test_offers_close_only_and_its_close_box_ends_it(self):
        self.one_run("fluxbox, close box", "close box", check_window=self.no_minimise_or_maximise)


if __name__ == "__main__":
    print(f"seed {SEED} (LUMORA_STRESS_SEED={SEED} replays this mix)", flush=True)
    e2e.main()
