"""Shared pieces of the end-to-end tests: a private X server per test, the real program
started on it, its window found and read with the X utilities, screenshots of its client
area, and a WM_DELETE_WINDOW request sent the way a window manager sends it."""
import argparse
import array
import ctypes
import ctypes.util
import functools
import operator
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The private X server, and the small helpers the tests share with it, come from harness/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xserver import XServer, run, wait_for  # noqa: E402,F401  (the tests use them as e2e.*)
from rates import EventLog  # noqa: E402

SKIP = 77  # CTest's skip status for these scripts
CLIENT_WIDTH, CLIENT_HEIGHT = 800, 600
CLIENT_LEFT, CLIENT_TOP = 32, 32

ARGS = None  # --lumora and --shim (and, for some scripts, --render and --saver), parsed by main()


def main():
    """Runs the calling script's tests; exits SKIP when no X server can be had."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--render", help="lumora-render, for the pictures a run should show")
    parser.add_argument("--saver", help="lumora-saver, for the scripts that run it too")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed (scripts/install-deps.sh test installs it)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


def ignoring(signals):
    """A preexec_fn that leaves `signals` ignored in the child, or None for none."""
    if not signals:
        return None

    def ignore():
        for number in signals:
            signal.signal(number, signal.SIG_IGN)
    return ignore


class Program:
    """The real program on `server`. ticks=N lets only N timer ticks through (frames 1
    to N + 1 are drawn, then it waits for good; wait_last_frame() waits for that moment);
    extra_env adds variables; ignored_signals are ignored when it starts, as nohup or a
    shell's background job leave them. `args` go on its command line. `command` starts
    another build of it instead (the Windows one under Wine), without the tick shim."""

    def __init__(self, server, ticks=None, extra_env=None, tick_log=None, command=None, ignored_signals=(),
                 args=()):
        env = dict(server.env)
        self.scratch = self.hold_log = None
        if command is None:
            env["LD_PRELOAD"] = ARGS.shim
            command = [ARGS.lumora, *args]
            if ticks is not None:
                self.scratch = tempfile.TemporaryDirectory(prefix="lumora-e2e-")
                self.hold_log = EventLog(os.path.join(self.scratch.name, "held"))
                env["LUMORA_TEST_HOLD_LOG"] = self.hold_log.path
        if ticks is not None:
            env["LUMORA_TEST_TICKS"] = str(ticks)
        if tick_log is not None:
            env["LUMORA_TEST_TICK_LOG"] = tick_log
        env.update(extra_env or {})
        self.server = server
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, preexec_fn=ignoring(ignored_signals))
        self.window = None

    def find_window(self, timeout=10.0):
        """The id of the program's visible window captioned "Lumora"."""
        def search():
            if self.server.process.poll() is not None:
                raise AssertionError(f"Xvfb {self.server.display} died with status {self.server.process.returncode}")
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended early with status {self.process.returncode}: "
                                     f"{self.process.stderr.read()}")
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"],
                        env=self.server.env, check=False).split()
            return found[0] if found else None
        self.window = wait_for(search, "the Lumora window", timeout)
        return self.window

    def wait_last_frame(self, timeout=30.0):
        """With ticks=N: waits until frame N + 1 is drawn and presented and the program
        has sent it to the X server (the probe's hold log), however slow the machine."""
        def held():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with status {self.process.returncode}: "
                                     f"{self.process.stderr.read()}")
            return self.hold_log.count() > 0
        wait_for(held, "the program to hold its last frame", timeout)

    def xprop(self, *names):
        return run(["xprop", "-id", self.window, *names], env=self.server.env)

    def key(self, *keys):
        """Real key presses through XTEST, to the window that has the focus."""
        run(["xdotool", "key", *keys], env=self.server.env)

    def wait_end(self, timeout=5.0):
        """The exit status, or None if the program is still running after `timeout`."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        if self.scratch is not None:
            self.scratch.cleanup()


def presents(log_path):
    """How every present in a LUMORA_TEST_PRESENT_LOG was made: "gpu" (SDL's renderer), "cpu"
    (the CPU back-end through SDL) or "x11" (the CPU back-end's own X11 shared image)."""
    return EventLog(log_path).refresh().kinds


def letterbox(width, height, scene=(CLIENT_WIDTH, CLIENT_HEIGHT)):
    """(left, top, width, height) where the scene lands in a width x height window: the
    largest uniform scale that fits, centred on whole pixels (the program's own rule,
    written out again here)."""
    scale = min(width / scene[0], height / scene[1])
    w = min(max(round(scene[0] * scale), 1), width)
    h = min(max(round(scene[1] * scale), 1), height)
    return (width - w) // 2, (height - h) // 2, w, h


def argb_visual_id(server):
    """The id of a 32-bit TrueColor visual of the server's screen, whose pixels' top byte is
    the alpha a compositor blends a window by (Xvfb offers one with its compositing
    extension, as desktop servers do)."""
    visuals = run(["xdpyinfo"], env=server.env).split("visual id:")[1:]
    for visual in visuals:
        if re.search(r"class:\s+TrueColor", visual) and re.search(r"depth:\s+32 planes", visual):
            return int(visual.split()[0], 0)
    raise AssertionError(f"{server.display} offers no 32-bit TrueColor visual")


def client_geometry(server, window):
    """(left, top, width, height) of a window's client area on the screen."""
    values = {}
    for line in run(["xwininfo", "-id", window], env=server.env).splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


class Picture:
    """8-bit RGB pixels of a screen rectangle."""

    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def brightest(self):
        return max(self.data) if self.data else 0

    def lit_pixels(self, threshold=24):
        """(x, y, (r, g, b)) of every pixel with a channel above `threshold`."""
        # Whole-picture byte operations rather than a loop over every pixel: the waits look
        # at many pictures, and the test should not load the machine it measures.
        above = self.data.translate(bytes(int(v > threshold) for v in range(256)))
        lit_channels = (int.from_bytes(above[c::3], "big") for c in range(3))
        mask = functools.reduce(operator.or_, lit_channels).to_bytes(len(above) // 3, "big")
        lit = []
        for found in re.finditer(b"\x01", mask):
            p = found.start()
            lit.append((p % self.width, p // self.width, tuple(self.data[3 * p:3 * p + 3])))
        return lit


def screenshot(server, left=CLIENT_LEFT, top=CLIENT_TOP, width=CLIENT_WIDTH, height=CLIENT_HEIGHT):
    """What the X server shows in a rectangle of the screen (the client area by default)."""
    bgrx = image_bgrx(server.display, None, left, top, width, height)
    rgb = bytearray(3 * width * height)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    return Picture(bytes(rgb), width, height)


def image_bgrx(display_name, drawable, left, top, width, height):
    """The pixels of a rectangle of `drawable` (a window id; None for the root window) on
    the X server `display_name`, 4 bytes each (blue, green, red, unused), read with
    XGetImage in this process: a screenshot tool started for each of the many pictures a
    wait looks at, or an image parsed in Python, would load the machine the test measures
    (ImageMagick's import took over a second for one picture, python-xlib as much for a
    full screen)."""
    with _XConnection(display_name) as (xlib, display):
        target = xlib.XDefaultRootWindow(display) if drawable is None else drawable
        image = xlib.XGetImage(display, target, left, top, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            raise AssertionError(f"XGetImage of {width}x{height}+{left}+{top} failed")
        try:
            return _packed_bgrx(image.contents)
        finally:
            xlib.XDestroyImage(image)


def settled_screenshot(server, *area):
    """A screenshot (of `area`, as screenshot() takes it) once two taken in a row agree:
    the X server has then done what its clients sent it before the first."""
    pictures = [screenshot(server, *area)]

    def settled():
        pictures[:] = [pictures[-1], screenshot(server, *area)]
        return pictures[0].data == pictures[1].data
    wait_for(settled, "the screen to settle", interval=0.1)
    return pictures[-1]


ALL_PLANES, Z_PIXMAP, LSB_FIRST = 0xFFFFFFFF, 2, 0


class _XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the colour masks."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def _packed_bgrx(image):
    """The bytes of a 32-bit-per-pixel XImage (the test servers' 24-bit TrueColor, or a
    30-bit server's 10 bits a colour, kept to their top 8), rows packed together."""
    layout = (image.bits_per_pixel, image.byte_order, image.red_mask, image.green_mask, image.blue_mask)
    if layout not in ((32, LSB_FIRST, 0xFF0000, 0x00FF00, 0x0000FF), (32, LSB_FIRST, 0x3FF00000, 0xFFC00, 0x3FF)):
        raise AssertionError(f"unexpected pixel layout {layout}")
    row = 4 * image.width
    data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
    if image.bytes_per_line != row:
        data = b"".join(data[y * image.bytes_per_line:y * image.bytes_per_line + row] for y in range(image.height))
    if image.red_mask == 0x3FF00000:
        deep = array.array("I", data)
        data = array.array("I", (((p >> 22) & 0xFF) << 16 | ((p >> 12) & 0xFF) << 8 | (p >> 2) & 0xFF
                                 for p in deep)).tobytes()
    return data


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]  # XEvent is 24 longs


@functools.cache  # looked up once: find_library runs ldconfig
def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    for name in ("XMapRaised", "XDestroyWindow"):
        getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return xlib


class _XConnection:
    def __init__(self, display_name):
        self.xlib = _xlib()
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise AssertionError(f"cannot open {display_name}")

    def __enter__(self):
        return self.xlib, self.display

    def __exit__(self, *exc):
        self.xlib.XCloseDisplay(self.display)


def send_wm_delete_window(server, window):
    """Sends WM_PROTOCOLS / WM_DELETE_WINDOW to `window`, as a window manager does for its
    close box, through Xlib itself."""
    with _XConnection(server.display) as (xlib, display):
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window, 0)
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event)):
            raise AssertionError("XSendEvent failed")
        xlib.XFlush(display)


@functools.cache
def _xtst():
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    return xtst


MODIFIER_KEYS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}


def press_keys(server, combination):
    """Real key presses through XTEST, as xdotool's `key` makes them ("Escape", "alt+F4"),
    sent from this process: when a test times what follows, no tool's start-up counts in."""
    xtst = _xtst()
    with _XConnection(server.display) as (xlib, display):
        names = [MODIFIER_KEYS.get(name, name) for name in combination.split("+")]
        codes = [xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name.encode())) for name in names]
        if 0 in codes:
            raise AssertionError(f"no key for {combination!r} on {server.display}")
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, True, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, False, 0)
        xlib.XSync(display, False)


