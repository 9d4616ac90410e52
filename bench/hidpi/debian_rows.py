#!/usr/bin/env python3
"""Lumora on Wayland against X11, side by side for each SDL measured (measure_scale.py's
--figures files of one run): CPU per presented frame, resident memory, the OpenGL
libraries SDL mapped into the Wayland window's process, with the goals where SDL makes
Wayland windows without OpenGL natively (2.30 on), and the reason where it does not.

Usage: debian_rows.py LABEL=FIGURES.json ..."""
import json
import sys

CPU_GOAL, RSS_GOAL = 1.3, 1.5  # Wayland against X11, as bench/hidpi/measure_scale.py has them


def rows(columns):
    def each(get):
        return [get(figures) for _, figures in columns]

    def ratio(figures, key):
        return figures["sway_scale_1"][key] / figures["xvfb"][key]

    table = [
        ("SDL, as it reports itself", each(lambda f: f["sdl"])),
        ("Wayland (sway, scale 1): CPU per frame", each(lambda f: f"{f['sway_scale_1']['cpu_ms_per_frame']:.3f} ms")),
        ("X11 (Xvfb): CPU per frame", each(lambda f: f"{f['xvfb']['cpu_ms_per_frame']:.3f} ms")),
        (f"  Wayland / X11 (goal <= {CPU_GOAL})", each(lambda f: f"{ratio(f, 'cpu_ms_per_frame'):.2f}x")),
        ("Wayland (sway, scale 1): resident memory", each(lambda f: f"{f['sway_scale_1']['rss_mib']:.1f} MiB")),
        ("X11 (Xvfb): resident memory", each(lambda f: f"{f['xvfb']['rss_mib']:.1f} MiB")),
        (f"  Wayland / X11 (goal <= {RSS_GOAL})", each(lambda f: f"{ratio(f, 'rss_mib'):.2f}x")),
        ("OpenGL libraries mapped on Wayland (goal: none)",
         each(lambda f: str(len(f["sway_scale_1"]["gl_libraries"])) + (
             " (" + ", ".join(sorted({p.rsplit("/", 1)[-1] for p in f["sway_scale_1"]["gl_libraries"]})[:3]) + ", ...)"
             if f["sway_scale_1"]["gl_libraries"] else ""))),
        ("Wayland at scale 2 (1600 x 1200 pixels): CPU per frame",
         each(lambda f: f"{f['sway_scale_2']['cpu_ms_per_frame']:.3f} ms")),
        ("frames per second: Wayland / X11", each(lambda f: f"{f['sway_scale_1']['fps']:.1f} / {f['xvfb']['fps']:.1f}")),
    ]
    return table


def main(argv):
    if not argv or any("=" not in arg for arg in argv):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    columns = []
    for arg in argv:
        label, path = arg.split("=", 1)
        with open(path) as figures:
            columns.append((label, json.load(figures)))
    header = ["what"] + [label for label, _ in columns]
    lines = [header, ["---"] * len(header)] + [[what, *cells] for what, cells in rows(columns)]
    for line in lines:
        print("| " + " | ".join(line) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
