"""The page in a real browser: headless chromium loads build-web/ from a server on
127.0.0.1 and the tests check, over the DevTools protocol, that it shows the same
pixels as lumora-render, keeps the program's pace, pauses and resumes on Space, and
shows one line instead of a blank canvas when it cannot run. A screenshot of the live
page is left in the output folder for a person to look at.

Usage: browser_test.py --page build-web --render build/lumora-render --out DIR"""
import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import png  # noqa: E402

ARGS = None
WIDTH, HEIGHT = 800, 600
BODY_RATE = 62.5  # frame bodies a second: one per 16 ms tick
RATE_TOLERANCE = 1.0
RATE_SECONDS = 5.0
FADE_FRAMES = 51  # a trail point is drawn this many times, the last one transparent

# The page's canvas as tightly packed RGB bytes, base64-encoded.
CANVAS_RGB = """(() => {
  const canvas = document.getElementById('canvas');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [canvas.width, canvas.height, btoa(text)];
})()"""

# Pixels of the canvas that are not black.
LIT_PIXELS = """(() => {
  const canvas = document.getElementById('canvas');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let lit = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) ++lit;
  return lit;
})()"""

STATUS = "Module.lumora ? Module.lumora : null"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class PageServer:
    """build-web/ served on 127.0.0.1 only, on a free port, from a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class PageTest(unittest.TestCase):
    """One server and one browser for the tests of a class."""
    browser_flags = ()

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(ARGS.page)
        try:
            cls.browser = Browser(cls.browser_flags)
        except BaseException:
            cls.server.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open(self, query=""):
        self.browser.open(self.server.url + "index.html" + query)

    def page_line(self):
        return self.browser.evaluate("document.getElementById('line').textContent")

    def assert_error_line(self, expected):
        line = self.browser.wait_for("document.getElementById('line').classList.contains('error') && "
                                     "document.getElementById('line').textContent", timeout=30)
        self.assertIn(expected, line)
        self.assertEqual(self.browser.evaluate("getComputedStyle(document.getElementById('canvas')).display"),
                         "none")


class SamePixelsTest(PageTest):
    # seed, frames, toggles, settings: the first frames, long runs, comets stopped and
    # started again, stopped at the end while the trails fade, a seed above 2^31; the
    # defaults spelled out, and other settings (with a key the page does not know).
    CASES = [
        (1, 3, "", ""),
        (6, 300, "100,160", ""),
        (12345, 200, "", ""),
        (7, 90, "30,31", ""),
        (4000000000, 75, "60", ""),
        (6, 300, "100,160", "comets=6&speed=1&trail=51"),
        (9, 200, "150", "comets=12&speed=1.5&trail=80&utm_source=x"),
    ]

    def test_canvas_equals_lumora_render(self):
        rows = ["seed frames toggle settings | differing pixels of 480000 | lit pixels"]
        for seed, frames, toggles, settings in self.CASES:
            with self.subTest(seed=seed, frames=frames, toggles=toggles, settings=settings):
                query = f"?seed={seed}&frames={frames}" + (f"&toggle={toggles}" if toggles else "") + \
                    (f"&{settings}" if settings else "")
                self.open(query)
                status = self.browser.wait_for(f"Module.lumora && Module.lumora.finished && {STATUS}", timeout=120)
                self.assertEqual(status["bodies"], frames)
                width, height, encoded = self.browser.evaluate(CANVAS_RGB)
                self.assertEqual((width, height), (WIDTH, HEIGHT))
                page_rgb = base64.b64decode(encoded)
                expected_rgb = self.render(seed, frames, toggles, settings)
                differing = sum(1 for i in range(0, len(page_rgb), 3) if page_rgb[i:i + 3] != expected_rgb[i:i + 3])
                lit = sum(1 for i in range(0, len(page_rgb), 3) if page_rgb[i:i + 3] != b"\0\0\0")
                rows.append(f"{seed} {frames} {toggles or '-'} {settings or '-'} | {differing} | {lit}")
                if differing:
                    first = next(i // 3 for i in range(0, len(page_rgb), 3) if page_rgb[i:i + 3] != expected_rgb[i:i + 3])
                    self.fail(f"{differing} pixels differ, first at ({first % WIDTH}, {first // WIDTH}): "
                              f"page {page_rgb[first * 3:first * 3 + 3].hex()}, "
                              f"lumora-render {expected_rgb[first * 3:first * 3 + 3].hex()}")
        with open(os.path.join(ARGS.out, "same-pixels.txt"), "w") as f:
            f.write("\n".join(rows) + "\n")
        print("\n".join(rows))

    def render(self, seed, frames, toggles, settings):
        with tempfile.TemporaryDirectory() as folder:
            png_path = os.path.join(folder, "frame.png")
            command = [ARGS.render, "--seed", str(seed), "--frames", str(frames), "--png", png_path]
            if toggles:
                command += ["--toggle", toggles]
            for pair in settings.split("&") if settings else []:
                name, value = pair.split("=")
                if name != "utm_source":
                    command += [f"--{name}", value]
            subprocess.run(command, check=True, timeout=120)
            picture = png.read(png_path)
        self.assertEqual((picture.width, picture.height, picture.colour), (WIDTH, HEIGHT, 2))
        return picture.pixels()


class LivePageTest(PageTest):
    def status(self):
        return self.browser.evaluate(STATUS)

    def wait_for_bodies(self, count):
        return self.browser.wait_for(f"Module.lumora && Module.lumora.bodies >= {count} && {STATUS}", timeout=60)

    def test_live_page_keeps_the_programs_pace(self):
        self.open()
        self.assertEqual(self.browser.evaluate("document.title"), "Lumora")
        self.assertEqual(self.page_line(), "Space pauses")
        self.wait_for_bodies(60)
        # The keyboard goes to the canvas without a click.
        self.assertEqual(self.browser.evaluate("document.activeElement && document.activeElement.id"), "canvas")
        self.assertGreater(self.browser.evaluate(LIT_PIXELS), 1000, "no comets on the canvas")
        self.browser.screenshot(os.path.join(ARGS.out, "live-page.png"))

        # The body rate in real time, on the page's own clock.
        sample = "[Module.lumora.bodies, performance.now()]"
        bodies0, ms0 = self.browser.evaluate(sample)
        time.sleep(RATE_SECONDS)
        bodies1, ms1 = self.browser.evaluate(sample)
        rate = (bodies1 - bodies0) * 1000.0 / (ms1 - ms0)
        with open(os.path.join(ARGS.out, "body-rate.txt"), "w") as f:
            f.write(f"{rate:.3f} frame bodies per second ({bodies1 - bodies0} in {(ms1 - ms0) / 1000:.3f} s)\n")
        print(f"body rate: {rate:.3f} per second")
        self.assertAlmostEqual(rate, BODY_RATE, delta=RATE_TOLERANCE)

    def test_space_pauses_and_resumes(self):
        self.open()
        self.wait_for_bodies(60)
        self.assertGreater(self.browser.evaluate(LIT_PIXELS), 1000, "no comets on the canvas")

        # Space stops the comets; their trails fade to black while frame bodies go on.
        self.browser.press_key("Space", " ", 32)
        paused = self.browser.wait_for("Module.lumora && !Module.lumora.moving && Module.lumora", timeout=5)
        self.wait_for_bodies(paused["bodies"] + FADE_FRAMES + 2)
        self.assertEqual(self.browser.evaluate(LIT_PIXELS), 0, "trails left on the canvas while paused")

        # Space again: they go on from where they stopped.
        self.browser.press_key("Space", " ", 32)
        resumed = self.browser.wait_for("Module.lumora && Module.lumora.moving && Module.lumora", timeout=5)
        self.wait_for_bodies(resumed["bodies"] + 10)
        self.assertGreater(self.browser.evaluate(LIT_PIXELS), 0, "no comets after Space again")

    def test_fps_draws_the_rate_in_the_corner_only(self):
        # Paused and faded, only the frame rate is left: lit pixels in the top left corner
        # (four characters of 4 x 5 cells of 2 px from (4, 4)) and nowhere else. Without
        # fps the same canvas is black (test_space_pauses_and_resumes).
        self.open("?fps=1")
        self.wait_for_bodies(160)  # the first reading after two seconds
        self.browser.press_key("Space", " ", 32)
        paused = self.browser.wait_for("Module.lumora && !Module.lumora.moving && Module.lumora", timeout=5)
        self.wait_for_bodies(paused["bodies"] + FADE_FRAMES + 2)
        inside, outside = self.browser.evaluate("""(() => {
          const canvas = document.getElementById('canvas');
          const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          let inside = 0, outside = 0;
          for (let i = 0; i < rgba.length; i += 4) {
            if (!(rgba[i] | rgba[i + 1] | rgba[i + 2])) continue;
            const x = (i / 4) % canvas.width, y = Math.floor(i / 4 / canvas.width);
            if (x < 36 && y < 14) ++inside; else ++outside;
          }
          return [inside, outside];
        })()""")
        self.assertGreater(inside, 0, "no frame rate on the canvas")
        self.assertEqual(outside, 0, "lit pixels outside the frame rate's corner")

    def test_hidden_page_runs_no_frame_bodies(self):
        self.open("?seed=6")
        self.wait_for_bodies(10)
        page = self.browser.call("Target.getTargetInfo")["targetInfo"]["targetId"]
        other = self.browser.call("Target.createTarget", url="about:blank", newWindow=False)["targetId"]
        try:
            # Another tab in front: this page is hidden and its frame bodies stop.
            self.browser.call("Target.activateTarget", targetId=other)
            self.browser.wait_for("document.visibilityState === 'hidden'", timeout=10)
            hidden = self.status()["bodies"]
            time.sleep(1.0)
            self.assertEqual(self.status()["bodies"], hidden, "frame bodies while the page was hidden")
            # In front again: they go on.
            self.browser.call("Target.activateTarget", targetId=page)
            self.browser.wait_for("document.visibilityState === 'visible'", timeout=10)
            self.wait_for_bodies(hidden + 10)
        finally:
            self.browser.call("Target.closeTarget", targetId=other)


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
    ]

    def test_bad_query_shows_one_line(self):
        for query, expected in self.CASES:
            with self.subTest(query=query):
                self.open(query)
                self.assert_error_line(expected)


class NoWebAssemblyTest(PageTest):
    def test_without_webassembly_shows_one_line(self):
        # A browser without WebAssembly: the page's scripts find no such object.
        self.browser.call("Page.enable")
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source="delete globalThis.WebAssembly;")
        self.open()
        self.assert_error_line("Lumora needs WebAssembly, which this browser does not offer.")


class MissingFilesTest(unittest.TestCase):
    """A page served without all of its files: one line, never a blank canvas."""
    # Files of build-web/ served, and the line the page shows.
    CASES = [
        (("index.html",), "Lumora could not load lumora.js."),
        (("index.html", "lumora.js"), "Lumora stopped:"),
    ]

    def test_missing_files_show_one_line(self):
        browser = Browser()
        try:
            for files, expected in self.CASES:
                with self.subTest(files=files), tempfile.TemporaryDirectory() as folder:
                    for name in files:
                        shutil.copy(os.path.join(ARGS.page, name), folder)
                    server = PageServer(folder)
                    try:
                        browser.open(server.url + "index.html")
                        line = browser.wait_for("document.getElementById('line').classList.contains('error') && "
                                                "document.getElementById('line').textContent", timeout=30)
                        self.assertIn(expected, line)
                    finally:
                        server.close()
        finally:
            browser.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder build-web.sh made")
    parser.add_argument("--render", required=True, help="the native lumora-render")
    parser.add_argument("--out", required=True, help="where the screenshot and tables go")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


if __name__ == "__main__":
    main()
