#!/usr/bin/env bash
# Fuzzes the PNG loader with libFuzzer for a bounded time and prints what it reached.
# Usage: scripts/fuzz.sh [seconds]   (default 60). Builds in build-fuzz with clang,
# seeds the corpus from assets/blend.png and tests/assets/fixtures, exits 1 on a crash.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/log.sh"
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { say "seconds must be a whole number, got '$seconds'"; exit 2; }
build="$root/build-fuzz"
corpus="$build/corpus"
artifacts="$build/artifacts"
log="$build/fuzz.log"

command -v clang++ >/dev/null || { say "clang++ not found (scripts/install-deps.sh test)"; exit 2; }

(cd "$root" && cmake --preset fuzz >/dev/null)
cmake --build "$build" --target fuzz_png_loader >/dev/null

mkdir -p "$corpus" "$artifacts"
cp "$root/assets/blend.png" "$corpus/"
cp "$root"/tests/gfx/fixtures/*.png "$corpus/"
shopt -s nullglob
for kept in "$root"/tests/gfx/fixtures/*.bin; do cp "$kept" "$corpus/"; done

echo "Fuzzing the PNG loader for ${seconds} s (log: $log)"
status=0
"$build/tests/fuzz/fuzz_png_loader" "$corpus" -dict="$root/tests/fuzz/png.dict" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
echo "executions: ${execs:-?} (${rate:-?}/s); corpus $(ls "$corpus" | wc -l) inputs"
echo "last status: ${last:-none}"
if [[ $status -ne 0 ]]; then
  say "the fuzzer stopped with status $status; inputs it kept:"
  ls -1 "$artifacts" >&2 || true
  echo "Copy each into tests/gfx/fixtures/ (as NAME.bin) to keep it as a regression input." >&2
  grep -E 'ERROR|SUMMARY' "$log" | head -5 >&2 || true
  exit 1
fi
