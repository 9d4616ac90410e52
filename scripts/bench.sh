#!/usr/bin/env bash
# Installs the benchmark dependencies, builds Release in build-bench, runs the benchmarks
# and prints one table of figures and ratios. Takes about eight minutes once build-bench
# exists. Everything runs on two processors, as on a machine that has no more:
# BENCH_CORES (taskset's list, default the last two this shell may use) says which.
# Usage: scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh

cores=${BENCH_CORES:-$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[-2:])))')}
taskset -pc "$cores" $$ >/dev/null  # this shell, and so every program it starts from now on

scripts/install-deps.sh bench

cmake --preset bench >/dev/null
cmake --build build-bench --target lumora_bench >&2

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# The steady-state frame on the CPU back-end (every kernel), pixman, the double-precision
# reference, accuracy, the animation's phases, and whole frames of the heavier settings on
# one drawing thread and on two: five runs each, medians reported.
echo "Running the frame benchmarks..." >&2
if ! build-bench/bench/lumora_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/frame.json" --benchmark_out_format=json >"$results/frame.log" 2>&1; then
  cat "$results/frame.log" >&2
  die "the frame benchmarks failed"
fi

# --- Whole-system measurement and start-up ----------------------------------------------
# (on the processors above, with the X server: what a program costs a 2-core machine)
# The real program on a private Xvfb beside the project's naive SDL peer (bench/naive_peer),
# each with the X server's own CPU and wake-ups: running for PROGRAM_SECONDS (default 60,
# also the pacing row) and PEER_SECONDS (20); stopped by SIGSTOP for 3 s and continued;
# unmapped and covered for HIDDEN_SECONDS (5) each; paused and faded for PAUSED_SECONDS
# (5); then exec-to-first-present beside a minimal SDL program, STARTUP_RUNS (21) starts
# each. Presents are timestamped by the harness's LD_PRELOAD probe, CPU comes from /proc.
# Nothing in the program changes for it.
cmake --build build-bench --target lumora lumora_tick_shim lumora_naive_peer >/dev/null
cc -O2 -o "$results/floor" bench/program/minimal_window.c $(sdl2-config --cflags --libs)
echo "Measuring the programs and the X server under Xvfb (about $(( ${PROGRAM_SECONDS:-60} + ${PEER_SECONDS:-20} + 2 * ${HIDDEN_SECONDS:-5} + ${PAUSED_SECONDS:-5} + 70 )) s)..." >&2
python3 bench/program/measure.py --shim build-bench/harness/lumora_tick_shim.so --log-dir "$results" \
  --lumora build-bench/lumora --peer build-bench/bench/naive_peer/lumora_naive_peer --floor "$results/floor" \
  --seconds "${PROGRAM_SECONDS:-60}" --peer-seconds "${PEER_SECONDS:-20}" --hidden-seconds "${HIDDEN_SECONDS:-5}" \
  --paused-seconds "${PAUSED_SECONDS:-5}" --startup-runs "${STARTUP_RUNS:-21}" >"$results/program.lines"
python3 bench/program/program_rows.py "$results/program.lines" "$results/program.json"
# lumora-saver's CPU per frame and the X server's at 800 x 600, 1920 x 1080 and 3840 x 2160
# windows, and with the heavier settings at 1920 x 1080 on one drawing thread and on two.
cmake --build build-bench --target lumora-saver >/dev/null
echo "Measuring lumora-saver at three window sizes and two heavier settings..." >&2
python3 bench/saver/measure_saver.py --saver build-bench/lumora-saver --shim build-bench/harness/lumora_tick_shim.so \
  --seconds "${SAVER_SECONDS:-10}" --cores "$cores" --out "$results/saver.json"
# -----------------------------------------------------------------------------------------

# The power setting: lumora-saver at 1920 x 1080 with --draw-every 1, 2 and 4, CPU and
# wake-ups per second (POWER_SECONDS, default 10, each).
echo "Measuring the power setting..." >&2
python3 bench/power/measure_power.py --saver build-bench/lumora-saver --shim build-bench/harness/lumora_tick_shim.so \
  --seconds "${POWER_SECONDS:-10}" --out "$results/power.json"
# -----------------------------------------------------------------------------------------

# --- Wayland beside X11: the program on a headless sway without a GPU at scale 1 and at
# scale 2 and on a private Xvfb, with the compositor's and the X server's own CPU and the
# program's resident memory (HIDPI_SECONDS, default 10, each).
cmake --build build-bench --target lumora lumora_tick_shim lumora-render >/dev/null
echo "Measuring Lumora on sway at scale 1 and 2 and on Xvfb..." >&2
python3 bench/hidpi/measure_scale.py --lumora build-bench/lumora --shim build-bench/harness/lumora_tick_shim.so \
  --render build-bench/lumora-render --seconds "${HIDPI_SECONDS:-10}" --out "$results/hidpi.json" >&2
# -----------------------------------------------------------------------------------------

# --- lumora-render: the last frame alone as a PNG against no picture, the video stream
# against real time (CPU and wall time of whole runs, medians of five), and a 1920 x 1080
# video's frames a second into /dev/null and through a pipe.
cmake --build build-bench --target lumora-render >/dev/null
echo "Timing lumora-render..." >&2
python3 bench/render/render_rows.py build-bench/lumora-render "$results/render.json"
# -----------------------------------------------------------------------------------------

python3 scripts/bench_table.py "$results"
