"""The page's speed in headless chromium: the frame body by build (portable, WebAssembly
SIMD) and canvas size, at full speed and with the DevTools protocol's CPU throttling
(4x: a phone-class processor); the live page's main thread per frame drawn by WebGL2
against the processor, at the defaults and with heavier settings, and the graphics card's
own work there (a software WebGL2 in headless chromium: the GPU process's processor time,
reported, not judged); and the live page's body rate under that throttling. Prints the
tables and writes them to OUT/web-bench.txt.

Usage: bench_web.py --page build-web --out DIR [--seconds S] [--parts body,draw,live]"""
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
HEAVY = "comets=24&trail=100"  # four times the comets, trails twice as long: eight times the sprites
# The live page drawn both ways: (viewport, ratio, throttle, settings), each with
# ?draw=gpu and ?draw=cpu; the last is the goal's: throttled, heavy, a 4K screen.
DRAW_CASES = [((800, 600), 1.0, 1, ""), ((800, 600), 1.0, 1, HEAVY), ((1920, 1080), 2.0, 1, ""),
              ((1920, 1080), 2.0, 1, HEAVY), ((1920, 1080), 2.0, THROTTLE, HEAVY)]
SETTLE_BODIES = 200  # trails filled, heavy ones too, before anything is timed
PARTS = ("body", "draw", "live")
# SwiftShader taken for a graphics card: chromium then composites on it, as on a machine
# with one, rather than in software.
GPU_FLAGS = ("--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist")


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


def live_rate(browser, url, width, height, ratio, seconds, draw):
    """Frame bodies a second of the live page drawn by `draw`, throttled, after a settling second."""
    browser.throttle_cpu(THROTTLE)
    browser.set_viewport(width, height, ratio)
    browser.open(url + f"index.html?seed=6&draw={draw}")
    browser.wait_for("Module.lumora && Module.lumora.bodies > 60", timeout=120)
    sample = "[Module.lumora.bodies, performance.now(), document.getElementById('canvas').width, " \
             "document.getElementById('canvas').height]"
    bodies0, ms0, backing_width, backing_height = browser.evaluate(sample)
    time.sleep(seconds)
    bodies1, ms1, _, _ = browser.evaluate(sample)
    browser.throttle_cpu(1)
    return (bodies1 - bodies0) * 1000.0 / (ms1 - ms0), backing_width, backing_height


