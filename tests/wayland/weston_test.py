#!/usr/bin/env python3
"""The real program on Weston, which expects its windows to draw their own title bars:
Weston's X11 back-end (pixman) nested in a private Xvfb, as an unprivileged user; the
program on Wayland alone (no DISPLAY). Screenshots are Weston's X window read back,
keys reach the program once that window has the X input focus (xdotool), and the close
box of the title bar is clicked with the X pointer."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import sway_test
from sway_test import (COMPARED_FRAME, HEIGHT, SDL_WINDOWS_WITHOUT_EGL, SEED, WIDTH, Picture, end_compositor,
                       gl_libraries, render, sdl_probe, unprivileged_user, wait_for)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import xserver  # noqa: E402
from rates import EventLog  # noqa: E402

TOOLS = ("weston", "xdotool", "xwininfo", "import")
SOCKET = "lumora-weston"
# Weston's desktop in the desktop's units: room for the 800 x 600 window and its title bar
# wherever Weston places it. A plain background, no panel, no animation of a window that
# appears: only windows differ from the background, and they show as they are drawn.
OUTPUT = (1100, 900)
BACKGROUND = (0x20, 0x30, 0x40)
WESTON_INI = f"""[core]
idle-time=0
[shell]
panel-position=none
animation=none
startup-animation=none
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
"""
# A bound for finding the held frame: each look reads the whole output and searches it, a
# few seconds at scale 2 on a loaded machine.
FIND_FRAME_S = 90
# libdecor's cairo title bar above the content, and its close box at the right end.
TITLE_HEIGHT = 24
CLOSE_BOX_WIDTH = 32
# What a program prints when no decoration plugin is found, and what SDL then does.
NO_PLUGIN_MESSAGES = ("Couldn't open plugin directory", "No plugins found", "falling back on no decorations")
class Weston:
    """Weston's X11 back-end in a private Xvfb, as `user`, in a private runtime folder that
    also holds the program and the shim. Same attributes as sway_test.Sway for Program."""

    def __init__(self, user, scale=1):
        self.uid, self.gid = user
        self.scale = scale
        width, height = OUTPUT
        self.x = xserver.XServer(screen=f"{width * scale + 64}x{height * scale + 64}x24")
        self.folder = tempfile.mkdtemp(prefix="lumora-weston-")
        os.chmod(self.folder, 0o700)
        self.lumora = self._copy(sway_test.ARGS.lumora, "lumora")
        self.shim = self._copy(sway_test.ARGS.shim, "tick_shim.so")
        with open(os.path.join(self.folder, "weston.ini"), "w") as file:
            file.write(WESTON_INI)
        os.chown(self.folder, self.uid, self.gid)
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                "XDG_RUNTIME_DIR": self.folder, "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.folder, "weston.log"), "w")
        self.process = self.popen(["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={width}",
                                   f"--height={height}", f"--scale={scale}", f"--socket={SOCKET}",
                                   f"--config={os.path.join(self.folder, 'weston.ini')}"],
                                  dict(base, DISPLAY=self.x.display), stdout=self.log, stderr=subprocess.STDOUT)
        # The program sees Wayland alone.
        self.env = dict(base, WAYLAND_DISPLAY=SOCKET)
        try:
            self.window = wait_for(self._output_window, "Weston's X window", timeout=20)
        except AssertionError:
            self.close()
            raise sway_test.CompositorMissing(f"Weston cannot start here: {self.log_tail()}") from None
        self.park_pointer()

    def park_pointer(self):
        """Weston draws the pointer into its output: at the top left corner, where no
        window is placed, it covers no window's pixels."""
        self.xdotool("mousemove", "--window", self.window, "0", "0")

    def _copy(self, source, name):
        target = os.path.join(self.folder, name)
        shutil.copy(source, target)
        os.chmod(target, 0o755)
        return target

    def _output_window(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Weston ended with status {self.process.returncode}: {self.log_tail()}")
        if not os.path.exists(os.path.join(self.folder, SOCKET)):
            return None
        for line in xserver.run(["xwininfo", "-root", "-children"], env=self.x.env).splitlines():
            if '"Weston Compositor' in line:
                return line.split()[0]
        return None

    def log_tail(self):
        self.log.flush()
        with open(os.path.join(self.folder, "weston.log")) as log:
            return " | ".join(log.read().strip().splitlines()[-3:]) or "it said nothing"

    def popen(self, command, env, **options):
        if os.getuid() == 0:
            options.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(command, env=env, cwd=self.folder, **options)

    def screenshot(self):
        """The X screen, Weston's output at its top left."""
        # The root window: Weston's own X window reads back as its background alone.
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.x.env,
                             capture_output=True, check=True, timeout=20).stdout
        # One whitespace byte ends the header; the pixels may begin with another.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if header is None:
            raise AssertionError(f"import gave no 8-bit PPM: {ppm[:20]!r}")
        return Picture.of(int(header[1]), int(header[2]), ppm[header.end():])

    def xdotool(self, *words):
        xserver.run(["xdotool", *words], env=self.x.env)

    def focus(self):
        """Weston's X window gets the X input focus, which no window manager gives it."""
        self.xdotool("windowfocus", "--sync", self.window)

    def close(self):
        end_compositor(self.process)
        self.log.close()
        self.x.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def find_frame(screen, frame):
    """(left, top) of `frame` (a Picture) inside `screen`, pixel for pixel; None if it is not there.
    Searched by its busiest row, then compared whole."""
    row_bytes = 3 * frame.width
    rows = [frame.data[y * row_bytes:(y + 1) * row_bytes] for y in range(frame.height)]
    busiest = max(range(frame.height), key=lambda y: len(set(rows[y])))
    screen_row = 3 * screen.width
    for y in range(busiest, screen.height - frame.height + busiest + 1):
        line = screen.data[y * screen_row:(y + 1) * screen_row]
        at = line.find(rows[busiest])
        while at >= 0:
            if at % 3 == 0:
                left, top = at // 3, y - busiest
                if all(screen.data[(top + r) * screen_row + 3 * left:(top + r) * screen_row + 3 * left + row_bytes]
                       == rows[r] for r in range(frame.height)):
                    return left, top
            at = line.find(rows[busiest], at + 1)
    return None


