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
KERNELS = ("best", "avx512", "avx2", "sse2", "scalar")
FRAME_MS = 16.0       # the program's frame
# Rows other measurements leave beside frame.json: file, heading ([what, figure, note]
# rows), or None where the file holds [heading, rows] groups of its own.
MEASURED_ELSEWHERE = (
    ("program.json", None),  # whole-system, pacing, paused, hidden-window and start-up
    ("render.json", "lumora-render (the tool, whole runs)"),
    ("saver.json", "Screensaver: the scene at the window's own pixel size"),
    ("power.json", "Power setting: every Nth frame drawn, 1920 x 1080"),
    # the program on sway at 100 % and 200 % beside Xvfb
    ("hidpi.json", "Wayland (headless sway, no GPU) beside X11 (Xvfb), and the high-density output"),
)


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
        result[name.replace("/iterations:1", "").replace("/manual_time", "").replace("/real_time", "")] = entry
    return result, data.get("context", {})


def ms(entry, key="cpu_time"):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry[key] * scale


def pixman_anchor(marks):
    """The pixman arrangements by name, and the fastest one's name and time (the anchor)."""
    pixman = {k: v for k, v in marks.items() if k.startswith("pixman_frame/")}
    if not pixman:
        return pixman, None, None
    name, entry = min(pixman.items(), key=lambda kv: ms(kv[1]))
    return pixman, name, ms(entry)


def kernel_rows(marks, anchor_ms):
    rows = []
    for kernel in KERNELS:
        entry = marks.get(f"cpu_frame/{kernel}")
        if entry is None:
            rows.append((f"  CPU back-end, {kernel} kernel", "n/a", "not available on this CPU"))
            continue
        note = f"{ms(entry) / anchor_ms:.2f} x pixman" if anchor_ms else "pixman not measured"
        if kernel == "best" and anchor_ms:
            ok = ms(entry) / anchor_ms <= FRAME_GOAL
            note += f"  (goal <= {FRAME_GOAL}: {'met' if ok else 'MISSED'})"
        rows.append((f"  CPU back-end, {kernel} kernel", f"{ms(entry):.3f} ms", note))
    return rows


def pixman_rows(pixman, anchor_name, anchor_ms):
    rows = []
    for name, entry in sorted(pixman.items()):
        arrangement = name.split("/", 1)[1]
        note = "anchor (fastest)" if name == anchor_name else f"{ms(entry) / anchor_ms:.2f} x anchor"
        rows.append((f"  pixman, {arrangement}", f"{ms(entry):.3f} ms", note))
    return rows


def memory_floor_rows(marks):
    """The same pixels read, added to and written once per sprite, and nothing else; the
    best kernel's distance to it, hot and with the frame evicted."""
    rows = []
    for state in ("hot", "cold"):
        floor = marks.get(f"memory_floor/{state}")
        if floor is None:
            continue
        pixels = floor.get("pixels")
        what = (f"  memory floor, {state}: {pixels / 1e6:.2f} M pixels read-modified-written" if pixels
                else f"  memory floor, {state}")
        frame = marks.get("cpu_frame/best") if state == "hot" else marks.get("cpu_frame_cold/best")
        note = (f"best kernel{' (frame evicted)' if state == 'cold' else ''} = {ms(frame) / ms(floor):.2f} x floor"
                if frame else "")
        rows.append((what, f"{ms(floor):.3f} ms", note))
    return rows


def other_frame_rows(marks, anchor_ms):
    """The evicted frame, the paused-and-faded frame and the double-precision reference."""
    rows = []
    cold = marks.get("cpu_frame_cold/best")
    if cold:
        note = f"{ms(cold) / anchor_ms:.2f} x pixman" if anchor_ms else ""
        rows.append(("  CPU back-end, best kernel, frame evicted from every cache first", f"{ms(cold):.3f} ms", note))
    idle = marks.get("cpu_idle_frame")
    if idle:
        rows.append(("  CPU back-end, paused and faded: clear + present, nothing drawn", f"{ms(idle) * 1e6:.0f} ns", ""))
    if "reference_frame" in marks:
        entry = marks["reference_frame"]
        note = f"{ms(entry) / anchor_ms:.1f} x pixman" if anchor_ms else ""
        rows.append(("  double-precision reference (scalar)", f"{ms(entry):.1f} ms", note))
    return rows


def frame_rows(marks):
    pixman, anchor_name, anchor_ms = pixman_anchor(marks)
    return ([("Steady-state frame: clear + 306 sprites, one thread", "", "")]
            + kernel_rows(marks, anchor_ms) + pixman_rows(pixman, anchor_name, anchor_ms)
            + memory_floor_rows(marks) + other_frame_rows(marks, anchor_ms))


def accuracy_rows(marks):
    rows = [("Accuracy against the reference (every channel of covered pixels)", "",
             "figure: largest / mean absolute / mean signed (bias), levels")]
    order = ["cpu_accuracy/" + k for k in KERNELS]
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
        rows.append((f"  {who}", figure, note))
    return rows


