#!/usr/bin/env python3
"""Prints Lumora's present rate, CPU time per presented frame (all threads) and resident
memory on a headless sway, where the CPU back-end's frames go through SDL's accelerated
window surface. Usage: measure_sway.py --lumora build/lumora --shim
build/harness/lumora_tick_shim.so [--seconds N]"""
import argparse
import os
import sys
import time

import sway_test

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from rates import EventLog, cpu_seconds, status_kib  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    sway_test.ARGS = parser.parse_args()
    sway = sway_test.Sway(sway_test.unprivileged_user())
    program = None
    try:
        program = sway_test.Program(sway)
        program.find_window()
        time.sleep(3.0)  # warm-up
        presents = EventLog(program.present_log).count
        pid = program.process.pid
        cpu0, frames0, start = cpu_seconds(pid), presents(), time.monotonic()
        time.sleep(sway_test.ARGS.seconds)
        cpu1, frames1, end = cpu_seconds(pid), presents(), time.monotonic()
        frames = frames1 - frames0
        print(f"frames per second {frames / (end - start):.2f}, CPU per presented frame "
              f"{1000 * (cpu1 - cpu0) / frames:.2f} ms, resident {status_kib(pid, 'VmRSS') / 1024:.1f} MiB")
    finally:
        if program is not None:
            program.stop()
        sway.close()


if __name__ == "__main__":
    main()
