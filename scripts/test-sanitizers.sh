#!/usr/bin/env bash
# Builds the unit tests, the soak and lumora-render with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) in build-asan and runs them there; any
# sanitizer report fails. The end-to-end window tests (label e2e) run in the normal build
# only. Called by scripts/test.sh; runs alone too (starts its own Xvfb if DISPLAY is unset).
#   LUMORA_CTEST_RESULTS  where CTest's JUnit files go (default build-asan/test-results)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh

build=build-asan
reports="$PWD/$build/sanitizer-reports"
results=${LUMORA_CTEST_RESULTS:-$PWD/$build/test-results}

cmake --preset sanitizers >/dev/null
cmake --build "$build"

if [[ -z "${DISPLAY:-}" ]]; then  # the GPU back-end's tests want an X server
  source scripts/lib/xvfb.sh
  start_xvfb
  trap stop_xvfb EXIT
fi

# A report aborts the process that made it (SIGABRT: no test expects that status, so the
# test fails). AddressSanitizer's and LeakSanitizer's reports are also written to files in
# $reports and fail the stage on their own; GCC's UBSan runtime writes to stderr only.
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"

# Mesa unloads its GL driver when the X connection closes, and LeakSanitizer, run at
# exit, then no longer sees the driver's globals: what they held looks leaked, from an
# unknown module that no suppression can name. Loading the driver up front keeps it
# mapped to the end. (The preload puts it before the sanitizer runtime; that is harmless,
# the driver does not define malloc.)
dri="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
if [[ -e "$dri" ]]; then
  export LD_PRELOAD="$dri${LD_PRELOAD:+ $LD_PRELOAD}"
  ASAN_OPTIONS+=":verify_asan_link_order=0"
fi

status=0
mkdir -p "$results"
ctest --test-dir "$build" --output-on-failure -j2 -LE e2e -E '^soak\.' \
  --output-junit "$results/sanitizers.xml" || status=1
# The soak checks that resident memory does not grow; the allocator's quarantine of freed
# blocks (256 MB by default) would grow it, so the soak gets a small one (still thousands
# of frames' worth of freed points, enough to catch a use after free).
ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=4" \
  ctest --test-dir "$build" --output-on-failure -LE e2e -R '^soak\.' \
  --output-junit "$results/sanitizers-soak.xml" || status=1

shopt -s nullglob
found=("$reports"/*)
if [[ ${#found[@]} -gt 0 ]]; then
  say "${#found[@]} sanitizer report(s):"
  for report in "${found[@]}"; do
    echo "--- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
