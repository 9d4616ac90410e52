#!/usr/bin/env python3
"""Prints the benchmark table from the JSON files scripts/bench.sh leaves in one folder:
frame.json (Google Benchmark output of lumora_bench) and, when present, the
whole-program figures (see the marked place in scripts/bench.sh)."""
import json
import os
import sys

FRAME_GOAL = 0.15     # CPU back-end frame time / pixman frame time
LARGEST_GOAL = 3      # levels from the double-precision reference
BIAS_GOAL = 0.1       # levels, mean signed difference


def load_benchmarks(path):
    """name -> entry of the median aggregate (or the single run without repetitions)."""
    with open(path) as f:
        data = json.load(f)
    result = {}
    for entry in data["benchmarks"]:
        name = entry.get("run_name", entry["name"])
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        if entry.get("error_occurred"):
            continue
        result[name.replace("/iterations:1", "").replace("/manual_time", "")] = entry
    return result, data.get("context", {})


def ms(entry, key="cpu_time"):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry[key] * scale


def main(folder):
    marks, context = load_benchmarks(os.path.join(folder, "frame.json"))
    rows = []  # (what, figure, ratio / note)

    def row(what, figure, note=""):
        rows.append((what, figure, note))

    pixman = {k: v for k, v in marks.items() if k.startswith("pixman_frame/")}
    anchor_name, anchor = (min(pixman.items(), key=lambda kv: ms(kv[1])) if pixman else (None, None))
    anchor_ms = ms(anchor) if anchor else None

    row("Steady-state frame: clear + 306 sprites, one thread", "", "")
    for kernel in ("best", "avx512", "avx2", "sse2", "scalar"):
        entry = marks.get(f"cpu_frame/{kernel}")
        if entry is None:
            row(f"  CPU back-end, {kernel} kernel", "n/a", "not available on this CPU")
            continue
        note = f"{ms(entry) / anchor_ms:.2f} x pixman" if anchor_ms else "pixman not measured"
        if kernel == "best" and anchor_ms:
            ok = ms(entry) / anchor_ms <= FRAME_GOAL
            note += f"  (goal <= {FRAME_GOAL}: {'met' if ok else 'MISSED'})"
        row(f"  CPU back-end, {kernel} kernel", f"{ms(entry):.3f} ms", note)
    for name, entry in sorted(pixman.items()):
        arrangement = name.split("/", 1)[1]
        note = "anchor (fastest)" if name == anchor_name else f"{ms(entry) / anchor_ms:.2f} x anchor"
        row(f"  pixman, {arrangement}", f"{ms(entry):.3f} ms", note)
    # The memory floor: the same pixels read, added to and written once per sprite, and
    # nothing else; the best kernel's distance to it, hot and with the frame evicted.
    best = marks.get("cpu_frame/best")
    for state in ("hot", "cold"):
        floor = marks.get(f"memory_floor/{state}")
        if floor is None:
            continue
        pixels = floor.get("pixels")
        what = f"  memory floor, {state}: {pixels / 1e6:.2f} M pixels read-modified-written" if pixels else f"  memory floor, {state}"
        frame = best if state == "hot" else marks.get("cpu_frame_cold/best")
        note = f"best kernel{' (frame evicted)' if state == 'cold' else ''} = {ms(frame) / ms(floor):.2f} x floor" if frame else ""
        row(what, f"{ms(floor):.3f} ms", note)
    cold = marks.get("cpu_frame_cold/best")
    if cold:
        note = f"{ms(cold) / anchor_ms:.2f} x pixman" if anchor_ms else ""
        row("  CPU back-end, best kernel, frame evicted from every cache first", f"{ms(cold):.3f} ms", note)
    idle = marks.get("cpu_idle_frame")
    if idle:
        row("  CPU back-end, paused and faded: clear + present, nothing drawn", f"{ms(idle) * 1e6:.0f} ns", "")
    if "reference_frame" in marks:
        entry = marks["reference_frame"]
        note = f"{ms(entry) / anchor_ms:.1f} x pixman" if anchor_ms else ""
        row("  double-precision reference (scalar)", f"{ms(entry):.1f} ms", note)

    row("Accuracy against the reference (every channel of covered pixels)", "", "figure: largest / mean absolute / mean signed (bias), levels")
    order = ["cpu_accuracy/" + k for k in ("best", "avx512", "avx2", "sse2", "scalar")]
    order += sorted(k for k in marks if k.startswith("pixman_accuracy/"))
    for name in order:
        if name not in marks:
            continue
        entry = marks[name]
        who = name.replace("cpu_accuracy/", "CPU back-end, ").replace("pixman_accuracy/", "pixman, ")
        figure = f"{entry['largest']:.0f} / {entry['mean_abs']:.4f} / {entry['bias']:+.4f}"
        note = ""
        if name == "cpu_accuracy/best":
            ok = entry["largest"] <= LARGEST_GOAL and abs(entry["bias"]) <= BIAS_GOAL
            note = f"goal: largest <= {LARGEST_GOAL}, bias within +-{BIAS_GOAL}: {'met' if ok else 'MISSED'}"
        row(f"  {who}", figure, note)

    row("Animation without rasterising (null back-end)", "", "")
    update, body = marks.get("anim/update_phase"), marks.get("anim/frame_body_null")
    if update:
        row("  update phase: six walkers (and releasing their points)", f"{ms(update) * 1000:.2f} us", "")
    if body:
        row("  whole frame body: clear, update, 306 points drawn", f"{ms(body) * 1000:.2f} us",
            f"{ms(body) / 16.0 * 100:.3f} % of a 16 ms frame")
    if update and body:
        row("  draw phase bookkeeping (frame body - update)", f"{(ms(body) - ms(update)) * 1000:.2f} us", "")

    # Whole-system, pacing, paused, hidden-window and start-up rows: scripts/bench.sh may
    # leave program.json here, a list of [heading, [[what, figure, note], ...]] groups.
    program = os.path.join(folder, "program.json")
    if os.path.exists(program):
        with open(program) as f:
            groups = json.load(f)
        for heading, extra in groups:
            row(heading, "", "")
            for what, figure, note in extra:
                row(f"  {what}", figure, note)

    # lumora-render rows: bench/render/render_rows.py leaves render.json, rows as above.
    render = os.path.join(folder, "render.json")
    if os.path.exists(render):
        with open(render) as f:
            extra = json.load(f)
        row("lumora-render (the tool, whole runs)", "", "")
        for what, figure, note in extra:
            row(f"  {what}", figure, note)

    # lumora-saver at three window sizes (bench/saver/measure_saver.py), when measured.
    saver = os.path.join(folder, "saver.json")
    if os.path.exists(saver):
        with open(saver) as f:
            extra = json.load(f)
        row("Screensaver: the scene at the window's own pixel size", "", "")
        for what, figure, note in extra:
            row(f"  {what}", figure, note)

    # The program on sway at 100 % and 200 % beside Xvfb (bench/hidpi/measure_scale.py), when measured.
    hidpi = os.path.join(folder, "hidpi.json")
    if os.path.exists(hidpi):
        with open(hidpi) as f:
            extra = json.load(f)
        row("Wayland (headless sway, no GPU) beside X11 (Xvfb), and the high-density output", "", "")
        for what, figure, note in extra:
            row(f"  {what}", figure, note)

    cpu = context.get("mhz_per_cpu")
    print(f"Lumora benchmarks: {context.get('num_cpus', '?')} CPUs{f' at {cpu} MHz' if cpu else ''}; "
          "median of 5 runs; frame times are CPU time on one thread.")
    print()
    header = ("Measurement", "Figure", "Ratio / goal")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(3)]
    line = lambda cells: "| " + " | ".join(c.ljust(w) if i != 1 else c.rjust(w)
                                           for i, (c, w) in enumerate(zip(cells, widths))) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
