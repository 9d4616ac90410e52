#!/usr/bin/env python3
"""Times lumora-render and writes the [what, figure, note] rows scripts/bench_table.py
appends to the benchmark table: a long run with only the last frame as a PNG beside the
same run with no picture, the video stream against real time, and the frames a second of
a 1920 x 1080 video into /dev/null and through a pipe (to cat). With --before, another
build's video figures beside them, taking turns.

Usage: render_rows.py LUMORA_RENDER OUT.json [--runs N] [--before OTHER_LUMORA_RENDER]"""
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
HD_RUN = 1000        # frames of the 1920 x 1080 video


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


def through_pipe(command):
    """Wall seconds of `command` writing into a pipe that cat empties."""
    start = time.monotonic()
    producer = subprocess.Popen(command, stdout=subprocess.PIPE)
    reader = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
    producer.stdout.close()
    if producer.wait() != 0 or reader.wait() != 0:
        raise SystemExit(f"render_rows.py: {' '.join(command)} | cat failed")
    return time.monotonic() - start


def hd_video_rates(render, runs):
    """Frames a second of the 1920 x 1080 video into /dev/null and through a pipe, medians."""
    command = [render, "--seed", "6", "--frames", str(HD_RUN), "--size", "1920x1080", "--video"]
    null = statistics.median(timed(command + ["/dev/null"], subprocess.DEVNULL)[0] for _ in range(runs))
    pipe = statistics.median(through_pipe(command + ["-"]) for _ in range(runs))
    return HD_RUN / null, HD_RUN / pipe


def hd_video_rows(render, before, runs):
    """The 1920 x 1080 video rows; with `before`, that build's rates too, taking turns."""
    now, then = [], []
    for _ in range(runs):
        now.append(hd_video_rates(render, 1))
        if before:
            then.append(hd_video_rates(before, 1))
    rows = []
    for index, where in enumerate(("into /dev/null", "through a pipe to cat")):
        rate = statistics.median(r[index] for r in now)
        note = "frames/s, wall clock, median"
        if before:
            old = statistics.median(r[index] for r in then)
            note = f"{rate / old:.2f}x {old:.0f} frames/s before; " + note
        rows.append([f"--size 1920x1080 --video, {HD_RUN} frames {where}", f"{rate:.0f} /s", note])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("render")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--before", help="another build of lumora-render, timed beside it")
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
    rows += hd_video_rows(args.render, args.before, args.runs)
    with open(args.out, "w") as f:
        json.dump(rows, f)


if __name__ == "__main__":
    main()
