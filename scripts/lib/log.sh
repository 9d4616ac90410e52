# Sourced by every script: its messages, one line each under the script's name.
#   say MESSAGE...          "NAME: MESSAGE" on standard error
#   die MESSAGE...          says it and exits 1
#   quietly LOG COMMAND...  runs a long step into LOG; when it fails, shows the log's last
#                           30 lines and dies naming the step and the log
script_name=${script_name:-$(basename "$0")}

say() { echo "$script_name: $*" >&2; }

die() {
  say "$*"
  exit 1
}

quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "failed: $* (log: $log)"
  fi
}
