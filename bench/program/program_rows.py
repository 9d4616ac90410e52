#!/usr/bin/env python3
"""Turns the JSON lines of measure.py into the [what, figure, note] rows that
scripts/bench_table.py appends to the benchmark table, with the ratios to the peers."""
import json
import sys

CPU_GOAL = 0.2       # Lumora CPU per frame / naive peer's
RSS_GOAL = 0.3       # Lumora resident memory / naive peer's
STARTUP_GOAL = 1.5   # Lumora exec-to-first-present / the minimal SDL program's
RATE = 62.5          # frames/s the 16 ms timer gives


def main(lines_path, out_path):
    runs, starts = {}, {}
    with open(lines_path) as f:
        for line in f:
            entry = json.loads(line)
            (starts if "startup_ms" in entry else runs)[entry["program"]] = entry
    rows = []
    me, peer = runs.get("lumora"), runs.get("naive-peer")
    if me:
        drift = me["fps_second_half"] - me["fps_first_half"]
        rows += [
            ["Lumora: CPU per presented frame", f"{me['cpu_ms_per_frame']:.3f} ms",
             f"{me['cpu_ms_per_frame'] / peer['cpu_ms_per_frame']:.3f}x the naive peer (goal <= {CPU_GOAL})"
             if peer else ""],
            ["Lumora: frames per second", f"{me['fps']:.3f}",
             f"goal {RATE} +/- 0.05; {me['frames']} frames in {me['seconds']} s"],
            ["Lumora: drift (second half - first half)", f"{drift:+.3f} frames/s", "goal: none"],
            ["Lumora: resident memory", f"{me['rss_mib']:.1f} MiB",
             f"{me['rss_mib'] / peer['rss_mib']:.3f}x the naive peer (goal <= {RSS_GOAL})" if peer else ""],
        ]
    if peer:
        rows += [
            ["Naive SDL peer: CPU per presented frame", f"{peer['cpu_ms_per_frame']:.3f} ms", "anchor"],
            ["Naive SDL peer: frames per second", f"{peer['fps']:.3f}",
             f"drift {peer['fps_second_half'] - peer['fps_first_half']:+.3f}"],
            ["Naive SDL peer: resident memory", f"{peer['rss_mib']:.1f} MiB", "anchor"],
        ]
    mine, floor = starts.get("lumora"), starts.get("floor")
    if mine and floor:
        rows += [
            ["Start-up: exec to the window shown, Lumora", f"{mine['startup_ms']:.1f} ms",
             f"{mine['startup_ms'] / floor['startup_ms']:.2f}x the floor (goal <= {STARTUP_GOAL})"],
            ["Start-up: minimal SDL window, presented once", f"{floor['startup_ms']:.1f} ms",
             f"floor; median of {floor['runs']} starts"],
        ]
    with open(out_path, "w") as f:
        json.dump(rows, f)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
