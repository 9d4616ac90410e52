#!/usr/bin/env bash
# Checks that CI cannot pass while a test did not run. sway, which the Wayland test starts
# as a user of its own, is replaced for this check alone by one that cannot start (a bind
# mount over the real binary in a private mount namespace: the rest of the machine never
# sees it), and test.sh's ctest stage runs that test. Under CI=true the run must fail,
# naming the test and the reason sway gave; without CI it must pass, listing the skip.
# Needs root or sudo (the mount namespace) and the build (scripts/test.sh build).
# Usage: scripts/check-skips-fail-ci.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/machine.sh

test_name=e2e_wayland_sway_test
broken_words="this sway cannot start: replaced for a check"

if [[ ${1:-} != --inside ]]; then
  [[ -f build/build.ninja ]] || die "no build: run scripts/test.sh build first"
  sway=$(command -v sway) || die "sway is not installed (scripts/install-deps.sh test)"
  as_root unshare --mount --propagation private "$0" --inside "$sway"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\necho "%s" >&2\nexit 1\n' "$broken_words" >"$work/sway"
chmod 755 "$work/sway"
mount --bind "$work/sway" "$2"
! sway --version >/dev/null 2>&1 || die "sway still starts inside the namespace"

# test.sh's ctest stage on the one test, under CI or not; its output and status.
run_stage_alone() {
  local ci=$1 status=0
  env CI="$ci" LUMORA_CTEST_ARGS="-R ^${test_name}\$" scripts/test.sh ctest >"$work/out" 2>&1 || status=$?
  echo "$status"
}

expect_line() {
  grep -qF -- "$1" "$work/out" || { cat "$work/out" >&2; die "CI=$2: no line with '$1' in test.sh's output"; }
}

status=$(run_stage_alone true)
[[ $status -ne 0 ]] || { cat "$work/out" >&2; die "CI=true passed with sway unable to start"; }
expect_line "skipped: $test_name (ctest): sway cannot start here" true
expect_line "$broken_words" true
expect_line "under CI a test or stage that did not run fails the run: 1 skipped" true
[[ $(tail -n 1 "$work/out") == "test.sh: 0 passed, 0 failed, 1 skipped" ]] ||
  die "CI=true: the last line is '$(tail -n 1 "$work/out")'"
say "CI=true: test.sh failed (status $status) and named the skip:"
grep -F "skipped: $test_name" "$work/out" >&2

status=$(run_stage_alone "")
[[ $status -eq 0 ]] || { cat "$work/out" >&2; die "outside CI a skip failed the run (status $status)"; }
expect_line "skipped: $test_name (ctest): sway cannot start here" ""
say "outside CI: test.sh passed and listed the skip: $(tail -n 1 "$work/out")"
