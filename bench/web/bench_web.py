"""The page's speed in headless chromium: the frame body by build (portable, WebAssembly
SIMD) and canvas size, at full speed and with the DevTools protocol's CPU throttling
(4x: a phone-class processor), and the live page's body rate under that throttling.
Prints one table and writes it to OUT/web-bench.txt.

Usage: bench_web.py --page build-web --out DIR [--seconds S]"""
import argparse
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import devtools  # noqa: E402

THROTTLE = 4  # the phone-class processor of the goals
BODY_RATE = 62.5  # the program's pace: one body per 16 ms tick
# Canvas sizes: the scene's own, the page's cap, past it.
SIZES = [(800, 600), (1024, 768), (1280, 960), (1600, 1200)]
TIMED_BODIES = 300


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the pages cross-origin isolated, which gives performance.now() its fine
    resolution (5 microseconds instead of 100)."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder):
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(IsolatedHandler, directory=folder))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}/"


def body_row(browser, url, script, width, height, throttle):
    browser.throttle_cpu(throttle)
    browser.open(f"{url}bench/bench.html?script={script}&width={width}&height={height}&frames={TIMED_BODIES}")
    result = browser.wait_for("Module.bench", timeout=600)
    if "error" in result:
        raise RuntimeError(f"{script} at {width}x{height}: {result['error']}")
    if not browser.evaluate("crossOriginIsolated"):
        raise RuntimeError("the benchmark page is not cross-origin isolated: its clock is coarse")
    return result


def live_rate(browser, url, width, height, ratio, seconds):
    """Frame bodies a second of the live page, throttled, after a settling second."""
    browser.throttle_cpu(THROTTLE)
    browser.set_viewport(width, height, ratio)
    browser.open(url + "index.html?seed=6")
    browser.wait_for("Module.lumora && Module.lumora.bodies > 60", timeout=120)
    sample = "[Module.lumora.bodies, performance.now(), document.getElementById('canvas').width, " \
             "document.getElementById('canvas').height]"
    bodies0, ms0, backing_width, backing_height = browser.evaluate(sample)
    time.sleep(seconds)
    bodies1, ms1, _, _ = browser.evaluate(sample)
    browser.throttle_cpu(1)
    return (bodies1 - bodies0) * 1000.0 / (ms1 - ms0), backing_width, backing_height


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder build-web.sh made")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=20.0, help="how long the live rate is measured")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    httpd, url = serve(args.page)
    browser = devtools.Browser(width=800, height=600)
    lines = ["| what | build | canvas | CPU | body median | body p90 | copy to canvas |",
             "|---|---|---|---|---|---|---|"]
    try:
        for width, height in SIZES:
            for throttle in (1, THROTTLE):
                builds = ("lumora-bench", "lumora-bench-simd") if (width, height) == SIZES[0] else \
                    ("lumora-bench-simd",)
                for script in builds:
                    r = body_row(browser, url, script, width, height, throttle)
                    lines.append(f"| frame body | {r['kernel']} | {width} x {height} | {throttle}x | "
                                 f"{r['bodyMedianMs']:.2f} ms | {r['bodyP90Ms']:.2f} ms | {r['presentMedianMs']:.2f} ms |")
                    print(lines[-1], file=sys.stderr)
        lines += ["", "| live page, CPU throttled 4x | viewport | canvas | frame bodies a second (goal 62.5 +- 1) |",
                  "|---|---|---|---|"]
        for width, height, ratio in ((800, 600, 1.0), (375, 812, 3.0), (1920, 1080, 2.0)):
            rate, backing_width, backing_height = live_rate(browser, url, width, height, ratio, args.seconds)
            lines.append(f"| index.html | {width} x {height} at {ratio:g} | {backing_width} x {backing_height} | "
                         f"{rate:.2f} |")
            print(lines[-1], file=sys.stderr)
    finally:
        browser.close()
        httpd.shutdown()
    table = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "web-bench.txt"), "w") as f:
        f.write(table)
    print(table)


if __name__ == "__main__":
    main()
