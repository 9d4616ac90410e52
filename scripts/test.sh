#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test stage, each to its end even when an
# earlier one failed; ends with one line over all of them, "N passed, N failed, N skipped"
# (each test of a CTest run counted once, each other stage once). What did not run is
# named with its reason; under CI=true anything skipped fails the run.
# Usage: scripts/test.sh [STAGE...]   build ctest web fuzz sanitizers package debian13 windows
#                                      (default: all, in that order)
#   LUMORA_CTEST_ARGS    more ctest options for the ctest stage (e.g. "-R ^e2e_")
#   LUMORA_FUZZ_SECONDS  the fuzz stage's time (default 60)
#   LUMORA_SKIP_WINDOWS  =1 leaves the Windows stage out of a local run; CI always runs it
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/stages.sh
source scripts/lib/xvfb.sh
all_stages=(build ctest web fuzz sanitizers package debian13 windows)

# What every test needs, and the build with the tests and the benchmarks.
stage_build() {
  scripts/install-deps.sh test
  cmake --preset tests >/dev/null
  cmake --build build
}

# Every CTest test of the build; the end-to-end ones each start X servers of their own,
# the rest that want a display share this private one.
stage_ctest() {
  start_xvfb
  trap stop_xvfb EXIT
  # shellcheck disable=SC2086  # the options are words
  ctest --test-dir build --output-on-failure -j2 --output-junit "$stage_results/ctest.xml" \
    ${LUMORA_CTEST_ARGS:-}
}

# The WebAssembly page: the rasteriser's kernels under node, then the page in headless
# chromium and firefox-esr: same pixels as lumora-render, its layout, its pace,
# Space and taps, and its error lines (the libraries' cache lives outside the checkout).
stage_web() { scripts/test-web.sh; }

# The PNG loader under libFuzzer with AddressSanitizer, for a bounded time.
stage_fuzz() { scripts/fuzz.sh "${LUMORA_FUZZ_SECONDS:-60}"; }

# Unit tests, soak and lumora-render again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (window tests excluded); any report fails.
stage_sanitizers() { LUMORA_CTEST_RESULTS=$stage_results scripts/test-sanitizers.sh; }

# The .deb built, checked by lintian, desktop-file-validate and appstreamcli, installed on
# this machine, run under Xvfb, and purged again even when a check fails.
stage_package() { scripts/test-package.sh; }

# Debian 13: the build and every CTest test in a Debian 13 root made with debootstrap
# (kept in /var/cache/lumora), the window, saver and Wayland tests again under SDL3's
# sdl2-compat, and this machine's package installed and run there.
stage_debian13() { LUMORA_CTEST_RESULTS=$stage_results scripts/test-debian13.sh; }

# Both Windows builds under Wine, the 32-bit one under qemu-i386 where the kernel cannot
# run it. A new machine first cross-builds SDL2 and libpng (kept in /var/cache/lumora);
# the tests take about 11 minutes, most of it the emulated 32-bit run.
stage_windows() { scripts/test-windows.sh; }

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] || { say "unknown stage '$stage' (${all_stages[*]})"; exit 2; }
done
for stage in "${stages[@]}"; do
  if [[ $stage == windows && ${CI:-} != true && -n ${LUMORA_SKIP_WINDOWS:-} ]]; then
    skip_stage windows "LUMORA_SKIP_WINDOWS=$LUMORA_SKIP_WINDOWS"
  else
    run_stage "$stage" "stage_$stage"
  fi
done
report_stages
