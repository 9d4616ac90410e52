#!/usr/bin/env python3
"""Measures the real program on a private Xvfb (not a test; prints figures): the frame
timer's tick rate and drift, the present rate, and how soon it ends after Escape.

    tests/e2e/measure_tick_rate.py --lumora build/lumora \\
        --shim build/harness/lumora_tick_shim.so [--seconds 10] [--render-driver opengl]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

import lumora_e2e as e2e
from rates import EventLog, gaps_ms, last_seconds, rate

TIMER_PERIOD_NS = 16_000_000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--render-driver")
    e2e.ARGS = args = parser.parse_args()

    server = e2e.XServer()
    try:
        with tempfile.TemporaryDirectory() as scratch:
            ticks_log = os.path.join(scratch, "ticks")
            presents_log = os.path.join(scratch, "presents")
            extra = {"LUMORA_TEST_PRESENT_LOG": presents_log}
            if args.render_driver:
                extra["SDL_RENDER_DRIVER"] = args.render_driver
            program = e2e.Program(server, tick_log=ticks_log, extra_env=extra)
            program.find_window()
            time.sleep(args.seconds + 0.5)
            asked = time.monotonic()
            program.key("Escape")
            status = program.wait_end(5)
            exit_ms = (time.monotonic() - asked) * 1000
            program.stop()
            ticks = EventLog(ticks_log).refresh().times
            presents = EventLog(presents_log).refresh().times
    finally:
        server.close()

    # The last `seconds` of the run, after start-up has settled.
    window = last_seconds(ticks, args.seconds)
    lateness_ms = [(t - ticks[0] - TIMER_PERIOD_NS * n) / 1e6 for n, t in enumerate(ticks)]
    shown = last_seconds(presents, args.seconds, end=ticks[-1])
    present_rate = rate(shown)
    gaps = gaps_ms(shown)

    print(f"ticks: {len(window)} in the last {args.seconds:g} s = {rate(window):.3f}/s "
          f"(whole run {rate(ticks):.4f}/s; 62.5 expected)")
    print(f"tick n against first tick + 16 ms * n: median {statistics.median(lateness_ms):.3f} ms late, "
          f"worst {max(lateness_ms):.3f} ms, last {lateness_ms[-1]:.3f} ms (no drift: the last stays near 0)")
    if gaps:
        print(f"presents: {present_rate:.2f}/s, gaps median {statistics.median(gaps):.2f} ms, "
              f"99th percentile {gaps[int(0.99 * (len(gaps) - 1))]:.2f} ms, worst {gaps[-1]:.2f} ms")
    print(f"Escape: status {status}, ended at most {exit_ms:.0f} ms after xdotool was started")
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
