"""lumora-saver under Xvfb: drawing into foreign windows made by the test (by --window-id
and by --root with XSCREENSAVER_WINDOW) at several sizes, the letterbox in screenshots,
following resizes, ending on the window's destruction and on signals, memory through a
resize storm, and its own windows (its command line: command_line_test.py)."""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import typing
import unittest

# Debian's python3-xlib lives with the system's Python; another python3 first in PATH
# (pyenv, a virtual environment) does not see it.
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay
from Xlib import XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from Xlib.protocol import event  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lumora_e2e import SKIP, XServer, argb_visual_id, ignoring, image_bgrx, letterbox, wait_for  # noqa: E402
from rates import EventLog, cpu_seconds, wait_cpu_seconds  # noqa: E402

SAVER = SHIM = None  # from the command line
SCREEN = (1920, 1200)
# From the window's destruction or a signal to the saver's exit: at most this many frames
# (it looks once a frame; a window that goes may only show as an error answering what the
# next frame asked of it) and this much CPU time. The time on the clock is printed, not
# judged: on a loaded machine the saver, and the threads on which SDL's OpenGL renderer
# (Mesa, in software here) draws, wait for a CPU (0.56 s seen after a resize storm, and
# 3.6 s with 40 ms of CPU for the OpenGL renderer, where 0.5 s was the limit).
END_FRAMES = 2
END_CPU_S = 0.5
HANG_LIMIT_S = 10.0  # past this the saver is taken not to end
LIT = 24  # a channel above this is a lit pixel
HUGE = 32767  # the largest width or height X allows
HUGE_FRAME_KIB = HUGE * HUGE * 4 // 1024  # a frame of HUGE x HUGE 32-bit pixels


