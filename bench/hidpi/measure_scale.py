#!/usr/bin/env python3
"""Lumora's CPU per presented frame (all threads) on a headless sway whose output is at
scale 1 and then at scale 2, where the same 800 x 600 window draws 1600 x 1200 pixels.
Presents are counted by the harness's probe (harness/tick_shim.c, LD_PRELOAD), CPU time
comes from /proc. Writes [what, figure, note] rows as JSON for scripts/bench_table.py.

Usage: measure_scale.py --lumora PATH --shim PATH --render PATH --out FILE [--seconds N]"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "harness"))
import sway_test  # noqa: E402
from rates import EventLog, cpu_seconds  # noqa: E402

RATIO_GOAL = 4.5  # scale 2 against scale 1: four times the pixels, a little for the rest
WARM_UP = 3.0     # seconds before measuring


def measure(config, seconds):
    sway = sway_test.Sway(sway_test.unprivileged_user(), config)
    program = None
    try:
        program = sway_test.Program(sway)
        program.find_window()
        time.sleep(WARM_UP)
        presents = EventLog(program.present_log).count
        pid = program.process.pid
        cpu0, frames0, start = cpu_seconds(pid), presents(), time.monotonic()
        time.sleep(seconds)
        cpu1, frames1, end = cpu_seconds(pid), presents(), time.monotonic()
        frames = frames1 - frames0
        return {"cpu_ms_per_frame": 1000 * (cpu1 - cpu0) / frames, "fps": frames / (end - start)}
    finally:
        if program is not None:
            program.stop()
        sway.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    sway_test.ARGS = parser.parse_args()
    at1 = measure(sway_test.SWAY_CONFIG, sway_test.ARGS.seconds)
    at2 = measure(sway_test.SWAY_CONFIG_SCALE_2, sway_test.ARGS.seconds)
    ratio = at2["cpu_ms_per_frame"] / at1["cpu_ms_per_frame"]
    verdict = "met" if ratio <= RATIO_GOAL else "NOT met"
    rows = [
        ["Lumora on sway, scale 1 (800 x 600 pixels): CPU per frame", f"{at1['cpu_ms_per_frame']:.3f} ms",
         f"anchor; {at1['fps']:.2f} frames/s"],
        ["Lumora on sway, scale 2 (1600 x 1200 pixels): CPU per frame", f"{at2['cpu_ms_per_frame']:.3f} ms",
         f"{ratio:.2f}x scale 1 (goal <= {RATIO_GOAL}: {verdict}); {at2['fps']:.2f} frames/s"],
    ]
    with open(sway_test.ARGS.out, "w") as out:
        json.dump(rows, out)
    for row in rows:
        print(" | ".join(row))


if __name__ == "__main__":
    main()
