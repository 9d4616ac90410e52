#!/usr/bin/env python3
"""The power setting's saving: lumora-saver drawing into a 1920 x 1080 window on a private
Xvfb with --draw-every 1, 2 and 4, each for a warm-up and then SECONDS seconds: the CPU
per second of the saver and of the X server (every thread's nanoseconds on the CPU, from
/proc/PID/task/*/schedstat, as bench/program measures them), the frames presented (from
the harness's probe, harness/tick_shim.c), and how often the saver's threads were
woken (scheduled onto a CPU) per second. Writes [what, figure, note] rows as JSON for
scripts/bench_table.py.

Usage: measure_power.py --saver PATH --shim PATH --out FILE [--seconds N]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from measure import Usage  # noqa: E402
from rates import EventLog  # noqa: E402
from xserver import XServer  # noqa: E402
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

EVERY = (1, 2, 4)
WIDTH, HEIGHT = 1920, 1080
WARM_UP = 3.0  # seconds before measuring: the trails full, the frame's size settled
SCREEN = "1920x1080x24"


def measure(args, server, every, folder):
    x = xdisplay.Display(server.display)
    screen = x.screen()
    window = screen.root.create_window(0, 0, WIDTH, HEIGHT, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=screen.black_pixel)
    window.map()
    x.sync()
    presents = EventLog(os.path.join(folder, f"presents-{every}"))
    env = dict(os.environ, DISPLAY=server.display, LD_PRELOAD=args.shim, LUMORA_TEST_PRESENT_LOG=presents.path)
    process = subprocess.Popen([args.saver, "--window-id", str(window.id), "--draw-every", str(every)], env=env)
    try:
        time.sleep(WARM_UP)
        before = Usage(process.pid), Usage(server.process.pid), presents.count()
        time.sleep(args.seconds)
        after = Usage(process.pid), Usage(server.process.pid), presents.count()
    finally:
        window.destroy()
        x.sync()
        process.wait(5)
        x.close()
    seconds = (after[0].at - before[0].at) / 1e9
    return {"saver_ms": (after[0].cpu_ns - before[0].cpu_ns) / 1e6 / seconds,
            "server_ms": (after[1].cpu_ns - before[1].cpu_ns) / 1e6 / seconds,
            "presents": (after[2] - before[2]) / seconds, "wakeups": (after[0].runs - before[0].runs) / seconds}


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
            figures = {every: measure(args, server, every, folder) for every in EVERY}
    finally:
        server.close()
    anchor = figures[1]["saver_ms"] + figures[1]["server_ms"]
    rows = []
    for every, figure in figures.items():
        total = figure["saver_ms"] + figure["server_ms"]
        note = "anchor" if every == 1 else f"{anchor / total:.2f}x less than every frame drawn"
        rows.append([f"--draw-every {every}: lumora-saver + X server CPU per second", f"{total:.1f} ms",
                     f"{note}; saver {figure['saver_ms']:.1f}, server {figure['server_ms']:.1f}; "
                     f"{figure['presents']:.2f} frames shown, saver woken {figure['wakeups']:.1f} times a second"])
    with open(args.out, "w") as f:
        json.dump(rows, f)
    for row in rows:
        print(" | ".join(row), file=sys.stderr)


if __name__ == "__main__":
    main()
