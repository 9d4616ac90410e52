"""The page in real browsers: headless chromium (over the DevTools protocol) and
firefox-esr in a window on a private Xvfb (over WebDriver BiDi) load build-web/site/ from
a server on 127.0.0.1, or lumora.html from disk, and the tests check that the page shows
the same pixels as lumora-render at its canvas's backing size in any viewport and pixel
ratio, fills the largest 4:3 area, keeps the program's pace, pauses and resumes on Space,
a click and a tap, starts still for a viewer who prefers reduced motion, stops while
hidden, picks its SIMD build where the browser runs it, goes full screen and back, can be
installed and runs offline once visited, and shows one line instead of a blank canvas
when it cannot run. Screenshots of the live page (a desktop window, a phone, a 4K screen)
are left in the output folder for a person to look at.

Usage: browser_test.py --page build-web --render build/lumora-render --out DIR
                       [--browsers chromium,firefox] [unittest arguments]"""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "harness"))
import agreement  # noqa: E402
import bidi  # noqa: E402
import devtools  # noqa: E402
import xserver  # noqa: E402

ARGS = None
ENGINES = {"chromium": devtools.Browser, "firefox": bidi.Browser}
SCENE_WIDTH, SCENE_HEIGHT = 800, 600
BODY_RATE = 62.5  # frame bodies a second: one per 16 ms tick
RATE_TOLERANCE = 1.0
# Ticks the browser may call back too late on a loaded machine go without a body; below
# this share the page is not keeping its pace (one tick in two would be a schedule fault).
MIN_BODY_SHARE = 0.8
RATE_SECONDS = 5.0
FADE_FRAMES = 51  # a trail point is drawn this many times, the last one transparent
LOST_CONTEXT_WAIT = 2.0  # seconds the page waits for a lost WebGL2 context (web/lost_context.h)
# The page's caps on its canvas's pixels, by who draws.
MAX_BACKING_PIXELS = {"cpu": 1024 * 768, "gpu": 3840 * 2880}
# Firefox's X screen (16:9, so that full screen leaves bars beside the canvas).
FIREFOX_SCREEN = (1920, 1080)

# The canvas's picture as the page gives it to a script: its backing size and a PNG.
CANVAS_PNG = """(() => {
  const canvas = document.getElementById('canvas');
  return [canvas.width, canvas.height, canvas.toDataURL('image/png')];
})()"""

# The line and the full-screen button hidden (true) or shown again (false), so that a
# screenshot of the canvas holds the canvas alone.
HIDE_OVERLAYS = """(() => {
  for (const id of ['line', 'fullscreen']) document.getElementById(id).style.visibility = %s ? 'hidden' : '';
  return true;
})()"""

# The canvas's place in CSS pixels, its backing size, and the viewport.
GEOMETRY = """(() => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  return {left: box.left, top: box.top, width: box.width, height: box.height,
          backingWidth: canvas.width, backingHeight: canvas.height, ratio: window.devicePixelRatio,
          viewportWidth: document.documentElement.clientWidth, viewportHeight: document.documentElement.clientHeight,
          scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth};
})()"""

STATUS = "Module.lumora ? Module.lumora : null"
LINE = "document.getElementById('line').textContent"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


class PageServer:
    """A folder served on 127.0.0.1 only, on a free port, from a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def png_size(data):
    """A PNG's width and height from its header."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("not a PNG")
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def png_rgb(png):
    """A PNG's pixels as tightly packed RGB bytes, and its size."""
    width, height = png_size(png)
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, check=True, capture_output=True,
                         timeout=120).stdout
    return width, height, rgb


def render(seed, frames, toggles, width, height, settings=""):
    """lumora-render's last frame at width x height as RGB bytes, and the scene positions of
    the trail points drawn in it; `settings` as the page's query gives them
    (name=value&...), keys lumora-render does not know left out."""
    with tempfile.TemporaryDirectory() as folder:
        png_path, trace, counts = (os.path.join(folder, name) for name in ("frame.png", "trace.csv", "counts.csv"))
        command = [ARGS.render, "--seed", str(seed), "--frames", str(frames), "--size", f"{width}x{height}",
                   "--png", png_path, "--trace", trace, "--counts", counts]
        if toggles:
            command += ["--toggle", toggles]
        for pair in settings.split("&") if settings else []:
            name, value = pair.split("=")
            if name in ("comets", "speed", "trail"):
                command += [f"--{name}", value]
        subprocess.run(command, check=True, timeout=300)
        with open(png_path, "rb") as f:
            rgb = png_rgb(f.read())[2]
        return rgb, agreement.drawn_points(trace, counts, frames)


def render_rgb(seed, frames, toggles, width, height, settings=""):
    """lumora-render's last frame at width x height as RGB bytes."""
    return render(seed, frames, toggles, width, height, settings)[0]


def first_difference(page_rgb, expected_rgb, width):
    """Where two RGB pictures first differ, and how many pixels do."""
    differing = [i for i in range(0, len(page_rgb), 3) if page_rgb[i:i + 3] != expected_rgb[i:i + 3]]
    first = differing[0] // 3
    return (f"{len(differing)} pixels differ, first at ({first % width}, {first // width}): "
            f"page {page_rgb[first * 3:first * 3 + 3].hex()}, lumora-render {expected_rgb[first * 3:first * 3 + 3].hex()}")


class Device:
    """What the browser emulates: the viewport in CSS pixels, its pixel ratio, touch."""

    def __init__(self, width=900, height=700, ratio=1.0, touch=False, reduced_motion=False):
        self.width, self.height, self.ratio = width, height, ratio
        self.touch, self.reduced_motion = touch, reduced_motion

    def start(self, engine):
        # Headless Firefox has no WebGL here: it runs in a window on the test's X server.
        where = {"display_env": firefox_display()} if engine == "firefox" else {}
        return ENGINES[engine](width=self.width, height=self.height, ratio=self.ratio, touch=self.touch,
                               reduced_motion=self.reduced_motion, **where)


