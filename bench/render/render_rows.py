#!/usr/bin/env python3
"""Times lumora-render and writes the [what, figure, note] rows scripts/bench_table.py
appends to the benchmark table: a long run with only the last frame as a PNG beside the
same run with no picture, and the video stream against real time.

Usage: render_rows.py LUMORA_RENDER OUT.json [--runs N]"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

PNG_GOAL = 1.5       # --png run time / the same run without a picture
VIDEO_GOAL = 10.0    # animation seconds written per second of writing
FRAME_SECONDS = 0.016  # the program's frame period
LONG_RUN = 20000     # frames
VIDEO_RUN = 625      # frames: ten seconds of animation


def timed(command, stdout):
    """(wall seconds, CPU seconds of the child) of one run."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=stdout)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"render_rows.py: {' '.join(command)} failed ({process.returncode})")
    return wall, usage.ru_utime + usage.ru_stime


def median_of(runs, command, stdout=subprocess.DEVNULL):
    results = [timed(command, stdout) for _ in range(runs)]
    return statistics.median(w for w, _ in results), statistics.median(c for _, c in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("render")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        base = [args.render, "--seed", "6", "--frames", str(LONG_RUN)]
        _, plain = median_of(args.runs, base)
        _, png = median_of(args.runs, base + ["--png", os.path.join(folder, "last.png")])
        video_wall, video_cpu = median_of(args.runs, [args.render, "--seed", "6", "--frames", str(VIDEO_RUN),
                                                      "--video", "-"])
    # Judged on CPU time: on a shared machine the wall clock also counts the others' work.
    speed = VIDEO_RUN * FRAME_SECONDS / video_cpu
    rows = [
        [f"--frames {LONG_RUN}, no picture", f"{plain:.3f} s", "anchor; CPU time, median"],
        [f"--frames {LONG_RUN} --png (the last frame only)", f"{png:.3f} s",
         f"{png / plain:.2f}x no picture (goal <= {PNG_GOAL}: {'met' if png / plain <= PNG_GOAL else 'MISSED'})"],
        [f"--frames {VIDEO_RUN} --video - (10 s of animation)", f"{video_cpu:.3f} s",
         f"{speed:.1f}x real time (goal >= {VIDEO_GOAL:g}: {'met' if speed >= VIDEO_GOAL else 'MISSED'}); "
         f"wall {video_wall:.3f} s"],
    ]
    with open(args.out, "w") as f:
        json.dump(rows, f)


if __name__ == "__main__":
    main()