def last_presented_frame(tick_log, present_log):
    """The number of the last frame the program presented: frame 1 comes before the first
    tick, frame k + 1 after tick k (the tick shim's logs, one line a tick or a present)."""
    ticks, presents = EventLog(tick_log).refresh().times, EventLog(present_log).refresh().times
    if not presents:
        raise AssertionError("the program presented no frame")
    return 1 + sum(1 for tick in ticks if tick < presents[-1])


def pixel(picture, x, y):
    i = 3 * (y * picture.width + x)
    return tuple(picture.data[i:i + 3])


class OnWeston(unittest.TestCase):
    SCALE = 1

    @classmethod
    def setUpClass(cls):
        cls.weston = Weston(unprivileged_user(), cls.SCALE)

    @classmethod
    def tearDownClass(cls):
        cls.weston.close()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()

    def start(self, ticks=None, extra_env=None):
        program = sway_test.Program(self.weston, ticks, extra_env)
        self.programs.append(program)
        return program

    def held_frame(self):
        """The program held on frame COMPARED_FRAME, and where its frame is on Weston's
        output: the last one it presented, which on a loaded machine may be an earlier one
        (a frame that finds all its buffers still held by the compositor is dropped, and
        while held no later frame comes to show the scene again)."""
        release = os.path.join(self.weston.folder, f"release-{time.monotonic_ns()}")
        ticks = os.path.join(self.weston.folder, f"ticks-{time.monotonic_ns()}")
        program = self.start(ticks=COMPARED_FRAME - 1, extra_env={"LUMORA_TEST_BOOT_MS": str(SEED),
                                                                  "LUMORA_TEST_RELEASE_FILE": release,
                                                                  "LUMORA_TEST_TICK_LOG": ticks})
        program.release = lambda: open(release, "w").close()

        def held():
            if program.process.poll() is not None:
                raise AssertionError(f"the program ended with status {program.process.returncode}: {program.errors()}")
            return os.path.exists(program.hold_log) and os.path.getsize(program.hold_log) > 0
        wait_for(held, f"the program to hold frame {COMPARED_FRAME}")
        frame = last_presented_frame(ticks, program.present_log)
        print(f"\nheld on frame {COMPARED_FRAME}, the last presented is frame {frame}", file=sys.stderr)
        self.assertGreater(frame, COMPARED_FRAME - 10, "most frames were dropped")
        expected = render((self.SCALE * WIDTH, self.SCALE * HEIGHT), frame)

        def shown():
            screen = self.weston.screenshot()
            place = find_frame(screen, expected)
            return (screen, place) if place else None
        screen, place = wait_for(shown, f"lumora-render's frame {frame} on Weston's output",
                                 timeout=FIND_FRAME_S, interval=0.5)
        return program, screen, place

    def brightest_in_window(self, left, top):
        """The brightest channel of the window's content on Weston's output now."""
        screen = self.weston.screenshot()
        width = 3 * self.SCALE * WIDTH
        return max(max(screen.data[3 * ((top + y) * screen.width + left):][:width])
                   for y in range(0, self.SCALE * HEIGHT, 4))

    def test_a_held_frame_is_lumora_renders_picture_with_a_title_bar_above_it(self):
        # Found pixel for pixel on Weston's output (search and comparison are exact), drawn
        # into our own buffers, without OpenGL where SDL makes no EGL surface for the
        # window; above it libdecor's title bar, none of it Weston's background, and no
        # word from libdecor that it found no plugin.
        program, screen, (left, top) = self.held_frame()
        if sdl_probe.sdl_version() >= SDL_WINDOWS_WITHOUT_EGL:  # before, SDL loads EGL for every window
            self.assertEqual(gl_libraries(program.process.pid), [])
        self.assertIn("wl_shm@", program.protocol_log())
        title = [pixel(screen, x, top - self.SCALE * TITLE_HEIGHT // 2)
                 for x in range(left, left + self.SCALE * WIDTH)]
        self.assertNotIn(BACKGROUND, title, "no title bar above the window")
        self.assertGreater(len(set(title)), 2, "the title bar has no title or buttons")
        for message in NO_PLUGIN_MESSAGES:
            self.assertNotIn(message, program.errors())
        print(f"\nWeston at scale {self.SCALE}: its held frame found whole at ({left}, {top}) "
              f"on the {screen.width} x {screen.height} output, a title bar above it", file=sys.stderr)

    def test_space_pauses_and_escape_ends_with_status_0(self):
        # Found where it is, the program runs on (a program held on a frame takes keys only
        # between frames); Weston's X window has the X input focus, so the keys go to the
        # window Weston gave its keyboard. Space stops the comets and their trails fade to
        # black; Escape ends the program with 0.
        program, _, (left, top) = self.held_frame()
        program.release()
        self.weston.focus()
        self.weston.xdotool("key", "space")
        wait_for(lambda: self.brightest_in_window(left, top) == 0, "the trails to fade to black", interval=0.3)
        self.weston.xdotool("key", "Escape")
        self.assertEqual(program.wait_end(), 0, program.errors())

    def test_the_title_bars_close_box_ends_with_status_0(self):
        program, _, (left, top) = self.held_frame()
        program.release()
        x = left + self.SCALE * (WIDTH - CLOSE_BOX_WIDTH // 2)
        y = top - self.SCALE * TITLE_HEIGHT // 2
        self.weston.xdotool("mousemove", "--window", self.weston.window, str(x), str(y))
        time.sleep(0.3)  # the pointer enters the title bar before the click
        self.weston.xdotool("click", "1")
        self.assertEqual(program.wait_end(), 0, program.errors())
        self.weston.park_pointer()


class OnWestonAtScale2(OnWeston):
    SCALE = 2


def main():
    sway_test.run_tests(TOOLS, Weston)


if __name__ == "__main__":
    main()
