#!/usr/bin/env bash
# Installs the benchmark dependencies, builds Release in build-bench, runs the benchmarks
# and prints one table of figures and ratios. Takes a minute or two.
# Usage: scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh bench

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target lumora_bench

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# The steady-state frame on the CPU back-end (every kernel), pixman, the double-precision
# reference, accuracy, and the animation's phases: five runs each, medians reported.
echo "Running the frame benchmarks..." >&2
if ! build-bench/bench/lumora_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/frame.json" --benchmark_out_format=json >"$results/frame.log" 2>&1; then
  cat "$results/frame.log" >&2
  echo "bench.sh: the frame benchmarks failed" >&2
  exit 1
fi

# --- Whole-program measurement and start-up -------------------------------------------
# Measure the real program and its peers here and write "$results/program.json": a JSON
# list of [what, figure, note] rows, which scripts/bench_table.py appends to the table.
# -----------------------------------------------------------------------------------------

python3 scripts/bench_table.py "$results"
