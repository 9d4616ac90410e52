#!/usr/bin/env python3
"""Whole-program measurement under X: CPU time per presented frame, frames per second
and their drift, resident memory and start-up time, for Lumora and for reference programs
run the same way in the same session. Presents are timestamped by the harness's probe
(LD_PRELOAD, harness/tick_shim.c); CPU and memory come from /proc. Prints one JSON object
per program."""
import argparse
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from rates import EventLog, cpu_seconds, half_rates, rate, status_kib  # noqa: E402

def fresh_log(path):
    """A log path with no file yet: a stale one would be read before the program starts."""
    if os.path.exists(path):
        os.remove(path)
    return path


def start_logged(argv, shim, log_path, stderr):
    """Starts a program with the probe logging its presents; returns it, its log and its
    start time."""
    env = dict(os.environ, LD_PRELOAD=shim, LUMORA_TEST_PRESENT_LOG=fresh_log(log_path))
    started = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    return proc, EventLog(log_path), started


def wait_for_presents(proc, log, count, deadline):
    """Waits until `count` presents are logged, the program ends, or the deadline passes."""
    while log.count() < count and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.001)


def measure(name, argv, shim, seconds, warmup, log_dir):
    proc, log, started = start_logged(argv, shim, os.path.join(log_dir, f"{name}.presents"), subprocess.PIPE)
    wait_for_presents(proc, log, 1, started + 10)
    if log.count() == 0:
        proc.kill()
        raise SystemExit(f"measure: {name} presented nothing: {proc.stderr.read().decode()[:300]}")
    first_present = log.times[0] / 1e9 - started

    time.sleep(warmup)
    cpu0, n0, t0 = cpu_seconds(proc.pid), log.count(), time.monotonic()
    time.sleep(seconds)
    cpu1, n1, t1 = cpu_seconds(proc.pid), log.count(), time.monotonic()
    rss, hwm = status_kib(proc.pid, "VmRSS"), status_kib(proc.pid, "VmHWM")
    proc.send_signal(signal.SIGINT)
    try:
        status = proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = "hung"

    times = log.times[n0:n1]
    first_half, second_half = half_rates(times)
    return {
        "program": name,
        "seconds": round(t1 - t0, 2),
        "frames": n1 - n0,
        "cpu_ms_per_frame": round(1000 * (cpu1 - cpu0) / max(1, n1 - n0), 3),
        "fps": round(rate(times), 3),
        "fps_first_half": round(first_half, 3),
        "fps_second_half": round(second_half, 3),
        "rss_mib": round(rss / 1024, 1),
        "peak_rss_mib": round(hwm / 1024, 1),
        "first_present_ms": round(1000 * first_present, 1),
        "exit_status": status,
    }


def startup(name, argv, shim, runs, log_dir, present_index):
    """Median time from exec to present number `present_index`, over `runs` starts."""
    samples = []
    for i in range(runs):
        proc, log, started = start_logged(argv, shim, os.path.join(log_dir, f"{name}-start{i}.presents"),
                                          subprocess.DEVNULL)
        wait_for_presents(proc, log, present_index, started + 10)
        if log.count() >= present_index:
            samples.append(log.times[present_index - 1] / 1e9 - started)
        if proc.poll() is None:
            proc.send_signal(signal.SIGINT)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    samples.sort()
    if not samples:
        raise SystemExit(f"measure: {name} never reached present {present_index}")
    return {"program": name, "startup_ms": round(1000 * samples[len(samples) // 2], 1),
            "runs": len(samples)}


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--warmup", type=float, default=3)
    ap.add_argument("--log-dir", default="/tmp")
    ap.add_argument("--run", nargs=2, action="append", default=[], metavar=("NAME", "CMD"),
                    help="measure a running program: name and command line")
    ap.add_argument("--startup", nargs=3, action="append", default=[],
                    metavar=("NAME", "PRESENT", "CMD"),
                    help="time from exec to the given present number")
    ap.add_argument("--startup-runs", type=int, default=9)
    args = ap.parse_args()
    for name, cmd in args.run:
        print(json.dumps(measure(name, cmd.split(), args.shim, args.seconds, args.warmup,
                                 args.log_dir)), flush=True)
    for name, index, cmd in args.startup:
        print(json.dumps(startup(name, cmd.split(), args.shim, args.startup_runs, args.log_dir,
                                 int(index))), flush=True)


if __name__ == "__main__":
    main()