DESKTOP = Device()
PHONE = Device(375, 812, 3.0, touch=True)
STILL = Device(reduced_motion=True)

# The browsers started so far, by engine and device, shared by the test classes and
# closed when the tests end: a browser takes seconds to start.
BROWSERS = {}
# Firefox's X server (Xvfb and openbox), started with the first Firefox.
X_SERVER = None


def firefox_display():
    global X_SERVER
    if X_SERVER is None:
        X_SERVER = xserver.XServer(window_manager=True, screen="{}x{}x24".format(*FIREFOX_SCREEN))
    return X_SERVER.env


def site_folder():
    """The folder a server serves: the build's site/."""
    return os.path.join(ARGS.page, "site")


def browser_for(engine, device):
    # One engine at a time: another engine's idle browsers would still take the machine's time.
    for key in [key for key in BROWSERS if key[0] != engine]:
        BROWSERS.pop(key).close()
    if (engine, device) not in BROWSERS:
        BROWSERS[engine, device] = device.start(engine)
    return BROWSERS[engine, device]


def close_browsers():
    global X_SERVER
    while BROWSERS:
        BROWSERS.popitem()[1].close()
    if X_SERVER is not None:
        X_SERVER.close()
        X_SERVER = None


class PageTest:
    """One server for the tests of a class, and a browser of its device; `engine` is set
    per browser."""
    engine = None
    device = DESKTOP

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(site_folder())
        try:
            cls.browser = browser_for(cls.engine, cls.device)
        except BaseException:
            cls.server.close()
            raise

    @classmethod
    def tearDownClass(cls):
        # Nothing left running for the next class's measurements.
        cls.browser.open("about:blank")
        cls.server.close()

    def open(self, query="", page="index.html"):
        self.browser.open(self.server.url + page + query)

    def status(self):
        return self.browser.evaluate(STATUS)

    def wait_for_bodies(self, count, timeout=60):
        return self.browser.wait_for(f"Module.lumora && Module.lumora.bodies >= {count} && {STATUS}",
                                     timeout=timeout)

    def wait_for_moving(self, moving, timeout=5):
        check = "" if moving else "!"
        return self.browser.wait_for(f"Module.lumora && {check}Module.lumora.moving && Module.lumora", timeout=timeout)

    def canvas_centre(self):
        box = self.browser.evaluate(GEOMETRY)
        return box["left"] + box["width"] / 2, box["top"] + box["height"] / 2

    def assert_error_line(self, expected):
        line = self.browser.wait_for("document.getElementById('line').classList.contains('error') && " + LINE,
                                     timeout=30)
        self.assertIn(expected, line)
        self.assertEqual(self.browser.evaluate("getComputedStyle(document.getElementById('canvas')).display"),
                         "none")

    def canvas_picture(self):
        """The canvas's picture as the page gives it to a script (toDataURL): width, height
        and RGB bytes."""
        width, height, url = self.browser.evaluate(CANVAS_PNG)
        png = base64.b64decode(url.split(",", 1)[1])
        picture = png_rgb(png)
        self.assertEqual(picture[:2], (width, height))
        return picture

    def shown_picture(self):
        """What the viewer sees of the canvas, the line and the button aside: a screenshot
        of its box at the screen's pixels (width, height, RGB bytes). Unlike the canvas's
        own picture, it needs no help from a canvas drawn by WebGL, which keeps nothing once
        the browser has shown it."""
        box = self.browser.evaluate(GEOMETRY)
        self.browser.evaluate(HIDE_OVERLAYS % "true")
        try:
            return png_rgb(self.browser.screenshot_png((box["left"], box["top"], box["width"], box["height"])))
        finally:
            self.browser.evaluate(HIDE_OVERLAYS % "false")

    def assert_canvas_is(self, expected_rgb):
        """Fails with the first differing pixel unless the canvas holds `expected_rgb`."""
        width, _, picture = self.canvas_picture()
        if len(picture) != len(expected_rgb):
            self.fail(f"the canvas holds {len(picture)} bytes, lumora-render {len(expected_rgb)}")
        if picture != expected_rgb:
            self.fail(first_difference(picture, expected_rgb, width))

    def lit_pixels(self):
        """Pixels of the canvas, as shown, that are not black."""
        rgb = self.shown_picture()[2]
        return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != b"\0\0\0")

    def assert_fills_largest_four_by_three(self, geometry, ratio, draw="cpu"):
        """The canvas on the largest 4:3 area of the viewport, centred, within a physical pixel,
        with a backing store of one pixel per physical pixel up to the cap of whoever
        draws."""
        g = geometry
        cap = MAX_BACKING_PIXELS[draw]
        pixel = 1.0 / ratio + 1e-3
        self.assertFalse(g["scrolls"], "the page scrolls")
        self.assertLessEqual(g["left"] + g["width"], g["viewportWidth"] + pixel)
        self.assertLessEqual(g["top"] + g["height"], g["viewportHeight"] + pixel)
        self.assertTrue(abs(g["width"] - g["viewportWidth"]) <= pixel or abs(g["height"] - g["viewportHeight"]) <= pixel,
                        f"the canvas touches no two opposite edges: {g}")
        self.assertAlmostEqual(g["width"] * 3, g["height"] * 4, delta=4 * pixel)
        self.assertAlmostEqual(g["left"] * 2 + g["width"], g["viewportWidth"], delta=2 * pixel)
        self.assertAlmostEqual(g["top"] * 2 + g["height"], g["viewportHeight"], delta=2 * pixel)
        physical = (round(g["width"] * ratio), round(g["height"] * ratio))
        if physical[0] * physical[1] <= cap:
            self.assertEqual((g["backingWidth"], g["backingHeight"]), physical)
        else:
            self.assertLessEqual(g["backingWidth"] * g["backingHeight"], cap)
            self.assertAlmostEqual(g["backingWidth"] * 3, g["backingHeight"] * 4, delta=8)

    def assert_fills_the_viewport_now(self, ratio):
        """The canvas fills the largest 4:3 area at the cap of whoever draws now."""
        self.assert_fills_largest_four_by_three(self.browser.evaluate(GEOMETRY), ratio, self.status()["draw"])


