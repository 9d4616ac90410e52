#!/usr/bin/env python3
"""lumora-saver's CPU per frame at several window sizes: for each size a window of that
size on a private Xvfb (3840 x 2160 screen), the saver drawing into it by --window-id for
a warm-up and then SECONDS seconds. Presents are counted by the harness's probe
(harness/tick_shim.c, LD_PRELOAD), CPU time (all threads) comes from /proc.
Writes [what, figure, note] rows as JSON for scripts/bench_table.py.

Usage: measure_saver.py --saver PATH --shim PATH --out FILE [--seconds N]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from rates import EventLog, cpu_seconds  # noqa: E402
from xserver import XServer  # noqa: E402
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

SIZES = [(800, 600), (1920, 1080), (3840, 2160)]
RATIO_GOAL = 3.0  # 1920 x 1080 against 800 x 600
WARM_UP = 3.0     # seconds before measuring
SCREEN = "3840x2160x24"  # room for the largest window


def measure(saver, shim, name, width, height, seconds, folder):
    x = xdisplay.Display(name)
    screen = x.screen()
    window = screen.root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=screen.black_pixel)
    window.map()
    x.sync()
    log = os.path.join(folder, f"presents-{width}x{height}")
    env = dict(os.environ, DISPLAY=name, LD_PRELOAD=shim, LUMORA_TEST_PRESENT_LOG=log)
    presents = EventLog(log).count
    process = subprocess.Popen([saver, "--window-id", str(window.id)], env=env)
    try:
        time.sleep(WARM_UP)
        cpu0, frames0, t0 = cpu_seconds(process.pid), presents(), time.monotonic()
        time.sleep(seconds)
        cpu1, frames1, t1 = cpu_seconds(process.pid), presents(), time.monotonic()
    finally:
        window.destroy()
        x.sync()
        process.wait(5)
        x.close()
    frames = frames1 - frames0
    return {"cpu_ms_per_frame": (cpu1 - cpu0) * 1000 / frames, "fps": frames / (t1 - t0)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    server = XServer(screen=SCREEN)
    try:
        with tempfile.TemporaryDirectory() as folder:
            figures = {size: measure(args.saver, args.shim, server.display, *size, args.seconds, folder)
                       for size in SIZES}
    finally:
        server.close()
    anchor = figures[SIZES[0]]["cpu_ms_per_frame"]
    rows = []
    for (width, height), figure in figures.items():
        ratio = figure["cpu_ms_per_frame"] / anchor
        note = "anchor" if (width, height) == SIZES[0] else f"{ratio:.2f}x the 800 x 600 figure"
        if (width, height) == (1920, 1080):
            note += f" (goal <= {RATIO_GOAL}: {'met' if ratio <= RATIO_GOAL else 'missed'})"
        rows.append([f"lumora-saver, {width} x {height} window: CPU per frame",
                     f"{figure['cpu_ms_per_frame']:.3f} ms", f"{note}; {figure['fps']:.2f} frames/s"])
    with open(args.out, "w") as f:
        json.dump(rows, f)
    for row in rows:
        print(" | ".join(row), file=sys.stderr)


if __name__ == "__main__":
    main()
