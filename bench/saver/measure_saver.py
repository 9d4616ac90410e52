#!/usr/bin/env python3
"""lumora-saver's CPU per frame at several window sizes: for each size a window of that
size on a private Xvfb (3840 x 2160 screen), the saver drawing into it by --window-id for
a warm-up and then SECONDS seconds. Presents are counted by the present shim
(bench/program/present_shim.c, LD_PRELOAD), CPU time (all threads) comes from /proc.
Writes [what, figure, note] rows as JSON for scripts/bench_table.py.

Usage: measure_saver.py --saver PATH --shim PATH --out FILE [--seconds N]"""
import argparse
import json
import mmap
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

SIZES = [(800, 600), (1920, 1080), (3840, 2160)]
RATIO_GOAL = 3.0  # 1920 x 1080 against 800 x 600
WARM_UP = 3.0     # seconds before measuring
TICKS = os.sysconf("SC_CLK_TCK")


def start_xvfb():
    for number in range(140, 200):
        read_end, write_end = os.pipe()
        process = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                                    "3840x2160x24", "-nolisten", "tcp", "-noreset"],
                                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as ready:
            if ready.readline().strip() == str(number).encode():
                return process, f":{number}"
        process.kill()
        process.wait()
    raise RuntimeError("Xvfb did not start")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def presents(log):
    with open(log, "rb") as f:
        return struct.unpack("<Q", f.read(8))[0]


def measure(saver, shim, name, width, height, seconds, folder):
    x = xdisplay.Display(name)
    screen = x.screen()
    window = screen.root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=screen.black_pixel)
    window.map()
    x.sync()
    log = os.path.join(folder, f"presents-{width}x{height}")
    env = dict(os.environ, DISPLAY=name, LD_PRELOAD=shim, LUMORA_PRESENT_LOG=log)
    process = subprocess.Popen([saver, "--window-id", str(window.id)], env=env)
    try:
        time.sleep(WARM_UP)
        cpu0, frames0, t0 = cpu_seconds(process.pid), presents(log), time.monotonic()
        time.sleep(seconds)
        cpu1, frames1, t1 = cpu_seconds(process.pid), presents(log), time.monotonic()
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
    server, name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as folder:
            figures = {size: measure(args.saver, args.shim, name, *size, args.seconds, folder) for size in SIZES}
    finally:
        server.terminate()
        server.wait()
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