def animation_rows(marks):
    rows = [("Animation without rasterising (null back-end)", "", "")]
    update, body = marks.get("anim/update_phase"), marks.get("anim/frame_body_null")
    if update:
        rows.append(("  update phase: six walkers (and releasing their points)", f"{ms(update) * 1000:.2f} us", ""))
    if body:
        rows.append(("  whole frame body: clear, update, 306 points drawn", f"{ms(body) * 1000:.2f} us",
                     f"{ms(body) / FRAME_MS * 100:.3f} % of a 16 ms frame"))
    if update and body:
        rows.append(("  draw phase bookkeeping (frame body - update)", f"{(ms(body) - ms(update)) * 1000:.2f} us", ""))
    return rows


SETTINGS = (("default", "6 comets, trail 51: 306 points"),
            ("comets24_trail100", "--comets 24 --trail 100: 2,400 points"),
            ("comets60_trail255", "--comets 60 --trail 255: 15,300 points"))
SETTINGS_SIZES = ("800x600", "1920x1080")
THREADS_GOAL = 0.6      # 24 x 100 at 1920 x 1080: two threads' frame against one's
PER_SPRITE_GOAL = 1.3   # 60 x 255: the frame's cost a sprite against the steady frame's floor a sprite
STEADY_SPRITES = 306


def settings_rows(marks):
    """Whole steady frames at each setting and size, on one drawing thread and on two,
    and the heaviest frame's cost a sprite against the memory floor."""
    rows = [("Settings: a whole steady frame (wall time), CPU back-end, best kernel", "", "")]
    for size in SETTINGS_SIZES:
        for key, what in SETTINGS:
            one = marks.get(f"settings_frame/{key}/{size}/threads:1")
            two = marks.get(f"settings_frame/{key}/{size}/threads:2")
            if not one:
                continue
            share = f"{ms(one, 'real_time') / FRAME_MS * 100:.1f} % of a 16 ms frame"
            rows.append((f"  {what}, {size.replace('x', ' x ')}, 1 thread", f"{ms(one, 'real_time'):.3f} ms", share))
            if two:
                ratio = ms(two, "real_time") / ms(one, "real_time")
                note = f"{ratio:.2f}x one thread"
                if key == "comets24_trail100" and size == "1920x1080":
                    note += f" (goal <= {THREADS_GOAL}: {'met' if ratio <= THREADS_GOAL else 'MISSED'})"
                rows.append((f"  {what}, {size.replace('x', ' x ')}, 2 threads", f"{ms(two, 'real_time'):.3f} ms", note))
    heavy = marks.get("settings_frame/comets60_trail255/800x600/threads:1")
    floor = marks.get("memory_floor/hot")
    same_floor = marks.get("settings_floor/comets60_trail255/800x600")
    if heavy and floor:
        per_sprite = ms(heavy, "real_time") / 15300 * 1000
        floor_per_sprite = ms(floor) / STEADY_SPRITES * 1000
        ratio = per_sprite / floor_per_sprite
        note = (f"{ratio:.2f}x the steady frame's floor a sprite, {floor_per_sprite:.3f} us "
                f"(goal <= {PER_SPRITE_GOAL}: {'met' if ratio <= PER_SPRITE_GOAL else 'MISSED'})")
        if same_floor:
            note += f"; {ms(heavy, 'real_time') / ms(same_floor):.2f}x its own frame's floor"
        rows.append(("  --comets 60 --trail 255, 800 x 600, one thread: cost a sprite", f"{per_sprite:.3f} us", note))
    return rows


def rows_measured_elsewhere(folder):
    """The rows of the other measurements' files that are present, under their headings."""
    rows = []
    for file, heading in MEASURED_ELSEWHERE:
        path = os.path.join(folder, file)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            data = json.load(f)
        groups = data if heading is None else [(heading, data)]
        for group_heading, extra in groups:
            rows.append((group_heading, "", ""))
            rows += [(f"  {what}", figure, note) for what, figure, note in extra]
    return rows


def print_table(rows, context):
    cpu = context.get("mhz_per_cpu")
    cores = len(os.sched_getaffinity(0))
    print(f"Lumora benchmarks: {context.get('num_cpus', '?')} CPUs{f' at {cpu} MHz' if cpu else ''}, "
          f"run on {cores} of them; median of 5 runs; steady-frame times are CPU time on one thread, "
          "the settings' frames wall time.")
    print()
    header = ("Measurement", "Figure", "Ratio / goal")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(3)]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) if i != 1 else c.rjust(w)
                                 for i, (c, w) in enumerate(zip(cells, widths))) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main(folder):
    marks, context = load_benchmarks(os.path.join(folder, "frame.json"))
    rows = (frame_rows(marks) + accuracy_rows(marks) + animation_rows(marks) + settings_rows(marks)
            + rows_measured_elsewhere(folder))
    print_table(rows, context)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