class Xvfb(XServer):
    """A private Xvfb (harness/xserver.py) with a screen large enough for every window of
    these tests, and a python-xlib connection to it (`x`)."""

    def __init__(self):
        super().__init__(screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
        self.name = self.display
        self.env.pop("XSCREENSAVER_WINDOW", None)
        try:
            self.x = xdisplay.Display(self.name)
        except BaseException:
            super().close()
            raise

    def close(self):
        self.x.close()
        super().close()


class Picture:
    def __init__(self, window, width, height):
        self.width, self.height = width, height
        # Read through Xlib itself: python-xlib takes a second or more of a loaded machine
        # to parse a full-screen image.
        data = image_bgrx(window.display.get_display_name(), window.id, 0, 0, width, height)
        self.planes = (data[2::4], data[1::4], data[0::4])  # red, green, blue: one byte a pixel
        self.alpha = data[3::4]  # in a 32-bit window; unused in a 24-bit one

    def lit(self, x, y):
        i = y * self.width + x
        return max(plane[i] for plane in self.planes) > LIT

    def _black(self, start, end):
        return all(plane[start:end].count(0) == end - start for plane in self.planes)

    def stray_outside(self, box):
        """The first row with a pixel outside `box` that is not black, or None."""
        left, top, w, h = box
        for y in range(self.height):
            row = y * self.width
            if top <= y < top + h:
                clean = self._black(row, row + left) and self._black(row + left + w, row + self.width)
            else:
                clean = self._black(row, row + self.width)
            if not clean:
                return f"row {y}"
        return None

    def black_share_inside(self, box):
        left, top, w, h = box
        black = sum(self.planes[0][y * self.width + left:y * self.width + left + w].count(0)
                    for y in range(top, top + h))
        return black / (w * h)

    def lit_inside(self, box):
        left, top, w, h = box
        step = max(1, min(w, h) // 200)  # a sparse grid is plenty to see the comets
        return sum(self.lit(x, y) for y in range(top, top + h, step) for x in range(left, left + w, step))


class Request(typing.NamedTuple):
    """An end request: the saver's CPU time before it was sent, and the times (CLOCK_MONOTONIC
    ns) before and once it was sent. A test held up in between by a loaded machine would
    count the saver's frames of that moment against it: frames count from once it was sent."""
    cpu: float
    before_ns: int
    sent_ns: int


class SaverTest(unittest.TestCase):
    def setUp(self):
        self.server = Xvfb()
        self.addCleanup(self.server.close)
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.saver = None
        self.starts = 0

    def tearDown(self):
        if self.saver is not None and self.saver.poll() is None:
            self.saver.kill()
            self.saver.wait()
        self.close_pipes()

    def close_pipes(self):
        if self.saver is not None:
            self.saver.stdout.close()
            self.saver.stderr.close()

    def make_window(self, width, height, x=0, y=0, argb=False):
        """A mapped white window (so that a picture left undrawn is never mistaken for black
        bars); with `argb`, 32 bits deep, its top byte the alpha a compositor blends it by."""
        screen = self.server.x.screen()
        depth, visual, extra = screen.root_depth, X.CopyFromParent, {"background_pixel": screen.white_pixel}
        if argb:
            depth, visual = 32, argb_visual_id(self.server)
            extra = {"background_pixel": 0xFFFFFFFF, "border_pixel": 0,
                     "colormap": screen.root.create_colormap(visual, X.AllocNone)}
        window = screen.root.create_window(x, y, width, height, 0, depth, X.InputOutput, visual,
                                           event_mask=X.ButtonPressMask | X.StructureNotifyMask, **extra)
        window.map()
        self.server.x.sync()
        return window

    def start(self, *args, env=None, ignored_signals=()):
        """Starts the saver with the probe (harness/tick_shim.c) logging its frames."""
        self.close_pipes()
        self.starts += 1
        self.ticks = EventLog(os.path.join(self.scratch.name, f"ticks-{self.starts}"))
        env = dict(env or self.server.env, LD_PRELOAD=SHIM, LUMORA_TEST_TICK_LOG=self.ticks.path)
        self.saver = subprocess.Popen([SAVER, *args], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, preexec_fn=ignoring(ignored_signals))
        return self.saver

    def shows_letterbox(self, window, width, height, timeout=10.0):
        """Waits for comets inside the letterbox, then checks that everything outside it
        is black, on that and two later pictures."""
        box = letterbox(width, height)
        minimum = 20

        def drawn(picture):
            # Mostly black (the white window painted over) with comets on it, black outside.
            return (picture.black_share_inside(box) > 0.5 and picture.lit_inside(box) >= minimum
                    and picture.stray_outside(box) is None)
        wait_for(lambda: self.saver.poll() is None and drawn(Picture(window, width, height)),
                 f"comets inside the letterbox {box} of a {width} x {height} window, black outside", timeout)
        for _ in range(2):
            time.sleep(0.1)
            picture = Picture(window, width, height)
            self.assertIsNone(picture.stray_outside(box), f"a pixel outside the letterbox {box} is not black")
            self.assertGreaterEqual(picture.lit_inside(box), minimum)
        return box

    def follows_resize(self, window, width, height):
        """Resizes the window, waits until nothing lies outside the new letterbox any more,
        then checks the letterbox as shows_letterbox does."""
        window.configure(width=width, height=height)
        self.server.x.sync()
        box = letterbox(width, height)

        def fits():
            if self.saver.poll() is not None:
                raise AssertionError(f"the saver ended with status {self.saver.returncode}")
            return Picture(window, width, height).stray_outside(box) is None
        wait_for(fits, f"the picture to fit {width} x {height}", 5)
        self.shows_letterbox(window, width, height)

    def wait_until_watched(self, window):
        """Until the saver has selected the window's exposure events (the test selects none)."""
        wait_for(lambda: window.get_attributes().all_event_masks & X.ExposureMask, "the saver to watch the window")

    def end_request(self, send):
        """Sends an end request by calling `send`; returns it as a Request."""
        if self.saver.returncode is not None:
            self.fail(f"the saver had ended with status {self.saver.returncode} before it was asked to")
        cpu, before_ns = cpu_seconds(self.saver.pid), time.monotonic_ns()
        send()
        return Request(cpu, before_ns, time.monotonic_ns())

    def press(self, key):
        """A real key press and release (XTEST) of the key named `key`, to the window that has
        the focus, sent from this process: no tool to start on a loaded machine."""
        x = self.server.x
        code = x.keysym_to_keycode(XK.string_to_keysym(key))
        xtest.fake_input(x, X.KeyPress, code)
        xtest.fake_input(x, X.KeyRelease, code)
        x.sync()

    def assert_ends_cleanly(self, request):
        cpu_at_end = wait_cpu_seconds(self.saver, HANG_LIMIT_S)
        elapsed = (time.monotonic_ns() - request.before_ns) / 1e9
        if cpu_at_end is None:
            self.fail(f"the saver did not end within {HANG_LIMIT_S:.0f} s")
        stderr = self.saver.stderr.read()
        self.assertEqual(self.saver.returncode, 0, stderr)
        self.assertEqual(stderr, "")
        frames = sum(1 for t in self.ticks.refresh().times if t >= request.sent_ns)
        cpu = cpu_at_end - request.cpu
        print(f"\n  ended after {frames} frames, {cpu * 1000:.0f} ms of CPU, {elapsed * 1000:.0f} ms", end=" ")
        self.assertLessEqual(frames, END_FRAMES, "frames drawn after the end request")
        self.assertLess(cpu, END_CPU_S, "CPU time spent ending")

    def destroy(self, window):
        def send():
            window.destroy()
            self.server.x.sync()
        return self.end_request(send)


class ForeignWindowTest(SaverTest):
    SIZES = [(1280, 1024), (640, 1136), (200, 150)]  # 5:4, portrait, the settings preview

    def test_window_id_draws_the_letterboxed_scene_and_ends_when_the_window_goes(self):
        for width, height in self.SIZES:
            with self.subTest(size=f"{width}x{height}"):
                window = self.make_window(width, height)
                self.start("--window-id", hex(window.id))
                self.shows_letterbox(window, width, height)
                self.assert_ends_cleanly(self.destroy(window))

    def test_root_draws_into_xscreensaver_window_and_ends_on_sigterm(self):
        for width, height in self.SIZES:
            with self.subTest(size=f"{width}x{height}"):
                window = self.make_window(width, height)
                self.start("-root", env=dict(self.server.env, XSCREENSAVER_WINDOW=str(window.id)))
                self.shows_letterbox(window, width, height)
                self.assert_ends_cleanly(self.end_request(lambda: self.saver.send_signal(signal.SIGTERM)))
                window.destroy()

    def test_the_settings_dialogs_arguments_and_the_frame_rate_on_screen(self):
        # One green comet with trails of two can light no pixel white; the frame rate is
        # drawn in white from (4, 4), cells of 2 px at this size (the scene's own).
        def white_in_corner(picture):
            return sum(1 for y in range(0, 16) for x in range(0, 40)
                       if min(plane[y * picture.width + x] for plane in picture.planes) > 250)
        for fps, expect_rate in ((["--fps"], True), ([], False)):
            with self.subTest(fps=fps):
                window = self.make_window(800, 600)
                self.start("--root", "--comets", "1", "--speed", "2.50", "--trail", "2", *fps,
                           env=dict(self.server.env, XSCREENSAVER_WINDOW=str(window.id)))
                wait_for(lambda: self.ticks.count() >= 160, "two and a half seconds of frames", 30)
                time.sleep(0.2)
                white = white_in_corner(Picture(window, 800, 600))
                self.assertEqual(white > 0, expect_rate, f"{white} white pixels in the corner")
                # Ends cleanly with nothing on standard error: the rate is on screen only.
                self.assert_ends_cleanly(self.end_request(lambda: self.saver.send_signal(signal.SIGTERM)))
                window.destroy()

    def test_window_id_wins_over_root_as_in_the_settings_preview(self):
        window = self.make_window(200, 150)
        decoy = self.make_window(320, 240, x=400)
        self.start("--root", "--window-id", str(window.id),
                   env=dict(self.server.env, XSCREENSAVER_WINDOW=hex(decoy.id)))
        self.shows_letterbox(window, 200, 150)
        self.assertEqual(Picture(decoy, 320, 240).black_share_inside((0, 0, 320, 240)), 0)  # untouched white
        self.assert_ends_cleanly(self.destroy(window))

    def test_sigint_ends_it_cleanly(self):
        window = self.make_window(640, 480)
        self.start("--window-id", hex(window.id))
        self.shows_letterbox(window, 640, 480)
        self.assert_ends_cleanly(self.end_request(lambda: self.saver.send_signal(signal.SIGINT)))

    def test_signals_ignored_at_start_stay_ignored(self):
        # Started with SIGINT and SIGTERM ignored (a background job, a wrapper that set
        # them aside), it keeps drawing through both; a window that goes still ends it.
        window = self.make_window(320, 240)
        self.start("--window-id", hex(window.id), ignored_signals=(signal.SIGINT, signal.SIGTERM))
        self.shows_letterbox(window, 320, 240)
        for number in (signal.SIGINT, signal.SIGTERM):
            self.saver.send_signal(number)
        with self.assertRaises(subprocess.TimeoutExpired, msg="an ignored signal ended the saver"):
            self.saver.wait(1.0)
        self.shows_letterbox(window, 320, 240)
        self.assert_ends_cleanly(self.destroy(window))

    def test_the_picture_follows_a_resize(self):
        window = self.make_window(1280, 1024)
        self.start("--window-id", hex(window.id))
        self.shows_letterbox(window, 1280, 1024)
        for width, height in [(640, 1136), (200, 150), (1000, 400)]:
            self.follows_resize(window, width, height)
        self.assert_ends_cleanly(self.destroy(window))

    def test_a_32_bit_window_stays_opaque(self):
        # Under a compositor a 32-bit window is blended by its pixels' top byte: every
        # pixel the saver shows must have it opaque, whichever back-end draws.
        for renderer in ("software", "opengl"):
            with self.subTest(renderer=renderer):
                window = self.make_window(640, 480, argb=True)
                self.start("--window-id", hex(window.id), env=dict(self.server.env, SDL_RENDER_DRIVER=renderer))
                self.shows_letterbox(window, 640, 480)
                alpha = Picture(window, 640, 480).alpha
                self.assertEqual(alpha.count(0xFF), len(alpha), f"transparent pixels: {len(alpha) - alpha.count(0xFF)}")
                self.assert_ends_cleanly(self.destroy(window))

    def test_a_frame_that_cannot_be_made_after_a_resize_leaves_the_old_one_drawing(self):
        # The probe refuses the memory of the CPU back-end for the second shared image, the
        # one for the new size: the saver draws on in the old image, then tries again.
        window = self.make_window(640, 480)
        self.start("--window-id", hex(window.id), env=dict(self.server.env, LUMORA_TEST_FAIL_FRAME_AT="2"))
        self.shows_letterbox(window, 640, 480)
        self.follows_resize(window, 1000, 400)
        self.assert_ends_cleanly(self.destroy(window))

    def test_sdl_renderer_draws_the_same_letterbox_and_follows_a_resize(self):
        # Named, SDL's OpenGL renderer is kept even in software (Mesa under Xvfb): the
        # path graphics hardware takes.
        window = self.make_window(640, 1136)
        self.start("--window-id", hex(window.id), env=dict(self.server.env, SDL_RENDER_DRIVER="opengl"))
        self.shows_letterbox(window, 640, 1136)
        self.follows_resize(window, 1000, 400)
        self.assert_ends_cleanly(self.destroy(window))

    def test_destroyed_at_any_moment_it_ends_cleanly(self):
        rng = random.Random(os.environ.get("LUMORA_SAVER_SEED", "saver"))
        for run in range(8):
            with self.subTest(run=run):
                window = self.make_window(rng.choice([200, 640, 1280]), rng.choice([150, 480, 1024]))
                self.start("--window-id", str(window.id))
                self.wait_until_watched(window)
                time.sleep(rng.uniform(0.0, 0.3))  # often before the first frame
                self.assert_ends_cleanly(self.destroy(window))

    def test_memory_stays_flat_through_a_resize_storm(self):
        window = self.make_window(640, 480)
        self.start("--window-id", hex(window.id))
        self.shows_letterbox(window, 640, 480)
        rng = random.Random(7)

        def storm(count):
            for _ in range(count):
                window.configure(width=rng.randint(1, 1600), height=rng.randint(1, 1200))
                self.server.x.sync()
                time.sleep(0.02)
            window.configure(width=640, height=480)
            self.server.x.sync()
            # Measured once the saver draws at 640 x 480 again, however far behind the storm
            # a loaded machine left it: until then it may hold a frame of a larger size.
            self.shows_letterbox(window, 640, 480)

        storm(100)  # every size's allocations made once
        before = resident_kib(self.saver.pid)
        storm(300)
        after = resident_kib(self.saver.pid)
        self.assertLess(after - before, 4096, f"resident memory grew from {before} KiB to {after} KiB")
        self.assert_ends_cleanly(self.destroy(window))

    def test_a_request_refused_on_a_window_that_exists_is_one_line_and_status_1(self):
        # The probe has the saver's own connection ask for a GLX buffer swap of the window
        # at its 30th image put: the X server refuses it, and the window is still there.
        window = self.make_window(640, 480)
        self.start("--window-id", hex(window.id), env=dict(self.server.env, LUMORA_TEST_GLX_SWAP_AT="30"))
        try:
            status = self.saver.wait(HANG_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.fail("the saver drew on after the X server refused its request")
        stderr = self.saver.stderr.read()
        self.assertEqual(status, 1, stderr)
        self.assertEqual(stderr.count("\n"), 1, stderr)
        self.assertTrue(stderr.startswith("lumora-saver: cannot draw into the window: "), stderr)
        self.assertIn(hex(window.id), stderr)
        self.assertEqual(window.get_geometry().width, 640)  # it was never gone

    def test_a_window_too_large_for_a_frame_is_one_line_and_status_1(self):
        # X allows windows up to 32767 x 32767: a 4 GiB frame, never asked for.
        window = self.make_window(HUGE, HUGE)
        self.start("--window-id", hex(window.id))
        try:
            status = self.saver.wait(HANG_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.fail(f"the saver is drawing into a {HUGE} x {HUGE} window")
        stderr = self.saver.stderr.read()
        self.assertEqual(status, 1, stderr)
        self.assertEqual(stderr.count("\n"), 1, stderr)
        self.assertIn(f"{HUGE} x {HUGE}", stderr)

    def test_grown_too_large_for_a_frame_it_keeps_its_frame_and_follows_when_it_shrinks(self):
        window = self.make_window(640, 480)
        self.start("--window-id", hex(window.id))
        self.shows_letterbox(window, 640, 480)
        for size in [(HUGE, HUGE), (HUGE, 4)]:  # too many pixels, then a strip within the limit
            window.configure(width=size[0], height=size[1])
            self.server.x.sync()
            time.sleep(1.0)  # a few dozen frames at that size
            self.assertIsNone(self.saver.poll(), self.saver.stderr.read() if self.saver.poll() is not None else "")
            self.assertLess(virtual_kib(self.saver.pid), HUGE_FRAME_KIB,
                            f"the saver mapped a frame for a {size[0]} x {size[1]} window")
        self.follows_resize(window, 640, 480)
        self.assert_ends_cleanly(self.destroy(window))

    def test_a_window_that_does_not_exist_is_one_line_and_status_1(self):
        self.start("--window-id", "0x7ffffff0")
        status = self.saver.wait(10)
        stderr = self.saver.stderr.read()
        self.assertEqual(status, 1)
        self.assertEqual(stderr.count("\n"), 1, stderr)
        self.assertIn("0x7ffffff0", stderr)


class OwnWindowTest(SaverTest):
    def find_window(self):
        def search():
            if self.saver.poll() is not None:
                raise AssertionError(f"the saver ended early: {self.saver.stderr.read()}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=self.server.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            return int(found[0]) if found else None
        return self.server.x.create_resource_object("window", wait_for(search, "the Lumora window"))

    def test_window_is_resizable_and_escape_ends_it(self):
        self.start("--window")
        window = self.find_window()
        self.shows_letterbox(window, 800, 600)
        window.configure(width=500, height=700)
        self.server.x.sync()
        wait_for(lambda: Picture(window, 500, 700).stray_outside(letterbox(500, 700)) is None, "the picture to fit")
        self.shows_letterbox(window, 500, 700)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.server.x.sync()
        self.assert_ends_cleanly(self.end_request(lambda: self.press("Escape")))

    def test_space_pauses_until_black_and_a_close_request_ends_it(self):
        # SDL's messages to wake its wait for input (Space, once the picture is black) reach
        # the X server only once the window is gone: the probe holds them back, as a loaded
        # server may take them late, when they are answered with an X error.
        late = os.path.join(self.scratch.name, "late-wake-ups")
        self.start("--window", env=dict(self.server.env, LUMORA_TEST_LATE_WAKEUPS=late))
        window = self.find_window()
        box = self.shows_letterbox(window, 800, 600)

        def press_space():
            window.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.server.x.sync()
            self.press("space")
        press_space()  # the trails fade out within 51 frames
        wait_for(lambda: Picture(window, 800, 600).black_share_inside(box) == 1.0, "a black picture", 5)

        def still():  # frames stop once nothing is left to fade: it waits for input
            before = self.ticks.count()
            time.sleep(0.3)
            return self.ticks.count() == before
        wait_for(still, "the frames to stop")
        press_space()
        wait_for(lambda: Picture(window, 800, 600).lit_inside(box) >= 20, "the comets again", 5)

        x = self.server.x
        close = event.ClientMessage(window=window, client_type=x.intern_atom("WM_PROTOCOLS"),
                                    data=(32, [x.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        def send():
            window.send_event(close, event_mask=0)
            x.flush()
        self.assert_ends_cleanly(self.end_request(send))
        self.assertGreater(EventLog(late).count(), 0, "SDL sent no wake-up to hold back")

    def test_fullscreen_covers_the_screen(self):
        # Full screen is the window manager's business (the server's close ends it).
        self.server.start_openbox()
        self.start("-fullscreen")
        window = self.find_window()
        wait_for(lambda: window.get_geometry().width == SCREEN[0], "the window to cover the screen")
        self.shows_letterbox(window, *SCREEN)
        self.assert_ends_cleanly(self.end_request(lambda: self.saver.send_signal(signal.SIGTERM)))


def virtual_kib(pid):
    """The address space of a process, shared images it attached included."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1])
    raise AssertionError("no VmSize")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def main():
    global SAVER, SHIM
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("unittest_args", nargs="*")
    args = parser.parse_args()
    SAVER, SHIM = args.saver, args.shim
    if subprocess.run(["which", "Xvfb"], stdout=subprocess.DEVNULL).returncode != 0:
        print("SKIP: Xvfb is not installed")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + args.unittest_args)


if __name__ == "__main__":
    main()
