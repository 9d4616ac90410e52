#!/usr/bin/env python3
"""lumora-saver's CPU per frame and the X server's, at several window sizes and settings:
for each case a window of that size on a private Xvfb (3840 x 2160 screen), the saver
drawing into it by --window-id for a warm-up and then SECONDS seconds. Presents are
counted by the harness's probe (harness/tick_shim.c, LD_PRELOAD), CPU time (all threads)
of the saver and of the X server comes from /proc. With --cores both run on those
processors only, as on a machine that has no more. With two --saver builds (before and
after a change) every case runs with each in turn, side by side.
Writes [what, figure, note] rows as JSON for scripts/bench_table.py.

Usage: measure_saver.py --saver PATH [--saver PATH] --shim PATH --out FILE [--seconds N]
                        [--cores LIST]"""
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

RATIO_GOAL = 3.0  # 1920 x 1080 against 800 x 600, the usual settings
WARM_UP = 3.0     # seconds before measuring
SCREEN = "3840x2160x24"  # room for the largest window
FRAME_RATE = 62.5
# (width, height, settings, threads): the usual scene at three sizes, then the heavier
# settings full screen at 1920 x 1080 on one drawing thread and on two.
CASES = [(800, 600, (), None), (1920, 1080, (), None), (3840, 2160, (), None)]
HEAVY = [(1920, 1080, settings, threads) for settings in (("--comets", "24", "--trail", "100"),
                                                          ("--comets", "60", "--trail", "255"))
         for threads in (1, 2)]


def takes_threads(saver):
    return "--threads" in subprocess.run([saver, "--help"], capture_output=True, text=True).stdout


def measure(saver, shim, server, width, height, args, seconds, folder):
    x = xdisplay.Display(server.display)
    screen = x.screen()
    window = screen.root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=screen.black_pixel)
    window.map()
    x.sync()
    log = os.path.join(folder, f"presents-{time.monotonic_ns()}")
    env = dict(os.environ, DISPLAY=server.display, LD_PRELOAD=shim, LUMORA_TEST_PRESENT_LOG=log)
    presents = EventLog(log).count
    process = subprocess.Popen([saver, "--window-id", str(window.id), *args], env=env)
    server_pid = server.process.pid
    try:
        time.sleep(WARM_UP)
        cpu0, xcpu0, frames0, t0 = cpu_seconds(process.pid), cpu_seconds(server_pid), presents(), time.monotonic()
        time.sleep(seconds)
        cpu1, xcpu1, frames1, t1 = cpu_seconds(process.pid), cpu_seconds(server_pid), presents(), time.monotonic()
    finally:
        window.destroy()
        x.sync()
        process.wait(5)
        x.close()
    frames = max(frames1 - frames0, 1)
    return {"cpu_ms_per_frame": (cpu1 - cpu0) * 1000 / frames, "server_ms_per_frame": (xcpu1 - xcpu0) * 1000 / frames,
            "fps": frames / (t1 - t0)}


def case_name(width, height, settings, threads):
    what = " ".join(settings) if settings else "the usual settings"
    where = f"{width} x {height} window"
    return f"lumora-saver, {where}, {what}" + (f", --threads {threads}" if threads else "")


def row(name, figure, note):
    used = figure["cpu_ms_per_frame"] * figure["fps"] / 10  # percent of one processor
    return [name + ": CPU per frame", f"{figure['cpu_ms_per_frame']:.3f} ms",
            f"{note}{figure['fps']:.2f} frames/s; {used:.0f} % of a core; "
            f"X server {figure['server_ms_per_frame']:.3f} ms a frame"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True, action="append", help="once, or twice: before and after")
    parser.add_argument("--shim", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--cores", help="processors the saver and the X server may run on, as taskset takes them")
    args = parser.parse_args()
    cores = None
    if args.cores:
        cores = {int(c) for part in args.cores.split(",") for c in
                 (range(int(part.split("-")[0]), int(part.split("-")[-1]) + 1))}
        os.sched_setaffinity(0, cores)  # the X server and the savers started from here inherit it
    server = XServer(screen=SCREEN)
    rows = []
    try:
        with tempfile.TemporaryDirectory() as folder:
            figures = {}
            for case in CASES + HEAVY:
                width, height, settings, threads = case
                for saver in args.saver:
                    if threads is not None and not takes_threads(saver):
                        if threads != 1:
                            continue  # a build drawing on one thread only
                        extra = list(settings)
                    else:
                        extra = [*settings, *(["--threads", str(threads)] if threads else [])]
                    figures[(case, saver)] = measure(os.path.abspath(saver), args.shim, server, width, height, extra,
                                                     args.seconds, folder)
    finally:
        server.close()
    anchor = {saver: figures[(CASES[0], saver)]["cpu_ms_per_frame"] for saver in args.saver}
    for case in CASES + HEAVY:
        for saver in args.saver:
            if (case, saver) not in figures:
                continue
            figure = figures[(case, saver)]
            name = case_name(*case) + (f" [{saver}]" if len(args.saver) > 1 else "")
            note = ""
            if case in CASES[1:]:
                ratio = figure["cpu_ms_per_frame"] / anchor[saver]
                note = f"{ratio:.2f}x the 800 x 600 figure"
                if case[:2] == (1920, 1080):
                    note += f" (goal <= {RATIO_GOAL}: {'met' if ratio <= RATIO_GOAL else 'missed'})"
                note += "; "
            rows.append(row(name, figure, note))
    if cores:
        rows.append(["  (the saver and the X server on processors " + args.cores + " only)", "", ""])
    with open(args.out, "w") as f:
        json.dump(rows, f)
    for line in rows:
        print(" | ".join(line), file=sys.stderr)


if __name__ == "__main__":
    main()
