#!/usr/bin/env python3
"""Lumora's CPU per presented frame (all threads), the display server's own CPU per
Lumora frame and Lumora's resident memory, side by side in one run: on a headless sway
(no GPU: the CPU back-end presents through its wl_shm buffers) at scale 1 and at scale 2,
where the same 800 x 600 window draws 1600 x 1200 pixels, and on a private Xvfb (the X11
shared image). Presents are counted by the harness's probe (harness/tick_shim.c,
LD_PRELOAD), CPU time and memory come from /proc; the program runs without Wayland's
protocol log. Writes [what, figure, note] rows as
JSON for scripts/bench_table.py.

Usage: measure_scale.py --lumora PATH --shim PATH --render PATH --out FILE [--seconds N]
                        [--figures FILE]   (the measured figures as JSON too, with the
                                            OpenGL libraries mapped into Lumora on sway)"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "harness"))
import sdl_probe  # noqa: E402
import sway_test  # noqa: E402
import xserver  # noqa: E402
from rates import EventLog, cpu_seconds, status_kib  # noqa: E402

SCALE_GOAL = 4.5     # scale 2 against scale 1: four times the pixels, a little for the rest
WAYLAND_CPU_GOAL = 1.3   # Lumora on Wayland against Lumora on X11, CPU per frame
WAYLAND_RSS_GOAL = 1.5   # and resident memory
WARM_UP = 3.0        # seconds before measuring


def sample(program_pid, server_pid, present_log, seconds):
    """CPU ms per presented frame of the program and of the display server, frames per
    second and the program's resident MiB, over `seconds` after the warm-up."""
    time.sleep(WARM_UP)
    presents = EventLog(present_log).count
    cpu0, server0, frames0, start = cpu_seconds(program_pid), cpu_seconds(server_pid), presents(), time.monotonic()
    time.sleep(seconds)
    cpu1, server1, frames1, end = cpu_seconds(program_pid), cpu_seconds(server_pid), presents(), time.monotonic()
    frames = max(frames1 - frames0, 1)
    return {"cpu_ms_per_frame": 1000 * (cpu1 - cpu0) / frames, "server_ms_per_frame": 1000 * (server1 - server0) / frames,
            "fps": frames / (end - start), "rss_mib": status_kib(program_pid, "VmRSS") / 1024}


def on_sway(config, seconds):
    sway = sway_test.Sway(sway_test.unprivileged_user(), config)
    program = None
    try:
        program = sway_test.Program(sway, protocol_log=False)
        program.find_window()
        figures = sample(program.process.pid, sway.process.pid, program.present_log, seconds)
        return dict(figures, gl_libraries=sway_test.gl_libraries(program.process.pid))
    finally:
        if program is not None:
            program.stop()
        sway.close()


def on_xvfb(seconds):
    server = xserver.XServer()
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "presents")
        env = dict(server.env, LD_PRELOAD=os.path.abspath(sway_test.ARGS.shim), LUMORA_TEST_PRESENT_LOG=log)
        program = subprocess.Popen([sway_test.ARGS.lumora], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            xserver.wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > 0, "Lumora's first present on Xvfb")
            return sample(program.pid, server.process.pid, log, seconds)
        finally:
            program.kill()
            program.wait()
            server.close()


def verdict(ratio, goal):
    return f"goal <= {goal}: {'met' if ratio <= goal else 'NOT met'}"


def rows_of(at1, at2, x11):
    cpu_ratio = at1["cpu_ms_per_frame"] / x11["cpu_ms_per_frame"]
    rss_ratio = at1["rss_mib"] / x11["rss_mib"]
    scale_ratio = at2["cpu_ms_per_frame"] / at1["cpu_ms_per_frame"]
    return [
        ["Lumora on sway, scale 1 (800 x 600 pixels): CPU per frame", f"{at1['cpu_ms_per_frame']:.3f} ms",
         f"{cpu_ratio:.2f}x on Xvfb ({verdict(cpu_ratio, WAYLAND_CPU_GOAL)}); {at1['fps']:.2f} frames/s"],
        ["  sway's own CPU per Lumora frame", f"{at1['server_ms_per_frame']:.3f} ms", "headless, pixman"],
        ["Lumora on sway, scale 2 (1600 x 1200 pixels): CPU per frame", f"{at2['cpu_ms_per_frame']:.3f} ms",
         f"{scale_ratio:.2f}x scale 1 ({verdict(scale_ratio, SCALE_GOAL)}); {at2['fps']:.2f} frames/s"],
        ["  sway's own CPU per Lumora frame", f"{at2['server_ms_per_frame']:.3f} ms", ""],
        ["Lumora on Xvfb (800 x 600): CPU per frame", f"{x11['cpu_ms_per_frame']:.3f} ms",
         f"anchor; {x11['fps']:.2f} frames/s"],
        ["  Xvfb's own CPU per Lumora frame", f"{x11['server_ms_per_frame']:.3f} ms", ""],
        ["Lumora on sway: resident memory", f"{at1['rss_mib']:.1f} MiB",
         f"{rss_ratio:.2f}x on Xvfb ({verdict(rss_ratio, WAYLAND_RSS_GOAL)}); {at2['rss_mib']:.1f} MiB at scale 2"],
        ["Lumora on Xvfb: resident memory", f"{x11['rss_mib']:.1f} MiB", "anchor"],
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--figures")
    sway_test.ARGS = parser.parse_args()
    sway_test.ARGS.saver = None
    x11 = on_xvfb(sway_test.ARGS.seconds)
    at1 = on_sway(sway_test.SWAY_CONFIG, sway_test.ARGS.seconds)
    at2 = on_sway(sway_test.SWAY_CONFIG_SCALE_2, sway_test.ARGS.seconds)
    rows = rows_of(at1, at2, x11)
    with open(sway_test.ARGS.out, "w") as out:
        json.dump(rows, out)
    if sway_test.ARGS.figures:
        with open(sway_test.ARGS.figures, "w") as out:
            sdl3 = sdl_probe.sdl3_underneath()
            sdl = ".".join(map(str, sdl_probe.sdl_version())) + (f" (SDL3 {sdl3})" if sdl3 else "")
            json.dump({"sdl": sdl, "sway_scale_1": at1, "sway_scale_2": at2, "xvfb": x11}, out)
    for row in rows:
        print(" | ".join(row))


if __name__ == "__main__":
    main()