def descendants(pid):
    """The processes under `pid`, by /proc: {pid: command line}."""
    parents, commands = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                parents[int(name)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{name}/cmdline") as f:
                commands[int(name)] = f.read().replace("\0", " ")
        except (OSError, ValueError, IndexError):
            pass
    found = {pid}
    while True:
        more = {child for child, parent in parents.items() if parent in found and child not in found}
        if not more:
            return {p: commands.get(p, "") for p in found - {pid}}
        found |= more


def gpu_process_seconds(browser):
    """Processor time the browser's GPU process has used so far (all its threads)."""
    for pid, command in descendants(browser.process.pid).items():
        if "--type=gpu-process" in command:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    raise RuntimeError("chromium has no GPU process")


def main_thread_row(browser, url, draw, viewport, ratio, throttle, settings, seconds):
    """The live page drawn by `draw`: the main thread's busy time (its tasks, as the
    DevTools protocol's Performance domain counts them) per frame body and per frame drawn
    (all of it counted against the frames drawn: at most what one costs), the bodies and
    the frames drawn a second, and the GPU process's processor time (all its threads) per
    frame drawn, over `seconds` once the trails are full."""
    browser.throttle_cpu(throttle)
    browser.set_viewport(*viewport, ratio)
    browser.open(url + f"index.html?seed=6&draw={draw}" + (f"&{settings}" if settings else ""))
    status = browser.wait_for(f"Module.lumora && Module.lumora.bodies > {SETTLE_BODIES} && Module.lumora", timeout=300)
    if status["draw"] != draw:
        raise RuntimeError(f"asked to draw with {draw}, the page draws with {status['draw']}")
    browser.call("Performance.enable")
    sample = "[Module.lumora.bodies, Module.lumora.framesDrawn, performance.now(), " \
             "document.getElementById('canvas').width, document.getElementById('canvas').height]"

    def metrics():
        values = {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}
        return values["TaskDuration"], gpu_process_seconds(browser), browser.evaluate(sample)

    task0, gpu0, (bodies0, drawn0, ms0, backing_width, backing_height) = metrics()
    time.sleep(seconds)
    task1, gpu1, (bodies1, drawn1, ms1, _, _) = metrics()
    browser.call("Performance.disable")
    browser.throttle_cpu(1)
    bodies, drawn, elapsed = bodies1 - bodies0, drawn1 - drawn0, (ms1 - ms0) / 1000.0
    return {"main": (task1 - task0) * 1000.0 / bodies, "mainDrawn": (task1 - task0) * 1000.0 / max(drawn, 1),
            "gpu": (gpu1 - gpu0) * 1000.0 / max(drawn, 1),
            "rate": bodies / elapsed, "drawn": drawn / elapsed, "canvas": (backing_width, backing_height)}


def draw_rows(url, seconds):
    """The page's main thread drawn by WebGL2 against the processor, side by side. Twice:
    as a machine with a graphics card composites the page (chromium told to take its
    software renderer, SwiftShader, for one), and as headless chromium does by default,
    which composites in software and reads each WebGL frame back on the main thread."""
    lines = ["| live page | compositing | viewport | CPU | settings | canvas | main thread per body | "
             "main thread per frame drawn | bodies a second | frames drawn a second | GPU process per frame drawn |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for compositing, flags, draws in (("GPU", GPU_FLAGS, ("gpu", "cpu")), ("software", (), ("gpu",))):
        browser = devtools.Browser(width=800, height=600, extra_flags=flags)
        try:
            for viewport, ratio, throttle, settings in DRAW_CASES:
                for draw in draws:
                    r = main_thread_row(browser, url, draw, viewport, ratio, throttle, settings, seconds)
                    lines.append(f"| {'WebGL2' if draw == 'gpu' else 'processor'} | {compositing} | {viewport[0]} x "
                                 f"{viewport[1]} at {ratio:g} | {throttle}x | {settings or 'defaults'} | "
                                 f"{r['canvas'][0]} x {r['canvas'][1]} | {r['main']:.2f} ms | {r['mainDrawn']:.2f} ms | "
                                 f"{r['rate']:.2f} | "
                                 f"{r['drawn']:.2f} | {r['gpu']:.2f} ms |")
                    print(lines[-1], file=sys.stderr)
        finally:
            browser.close()
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder build-web.sh made")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=20.0, help="how long each live measurement takes")
    parser.add_argument("--parts", default=",".join(PARTS), help="which tables: body, draw, live (comma-separated)")
    args = parser.parse_args()
    parts = args.parts.split(",")
    if any(part not in PARTS for part in parts):
        parser.error(f"--parts takes {', '.join(PARTS)}")
    os.makedirs(args.out, exist_ok=True)
    httpd, url = serve(args.page)
    lines = []
    try:
        if "body" in parts or "live" in parts:
            browser = devtools.Browser(width=800, height=600)
            try:
                if "body" in parts:
                    lines += body_rows(browser, url)
                if "live" in parts:
                    lines += [""] * bool(lines) + live_rows(browser, url + "site/", args.seconds)
            finally:
                browser.close()
        if "draw" in parts:
            lines += [""] * bool(lines) + draw_rows(url + "site/", args.seconds)
    finally:
        httpd.shutdown()
    table = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "web-bench.txt"), "w") as f:
        f.write(table)
    print(table)


def body_rows(browser, url):
    lines = ["| what | build | canvas | CPU | body median | body p90 | copy to canvas |",
             "|---|---|---|---|---|---|---|"]
    for width, height in SIZES:
        for throttle in (1, THROTTLE):
            builds = ("lumora-bench", "lumora-bench-simd") if (width, height) == SIZES[0] else ("lumora-bench-simd",)
            for script in builds:
                r = body_row(browser, url, script, width, height, throttle)
                lines.append(f"| frame body | {r['kernel']} | {width} x {height} | {throttle}x | "
                             f"{r['bodyMedianMs']:.2f} ms | {r['bodyP90Ms']:.2f} ms | {r['presentMedianMs']:.2f} ms |")
                print(lines[-1], file=sys.stderr)
    return lines


def live_rows(browser, url, seconds):
    lines = ["| live page, CPU throttled 4x | viewport | draws | canvas | frame bodies a second (goal 62.5 +- 1) |",
             "|---|---|---|---|---|"]
    for width, height, ratio in ((800, 600, 1.0), (375, 812, 3.0), (1920, 1080, 2.0)):
        for draw in ("gpu", "cpu"):
            rate, backing_width, backing_height = live_rate(browser, url, width, height, ratio, seconds, draw)
            lines.append(f"| index.html | {width} x {height} at {ratio:g} | {'WebGL2' if draw == 'gpu' else 'processor'} "
                         f"| {backing_width} x {backing_height} | {rate:.2f} |")
            print(lines[-1], file=sys.stderr)
    return lines


if __name__ == "__main__":
    main()
