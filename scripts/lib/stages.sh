# Sourced by test.sh: runs its stages, each to its end even after another failed, and
# keeps the tally: every test of a CTest run counts once (read from its JUnit file), every
# other stage counts once. Needs log.sh.
#   run_stage NAME COMMAND...    runs COMMAND with `set -e` in a subshell; a stage that
#                                runs CTest leaves its JUnit files in $stage_results
#   skip_stage NAME WHY          counts NAME as skipped
#   report_stages                says what failed and what was skipped, then the summary
#                                line "N passed, N failed, N skipped"; returns 1 when
#                                anything failed, or under CI=true when anything was skipped
passed=0 failed=0 skipped=0
failures=() skips=()
stage_results=

run_stage() {
  local name=$1 started=$SECONDS status=0 errexit=${-//[^e]/}
  shift
  stage_results=$(mktemp -d)
  echo "== stage $name" >&2
  set +e
  (set -e; "$@")
  status=$?
  [[ -z $errexit ]] || set -e
  tally_stage "$name" "$status"
  rm -rf "$stage_results"
  say "stage $name: $( ((status == 0)) && echo passed || echo "failed (status $status)") in $(minutes $((SECONDS - started)))"
}

minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

skip_stage() {
  skipped=$((skipped + 1))
  skips+=("stage $1: $2")
  say "stage $1: skipped ($2)"
}

# The stage's tests when it ran CTest, else the stage itself. A stage that failed with
# every test passing (a build, a sanitizer report) is one failure more.
tally_stage() {
  local name=$1 status=$2 files=("$stage_results"/*.xml)
  if [[ ! -e ${files[0]} ]]; then
    if ((status == 0)); then passed=$((passed + 1)); else failed=$((failed + 1)) failures+=("stage $name (status $status)"); fi
    return 0
  fi
  local before=$failed
  tally_junit "$name" "${files[@]}"
  if ((status != 0 && failed == before)); then
    failed=$((failed + 1))
    failures+=("stage $name (status $status, after its tests)")
  fi
}

tally_junit() {
  local name=$1 kind rest p f s
  shift
  while IFS=' ' read -r kind rest; do
    case $kind in
      counts) read -r p f s <<<"$rest"; passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s)) ;;
      failed) failures+=("$rest ($name)") ;;
      skipped) skips+=("${rest%%$'\t'*} ($name): ${rest#*$'\t'}") ;;
    esac
  done < <(python3 scripts/lib/ctest_results.py "$@" ||
           printf 'counts 0 1 0\nfailed its JUnit files, which could not be read\n')
}

report_stages() {
  local line status=0
  for line in "${skips[@]}"; do say "skipped: $line"; done
  for line in "${failures[@]}"; do say "failed: $line"; done
  ((failed == 0)) || status=1
  if [[ ${CI:-} == true ]] && ((skipped > 0)); then
    say "under CI a test or stage that did not run fails the run: $skipped skipped"
    status=1
  fi
  say "$passed passed, $failed failed, $skipped skipped"
  return $status
}