def click(server, x, y, button=1):
    """A real pointer move to (x, y) on the screen and a click through XTEST, from this
    process (see press_keys)."""
    xtst = _xtst()
    with _XConnection(server.display) as (xlib, display):
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        xtst.XTestFakeButtonEvent(display, button, True, 0)
        xtst.XTestFakeButtonEvent(display, button, False, 0)
        xlib.XSync(display, False)


class Cover:
    """A white window mapped over a rectangle of the screen while the `with` block runs,
    then destroyed: whatever was under it must be drawn again."""

    def __init__(self, server, left, top, width, height):
        self.server, self.rectangle = server, (left, top, width, height)

    def __enter__(self):
        white = 0xFFFFFF
        self.connection = _XConnection(self.server.display)
        xlib, display = self.connection.__enter__()
        self.window = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display), *self.rectangle,
                                               0, 0, white)
        xlib.XMapRaised(display, self.window)
        xlib.XSync(display, 0)
        return self

    def __exit__(self, *exc):
        xlib, display = self.connection.xlib, self.connection.display
        xlib.XDestroyWindow(display, self.window)
        xlib.XSync(display, 0)
        self.connection.__exit__(*exc)


def cover_and_uncover(server, left, top, width, height, seconds=0.3):
    """Covers part of the screen with a white window for a moment (see Cover)."""
    with Cover(server, left, top, width, height):
        time.sleep(seconds)


class ServerTest(unittest.TestCase):
    """A test with a private X server (self.server) and a program to stop at the end."""
    window_manager = False
    server_options = ()  # more Xvfb options

    def setUp(self):
        self.server = XServer(window_manager=self.window_manager, options=self.server_options)
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        self.server.close()

    def start(self, **options):
        program = Program(self.server, **options)
        self.programs.append(program)
        return program