class SamePixelsTest(PageTest):
    """A page stopped on a frame, drawn both ways: on the processor (?draw=cpu) it holds
    lumora-render's bytes exactly; drawn by WebGL2 (the page's own choice in these
    browsers) within the tolerance the native GPU back-end is held to against the CPU
    back-end (agreement.py). Either way its picture stays readable (toDataURL)."""
    # seed, frames, toggles, viewport and ratio: the first frames, long runs, comets
    # stopped and started again, stopped at the end while the trails fade, a seed above
    # 2^31; the scene's own size, bars above and below or left and right, fractional and
    # high ratios, a phone at ratio 3 and a 4K screen at ratio 2 (past the processor's cap,
    # every physical pixel for the graphics card); the settings' defaults spelled out, and
    # other settings (with a key the page does not know, which it ignores), among them
    # four times the comets with longer trails, whose sprites pile up.
    CASES = [
        (1, 3, "", 800, 600, 1.0, ""),
        (6, 300, "100,160", 900, 700, 1.0, ""),
        (12345, 200, "", 640, 400, 1.5, ""),
        (5, 160, "", 700, 500, 1.25, ""),
        (7, 90, "30,31", 375, 812, 3.0, ""),
        (4000000000, 75, "60", 500, 400, 2.0, ""),
        (99, 120, "", 1920, 1080, 2.0, ""),
        (6, 300, "100,160", 800, 600, 1.0, "comets=6&speed=1&trail=51"),
        (9, 200, "150", 800, 600, 1.0, "comets=12&speed=1.5&trail=80&utm_source=x"),
        (21, 250, "200", 1920, 1080, 2.0, "comets=24&trail=100"),
    ]
    PATHS = (("cpu", "&draw=cpu"), ("gpu", ""))

    def test_canvas_matches_lumora_render_at_its_backing_size(self):
        rows = ["seed frames toggle viewport ratio settings | draw | backing | lit pixels | against lumora-render"]
        try:
            for seed, frames, toggles, width, height, ratio, settings in self.CASES:
                for draw, asked in self.PATHS:
                    with self.subTest(seed=seed, frames=frames, toggles=toggles, viewport=(width, height),
                                      ratio=ratio, settings=settings, draw=draw):
                        self.browser.set_viewport(width, height, ratio)
                        query = f"?seed={seed}&frames={frames}" + (f"&toggle={toggles}" if toggles else "") + \
                            (f"&{settings}" if settings else "") + asked
                        verdict, backing, lit = self.compare(query, (seed, frames, toggles, settings), ratio, draw)
                        rows.append(f"{seed} {frames} {toggles or '-'} {width}x{height} {ratio} {settings or '-'} | "
                                    f"{draw} | {backing[0]}x{backing[1]} | {lit} | {verdict}")
        finally:
            self.browser.set_viewport(DESKTOP.width, DESKTOP.height, DESKTOP.ratio)
            with open(os.path.join(ARGS.out, f"same-pixels-{self.engine}.txt"), "w") as f:
                f.write("\n".join(rows) + "\n")
            print("\n".join(rows))

    def compare(self, query, run, ratio, draw):
        """Opens `query`, waits for its last frame and holds its canvas against
        lumora-render's picture of `run` at the canvas's backing size."""
        seed, frames, toggles, settings = run
        self.open(query)
        status = self.browser.wait_for(f"Module.lumora && Module.lumora.finished && {STATUS}", timeout=300)
        self.assertEqual((status["bodies"], status["draw"]), (frames, draw))
        geometry = self.browser.evaluate(GEOMETRY)
        self.assertAlmostEqual(geometry["ratio"], ratio)
        self.assert_fills_largest_four_by_three(geometry, ratio, draw)
        width, height, picture = self.canvas_picture()
        expected, points = render(seed, frames, toggles, width, height, settings=settings)
        lit = sum(1 for i in range(0, len(expected), 3) if expected[i:i + 3] != b"\0\0\0")
        if draw == "cpu":
            if picture != expected:
                self.fail(first_difference(picture, expected, width))
            return "the same bytes", (width, height), lit
        difference = agreement.Difference(picture, expected, width, height, points)
        self.assertTrue(difference.within_tolerance(), str(difference))
        return str(difference), (width, height), lit


class LivePageTest(PageTest):
    def test_live_page_keeps_the_programs_pace(self):
        self.open()
        self.assertEqual(self.browser.evaluate("document.title"), "Lumora")
        self.assertEqual(self.browser.evaluate(LINE), "Click or press Space to pause")
        self.wait_for_bodies(60)
        # The keyboard goes to the canvas without a click, and shows no focus ring for it.
        self.assertEqual(self.browser.evaluate("document.activeElement && document.activeElement.id"), "canvas")
        self.assertFalse(self.browser.evaluate("document.getElementById('canvas').matches(':focus-visible')"))
        self.assertGreater(self.lit_pixels(), 1000, "no comets on the canvas")
        self.assert_fills_the_viewport_now(DESKTOP.ratio)
        self.browser.screenshot(os.path.join(ARGS.out, f"live-page-{self.engine}.png"))

        # The pace in real time, on the page's own clock: the schedule's ticks keep the
        # program's rate, and each tick has at most one body. A tick the browser called
        # back late is passed over (a loaded machine shows it as fewer bodies), never made
        # up in a burst; most ticks still get their body.
        sample = "[Module.lumora.bodies, Module.lumora.ticks, performance.now()]"
        bodies0, ticks0, ms0 = self.browser.evaluate(sample)
        time.sleep(RATE_SECONDS)
        bodies1, ticks1, ms1 = self.browser.evaluate(sample)
        seconds = (ms1 - ms0) / 1000.0
        bodies, ticks = bodies1 - bodies0, ticks1 - ticks0
        with open(os.path.join(ARGS.out, f"body-rate-{self.engine}.txt"), "w") as f:
            f.write(f"{bodies / seconds:.3f} frame bodies per second ({bodies} in {seconds:.3f} s), "
                    f"{ticks / seconds:.3f} ticks per second\n")
        print(f"{self.engine}: {bodies / seconds:.3f} bodies and {ticks / seconds:.3f} ticks per second")
        self.assertAlmostEqual(ticks / seconds, BODY_RATE, delta=RATE_TOLERANCE)
        self.assertLessEqual(bodies, ticks + 1, "more frame bodies than ticks: a burst")
        self.assertGreaterEqual(bodies, MIN_BODY_SHARE * ticks, "most ticks went without a body")

    def test_space_and_a_click_pause_and_resume(self):
        self.open()
        self.wait_for_bodies(60)
        self.assertGreater(self.lit_pixels(), 1000, "no comets on the canvas")
        x, y = self.canvas_centre()
        for what, press in (("Space", lambda: self.browser.press_key("Space")),
                            ("a click", lambda: self.browser.click(x, y))):
            with self.subTest(what=what):
                # It stops the comets, once; their trails fade to black while frame bodies go on.
                press()
                paused = self.wait_for_moving(False)
                self.wait_for_bodies(paused["bodies"] + FADE_FRAMES + 2)
                self.assertFalse(self.status()["moving"], f"{what} toggled twice")
                self.assertEqual(self.lit_pixels(), 0, "trails left on the canvas while paused")
                self.assertEqual(self.browser.evaluate(LINE), "Click or press Space to go on")
                # Again: they go on from where they stopped.
                press()
                resumed = self.wait_for_moving(True)
                self.wait_for_bodies(resumed["bodies"] + 10)
                self.assertTrue(self.status()["moving"], f"{what} toggled twice")
                self.assertGreater(self.lit_pixels(), 0, f"no comets after {what} again")

    def test_focus_ring_shows_for_the_keyboard_only(self):
        self.open()
        self.wait_for_bodies(5)
        focused = "document.activeElement.id === 'canvas' && document.activeElement.matches(':focus')"
        ring = "document.activeElement.matches(':focus-visible')"
        # Reached from the keyboard, from the page's next control back (Tab onwards would
        # pass through the browser's own toolbar in a window): the ring shows.
        self.browser.evaluate("document.getElementById('fullscreen').focus()")
        self.browser.press_key("ShiftTab")
        self.assertTrue(self.browser.evaluate(focused), "Shift+Tab did not reach the canvas")
        self.assertTrue(self.browser.evaluate(ring), "no focus ring after Tab")
        # Reached with a click: focused, no ring.
        self.browser.evaluate("document.activeElement.blur()")
        self.browser.click(*self.canvas_centre())
        self.browser.wait_for(focused, timeout=5)
        self.assertFalse(self.browser.evaluate(ring), "a focus ring after a click")

    def test_canvas_follows_the_viewport_and_its_pixel_ratio(self):
        self.open("?seed=6")
        self.wait_for_bodies(10)
        try:
            # A resized window, a zoom or a move to a denser screen, a narrow window.
            for width, height, ratio in ((1100, 500, 1.0), (1100, 500, 2.0), (600, 900, 1.25)):
                with self.subTest(viewport=(width, height), ratio=ratio):
                    self.browser.set_viewport(width, height, ratio)
                    css_width = min(width, height * 4 / 3)
                    self.browser.wait_for(
                        f"devicePixelRatio === {ratio} && Math.abs(document.getElementById('canvas')"
                        f".getBoundingClientRect().width - {css_width}) <= 1", timeout=10)
                    bodies = self.status()["bodies"]
                    self.wait_for_bodies(bodies + 3)
                    self.assert_fills_the_viewport_now(ratio)
                    self.assertGreater(self.lit_pixels(), 1000, "no comets after the change")
        finally:
            self.browser.set_viewport(DESKTOP.width, DESKTOP.height, DESKTOP.ratio)

    def test_fps_draws_the_rate_in_the_corner_only(self):
        # Paused and faded, only the frame rate is left: lit pixels in the top left corner
        # (four characters of 4 x 5 cells of 2 px from (4, 4)) and nowhere else. Without
        # fps the same canvas is black (test_space_pauses_and_resumes).
        self.open("?fps=1")
        self.wait_for_bodies(160)  # the first reading after two seconds
        self.browser.press_key("Space")
        paused = self.wait_for_moving(False)
        self.wait_for_bodies(paused["bodies"] + FADE_FRAMES + 2)
        width, _, rgb = self.shown_picture()
        scale = width / SCENE_WIDTH  # the scene fills the canvas's width
        inside = outside = 0
        for i in range(0, len(rgb), 3):
            if rgb[i:i + 3] == b"\0\0\0":
                continue
            x, y = (i // 3) % width, (i // 3) // width
            if x < 36 * scale + 1 and y < 14 * scale + 1:
                inside += 1
            else:
                outside += 1
        self.assertGreater(inside, 0, "no frame rate on the canvas")
        self.assertEqual(outside, 0, "lit pixels outside the frame rate's corner")

    def test_hidden_page_runs_no_frame_bodies(self):
        self.open("?seed=6")
        self.wait_for_bodies(10)
        with self.browser.other_tab_in_front():
            # Another tab in front: this page is hidden and its frame bodies stop.
            self.browser.wait_for("document.visibilityState === 'hidden'", timeout=10)
            hidden = self.status()["bodies"]
            time.sleep(1.0)
            self.assertEqual(self.status()["bodies"], hidden, "frame bodies while the page was hidden")
        # In front again: they go on.
        self.browser.wait_for("document.visibilityState === 'visible'", timeout=10)
        self.wait_for_bodies(hidden + 10)


class PhoneTest(PageTest):
    device = PHONE

    def test_a_tap_pauses_and_resumes_once(self):
        self.open()
        self.wait_for_bodies(60)
        self.assertEqual(self.browser.evaluate(LINE), "Tap or press Space to pause")
        self.assert_fills_the_viewport_now(PHONE.ratio)
        self.assertGreater(self.lit_pixels(), 1000, "no comets on the canvas")
        x, y = self.canvas_centre()
        # The browser reports a tap as pointer, touch and mouse events: it toggles once.
        self.browser.tap(x, y)
        paused = self.wait_for_moving(False)
        self.wait_for_bodies(paused["bodies"] + 10)
        self.assertFalse(self.status()["moving"], "a tap toggled twice")
        self.assertEqual(self.browser.evaluate(LINE), "Tap or press Space to go on")
        self.browser.tap(x, y)
        resumed = self.wait_for_moving(True)
        self.wait_for_bodies(resumed["bodies"] + 10)
        self.assertTrue(self.status()["moving"], "a tap toggled twice")


class ReducedMotionTest(PageTest):
    device = STILL

    def test_comets_wait_until_asked(self):
        self.open()
        self.wait_for_bodies(30)
        self.assertFalse(self.status()["moving"])
        self.assertEqual(self.lit_pixels(), 0, "comets moved before they were asked to")
        self.assertEqual(self.browser.evaluate(LINE),
                         "Still, as this device asks for reduced motion. Click or press Space to start")
        self.browser.press_key("Space")
        started = self.wait_for_moving(True)
        self.wait_for_bodies(started["bodies"] + 30)
        self.assertGreater(self.lit_pixels(), 1000, "no comets once asked")
        self.assertEqual(self.browser.evaluate(LINE), "Click or press Space to pause")


class BuildChoiceTest(PageTest):
    """The SIMD build where the browser runs it, the portable one elsewhere: both draw
    the same frame on the processor."""
    LOADED_WASM = ("performance.getEntriesByType('resource').map(e => e.name.split('/').pop())"
                   ".filter(n => n.endsWith('.wasm'))")
    CASE = (6, 120, "80")

    def test_simd_where_the_browser_runs_it_and_portable_elsewhere(self):
        seed, frames, toggles = self.CASE
        expected = render_rgb(seed, frames, toggles, 900, 675)
        query = f"?seed={seed}&frames={frames}&toggle={toggles}&draw=cpu"
        self.open(query)
        self.browser.wait_for("Module.lumora && Module.lumora.finished", timeout=120)
        self.assertEqual(self.browser.evaluate(self.LOADED_WASM), ["lumora-simd.wasm"])
        self.assert_canvas_is(expected)
        # A browser without SIMD: the feature test's module does not validate.
        with self.browser.before_each_document(
                "const validate = WebAssembly.validate;"
                "WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);"):
            self.open(query)
        self.browser.wait_for("Module.lumora && Module.lumora.finished", timeout=120)
        self.assertEqual(self.browser.evaluate(self.LOADED_WASM), ["lumora.wasm"])
        self.assert_canvas_is(expected)


# A browser that offers no WebGL2: its canvases give no such context.
NO_WEBGL2 = ("const getContext = HTMLCanvasElement.prototype.getContext;"
             "HTMLCanvasElement.prototype.getContext = function (kind, options) {"
             "  return kind === 'webgl2' ? null : getContext.call(this, kind, options); };")
# The canvas's WebGL2 context taken away, as a browser does when the graphics card resets,
# and given back (WEBGL_lose_context, kept on the page for the second call).
LOSE_CONTEXT = ("(window.lumoraTestLoss = document.getElementById('canvas').getContext('webgl2')"
                ".getExtension('WEBGL_lose_context'), lumoraTestLoss.loseContext(), true)")
RESTORE_CONTEXT = "(lumoraTestLoss.restoreContext(), true)"


class DrawChoiceTest(PageTest):
    """Who draws: WebGL2 where the browser offers it, the processor where it does not or
    where the address asks for it; ?draw=gpu where there is no WebGL2 says so."""

    def test_webgl2_where_offered_and_the_processor_otherwise(self):
        cases = [("", None, "gpu"), ("&draw=cpu", None, "cpu"), ("&draw=gpu", None, "gpu"),
                 ("", NO_WEBGL2, "cpu"), ("&draw=cpu", NO_WEBGL2, "cpu")]
        seed, frames, toggles = 6, 120, "80"
        for asked, script, draw in cases:
            with self.subTest(asked=asked, without_webgl2=script is not None):
                query = f"?seed={seed}&frames={frames}&toggle={toggles}{asked}"
                if script:
                    with self.browser.before_each_document(script):
                        self.open(query)
                else:
                    self.open(query)
                status = self.browser.wait_for(f"Module.lumora && Module.lumora.finished && {STATUS}", timeout=120)
                self.assertEqual(status["draw"], draw)
                if draw == "cpu":
                    width, height, _ = self.canvas_picture()
                    self.assert_canvas_is(render_rgb(seed, frames, toggles, width, height))
                self.assertGreater(self.lit_pixels(), 1000, "no comets on the canvas")

    def test_webgl2_asked_for_where_there_is_none_says_so(self):
        with self.browser.before_each_document(NO_WEBGL2):
            self.open("?draw=gpu")
        self.assert_error_line("Lumora: draw=gpu: the browser offers no WebGL2 context")


class ContextLossTest(PageTest):
    """A lost WebGL2 context stops nothing: the animation goes on, drawing comes back with
    the context, and a context that does not come back hands over to the processor."""

    def lose_context(self):
        self.assertTrue(self.browser.evaluate(LOSE_CONTEXT))
        self.browser.wait_for("document.getElementById('canvas').getContext('webgl2').isContextLost()", timeout=5)
        return self.status()

    def test_drawing_resumes_when_the_context_comes_back(self):
        self.open("?seed=6")
        self.assertEqual(self.wait_for_bodies(60)["draw"], "gpu")
        lost = self.lose_context()
        # The comets go on meanwhile, drawn nowhere.
        status = self.wait_for_bodies(lost["bodies"] + 30)
        self.assertTrue(status["moving"])
        self.assertEqual(status["draw"], "gpu")
        self.assertEqual(self.lit_pixels(), 0, "a lost context showed comets")
        self.assertTrue(self.browser.evaluate(RESTORE_CONTEXT))
        self.browser.wait_for("!document.getElementById('canvas').getContext('webgl2').isContextLost()", timeout=5)
        self.wait_for_bodies(self.status()["bodies"] + 10)
        self.assertEqual(self.status()["draw"], "gpu")
        self.assertGreater(self.lit_pixels(), 1000, "no comets once the context came back")

    def test_a_context_that_does_not_come_back_hands_over_to_the_processor(self):
        self.open("?seed=6")
        self.assertEqual(self.wait_for_bodies(60)["draw"], "gpu")
        self.lose_context()
        status = self.browser.wait_for(f"Module.lumora.draw === 'cpu' && {STATUS}", timeout=15)
        self.assertTrue(status["moving"])
        self.wait_for_bodies(status["bodies"] + 10)
        self.assertGreater(self.lit_pixels(), 1000, "no comets on the processor")
        self.assert_fills_the_viewport_now(DESKTOP.ratio)
        # The new canvas is the page's in every way: it has the keyboard, and a click on it
        # pauses the comets.
        self.assertEqual(self.browser.evaluate("document.activeElement.id"), "canvas")
        self.browser.click(*self.canvas_centre())
        self.wait_for_moving(False)

    def test_asked_for_webgl2_the_page_waits_for_it(self):
        self.open("?seed=6&draw=gpu")
        self.wait_for_bodies(30)
        lost = self.lose_context()
        time.sleep(2 * LOST_CONTEXT_WAIT)
        status = self.status()
        self.assertEqual(status["draw"], "gpu")
        self.assertGreater(status["bodies"], lost["bodies"] + 30, "the comets stopped with the context")


class PageErrorTest(PageTest):
    # A page address the animation cannot follow: one line, no canvas.
    CASES = [
        ("?frames=0", "frames: '0' is not a whole number from 1 to 2147483647"),
        ("?seed=-1&frames=5", "seed: '-1' is not a whole number from 0 to 4294967295"),
        ("?toggle=5", "toggle: needs frames"),
        ("?frames=9&toggle=4,4", "toggle: '4,4' is not increasing"),
        ("?comets=61", "comets: '61' is not a whole number from 1 to 60"),
        ("?speed=fast&frames=5", "speed: 'fast' is not a number from 0.25 to 4"),
        ("?trail=9&trail=9", "trail: given more than once"),
        ("?seed=1&seed=2", "seed: given more than once"),
        ("?frames=3&frames=4", "frames: given more than once"),
        ("?frames=9&toggle=2&toggle=4", "toggle: given more than once"),
    ]

    def test_bad_query_shows_one_line(self):
        for query, expected in self.CASES:
            with self.subTest(query=query):
                self.open(query)
                self.assert_error_line(expected)

    def test_without_webassembly_shows_one_line(self):
        # A browser without WebAssembly: the page's scripts find no such object.
        with self.browser.before_each_document("delete globalThis.WebAssembly;"):
            self.open()
        self.assert_error_line("Lumora needs WebAssembly, which this browser does not offer.")


class AddressNoteTest(PageTest):
    """Names of the address the page does not know (a misspelt setting, others' tracking
    tags) leave the animation running and are named in the status line; the canvas's
    label counts the comets the address asks for."""

    def test_unknown_names_are_named_while_the_comets_run(self):
        self.open("?comet=12&utm_source=mail")
        self.wait_for_bodies(10)
        self.assertEqual(self.browser.evaluate(LINE),
                         "Left alone in the address: comet, utm_source. Click or press Space to pause")
        self.assertEqual(self.browser.evaluate("document.getElementById('canvas').getAttribute('aria-label')"),
                         "Lumora: six glowing comets")
        self.browser.press_key("Space")
        self.wait_for_moving(False)
        self.assertEqual(self.browser.evaluate(LINE),
                         "Left alone in the address: comet, utm_source. Click or press Space to go on")

    def test_the_label_follows_the_settings(self):
        for query, label in (("?comets=12", "Lumora: twelve glowing comets"), ("?comets=1", "Lumora: one glowing comet"),
                             ("?comets=60&trail=9", "Lumora: 60 glowing comets")):
            with self.subTest(query=query):
                self.open(query)
                self.wait_for_bodies(2)
                self.assertEqual(self.browser.evaluate(LINE), "Click or press Space to pause")
                self.assertEqual(
                    self.browser.evaluate("document.getElementById('canvas').getAttribute('aria-label')"), label)


class MissingFilesTest(PageTest):
    """A page served without all of its files: one line, never a blank canvas."""
    # Files of build-web/ served, and the line the page shows.
    CASES = [
        (("index.html",), "Lumora could not load lumora-simd.js."),
        (("index.html", "lumora-simd.js"), "Lumora stopped:"),
    ]

    def test_missing_files_show_one_line(self):
        for files, expected in self.CASES:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as folder:
                for name in files:
                    shutil.copy(os.path.join(site_folder(), name), folder)
                server = PageServer(folder)
                try:
                    self.browser.open(server.url + "index.html")
                    self.assert_error_line(expected)
                finally:
                    server.close()


class FromDiskTest(PageTest):
    """The page opened from disk: lumora.html runs by itself; the site's index.html,
    whose WebAssembly browsers do not load from disk, says so."""

    def file_url(self, path, query=""):
        return "file://" + os.path.abspath(path) + query

    def test_single_file_page_runs_from_disk(self):
        seed, frames, toggles = 12, 150, "40,70"
        self.browser.open(self.file_url(os.path.join(ARGS.page, "lumora.html"),
                                        f"?seed={seed}&frames={frames}&toggle={toggles}&draw=cpu"))
        self.browser.wait_for("Module.lumora && Module.lumora.finished", timeout=120)
        geometry = self.browser.evaluate(GEOMETRY)
        self.assert_canvas_is(render_rgb(seed, frames, toggles, geometry["backingWidth"], geometry["backingHeight"]))
        # Live, drawn as the browser best offers.
        self.browser.open(self.file_url(os.path.join(ARGS.page, "lumora.html")))
        self.assertEqual(self.wait_for_bodies(60)["draw"], "gpu")
        self.assertGreater(self.lit_pixels(), 1000, "no comets on the canvas")

    def test_served_page_opened_from_disk_runs_or_says_why_not(self):
        # Chromium loads no WebAssembly from disk; Firefox loads it from the page's own folder.
        self.browser.open(self.file_url(os.path.join(site_folder(), "index.html")))
        outcome = self.browser.wait_for("(Module.lumora && Module.lumora.bodies >= 30 && 'runs') || "
                                        "(document.getElementById('line').classList.contains('error') && " + LINE + ")",
                                        timeout=60)
        if outcome != "runs":
            self.assertEqual(outcome, "Opened from disk, this page cannot load its WebAssembly: open lumora.html "
                                      "instead, or serve this folder.")
            self.assertEqual(self.browser.evaluate("getComputedStyle(document.getElementById('canvas')).display"),
                             "none")
        print(f"{self.engine}: index.html opened from disk: {outcome}")


def fetch(url):
    """Status and body of a GET, errors included."""
    try:
        with urllib.request.urlopen(url, timeout=30) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as error:
        return error.code, b""


class SiteTest(PageTest):
    """The site folder as served: the page's files, its manifest and icons, its service
    worker, and nothing of the build around them."""
    # What a new visitor's browser asks for, and what an address guessed from the build
    # folder would find.
    SERVED = ["", "index.html", "lumora.js", "lumora.wasm", "lumora-simd.js", "lumora-simd.wasm",
              "lumora.webmanifest", "service-worker.js", "icon-32.png"]
    NOT_SERVED = ["CMakeCache.txt", "build.ninja", "lumora.html", "lumora-inline.js", "simd/lumora-simd.js",
                  "icons/icon-32.png", "favicon.ico"]

    def test_serves_the_pages_files_and_nothing_of_the_build(self):
        for name in self.SERVED:
            with self.subTest(name=name):
                self.assertEqual(fetch(self.server.url + name)[0], 200)
        for name in self.NOT_SERVED:
            with self.subTest(name=name):
                self.assertEqual(fetch(self.server.url + name)[0], 404)
        # The worker keeps every file of the folder: a file it left out would be missing
        # offline, one it named and the folder lacks would stop its install.
        _, worker = fetch(self.server.url + "service-worker.js")
        kept = json.loads(re.search(rb"const FILES = (\[.*?\]);", worker).group(1))
        self.assertEqual(sorted(kept + ["service-worker.js"]), sorted(os.listdir(site_folder())))

    def test_manifest_and_icons_make_it_installable(self):
        self.open()
        self.wait_for_bodies(5)
        manifest_url = self.browser.evaluate("document.querySelector('link[rel=manifest]').href")
        status, body = fetch(manifest_url)
        self.assertEqual(status, 200)
        manifest = json.loads(body)
        self.assertEqual((manifest["name"], manifest["display"], manifest["theme_color"],
                          manifest["background_color"]), ("Lumora", "fullscreen", "#000000", "#000000"))
        # Each icon is there, at the size the manifest says: home screens want 192 and 512.
        sizes = set()
        for icon in manifest["icons"]:
            status, png = fetch(urllib.parse.urljoin(manifest_url, icon["src"]))
            self.assertEqual(status, 200, icon["src"])
            self.assertEqual("{}x{}".format(*png_size(png)), icon["sizes"], icon["src"])
            sizes.add(icon["sizes"])
        self.assertLessEqual({"192x192", "512x512"}, sizes)
        # The favicon the tab shows.
        for href, size in self.browser.evaluate(
                "Array.from(document.querySelectorAll('link[rel=icon]'), l => [l.href, l.sizes.value])"):
            status, png = fetch(href)
            self.assertEqual((status, "{}x{}".format(*png_size(png))), (200, size), href)
        if self.engine == "chromium":
            # The browser's own verdict: it would offer to install the page.
            self.assertEqual(self.browser.call("Page.getAppManifest").get("errors"), [])
            self.assertEqual(self.browser.call("Page.getInstallabilityErrors")["installabilityErrors"], [])

    def test_runs_offline_after_the_first_visit(self):
        server = PageServer(site_folder())
        try:
            self.browser.open(server.url + "index.html")
            self.wait_for_bodies(5)
            # Its worker active: installed, with every file kept.
            self.assertIn(self.browser.evaluate("navigator.serviceWorker.ready.then(r => r.active.state)",
                                                await_promise=True), ("activating", "activated"))
        finally:
            server.close()
        # The server is gone: the page, its script and its WebAssembly come from the kept copy.
        for query in ("?seed=3", "?seed=5&frames=20"):
            with self.subTest(query=query):
                self.browser.open(server.url + query)
                status = self.wait_for_bodies(20, timeout=30)
                self.assertFalse(self.browser.evaluate("document.getElementById('line').classList.contains('error')"))
                self.assertGreater(status["bodies"], 0)
        self.assertGreater(self.lit_pixels(), 1000, "no comets offline")


class FullScreenTest(PageTest):
    """Full screen from the corner's button (by pointer and by keyboard) and the F key;
    Escape leaves it as the browser does and ends nothing."""
    FULL = "document.fullscreenElement !== null"
    LABEL = "document.getElementById('fullscreen').getAttribute('aria-label')"

    def enter_and_leave(self, enter, leave):
        bodies = self.status()["bodies"]
        enter()
        # The button follows once the browser has said so (fullscreenchange).
        self.browser.wait_for(f"{self.FULL} && {self.LABEL} === 'Leave full screen'", timeout=10)
        geometry = self.wait_for_layout()
        if self.engine == "firefox":
            # A real window: full screen is the X screen's whole size.
            self.assertEqual((geometry["viewportWidth"], geometry["viewportHeight"]), FIREFOX_SCREEN)
        self.assert_fills_largest_four_by_three(geometry, geometry["ratio"], self.status()["draw"])
        leave()
        self.browser.wait_for(f"!({self.FULL}) && {self.LABEL} === 'Full screen'", timeout=10)
        status = self.wait_for_bodies(bodies + 10)
        self.assertTrue(status["moving"], "full screen paused the comets")
        self.assertFalse(self.browser.evaluate("document.getElementById('line').classList.contains('error')"))
        self.assert_fills_largest_four_by_three(self.wait_for_layout(), DESKTOP.ratio, self.status()["draw"])

    def wait_for_layout(self):
        """The canvas's geometry once the program has placed it for the viewport now."""
        bodies = self.status()["bodies"]
        self.wait_for_bodies(bodies + 3)
        return self.browser.evaluate(GEOMETRY)

    def test_f_the_button_and_escape(self):
        self.open("?seed=6")
        self.wait_for_bodies(10)
        self.assertEqual(self.browser.evaluate(self.LABEL), "Full screen")

        def press_button():  # where it is now: full screen moves the corner
            box = self.browser.evaluate("document.getElementById('fullscreen').getBoundingClientRect().toJSON()")
            self.browser.click(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)
        for how, enter, leave in (
                ("F", lambda: self.browser.press_key("KeyF"), lambda: self.browser.press_key("KeyF")),
                ("F, then Escape", lambda: self.browser.press_key("KeyF"), lambda: self.browser.press_key("Escape")),
                ("the button", press_button, press_button)):
            with self.subTest(how=how):
                self.enter_and_leave(enter, leave)
        # A click on the button leaves Space to the comets.
        self.assertEqual(self.browser.evaluate("document.activeElement.id"), "canvas")

    def test_the_button_is_reached_and_pressed_from_the_keyboard(self):
        self.open("?seed=6")
        self.wait_for_bodies(10)
        self.browser.evaluate("document.getElementById('canvas').focus()")
        self.browser.press_key("Tab")
        self.assertEqual(self.browser.evaluate("document.activeElement.id"), "fullscreen")
        self.assertTrue(self.browser.evaluate("document.activeElement.matches(':focus-visible')"))
        moving = self.status()["moving"]
        # Space and Enter press the focused button; Space does not pause the comets then.
        self.enter_and_leave(lambda: self.browser.press_key("Enter"), lambda: self.browser.press_key("Space"))
        self.assertEqual(self.status()["moving"], moving)


class ScreenshotTest(PageTest):
    """Pictures for a person: the live page on a phone (ratio 3) and on a 4K screen (ratio
    2), drawn by the processor (past its cap on both) and by WebGL2 (every physical pixel)."""
    SCREENS = (("phone", 375, 812, 3.0), ("4k", 1920, 1080, 2.0))

    def test_a_phone_and_a_four_k_screen_both_ways(self):
        try:
            for name, width, height, ratio in self.SCREENS:
                for draw in ("cpu", "gpu"):
                    with self.subTest(screen=name, draw=draw):
                        self.browser.set_viewport(width, height, ratio)
                        self.open(f"?seed=6&draw={draw}")
                        self.assertEqual(self.wait_for_bodies(120)["draw"], draw)
                        self.assert_fills_the_viewport_now(ratio)
                        self.browser.screenshot(os.path.join(ARGS.out, f"{name}-{self.engine}-{draw}.png"))
        finally:
            self.browser.set_viewport(DESKTOP.width, DESKTOP.height, DESKTOP.ratio)


TESTS = [SamePixelsTest, LivePageTest, PhoneTest, ReducedMotionTest, BuildChoiceTest, DrawChoiceTest,
         ContextLossTest, PageErrorTest, AddressNoteTest,
         MissingFilesTest, FromDiskTest, SiteTest, FullScreenTest, ScreenshotTest]

# Each test class once per engine, named for it (LivePageTest_firefox).
for _engine in ENGINES:
    for _test in TESTS:
        _name = f"{_test.__name__}_{_engine}"
        globals()[_name] = type(_name, (_test, unittest.TestCase), {"engine": _engine})


def load_tests(loader, standard_tests, pattern):
    """Every test once per browser engine asked for (tests named on the command line run
    as named)."""
    suite = unittest.TestSuite()
    for engine in ARGS.browsers:
        for test in TESTS:
            suite.addTests(loader.loadTestsFromTestCase(globals()[f"{test.__name__}_{engine}"]))
    return suite


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder build-web.sh made")
    parser.add_argument("--render", required=True, help="the native lumora-render")
    parser.add_argument("--out", required=True, help="where the screenshots and tables go")
    parser.add_argument("--browsers", default="chromium,firefox", help="engines to test in, comma-separated")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    ARGS.browsers = [b for b in ARGS.browsers.split(",") if b]
    unknown = [b for b in ARGS.browsers if b not in ENGINES]
    if unknown:
        parser.error(f"unknown browser {unknown[0]!r} (chromium or firefox)")
    os.makedirs(ARGS.out, exist_ok=True)
    try:
        program = unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args, exit=False)
    finally:
        close_browsers()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
