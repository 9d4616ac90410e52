# Sourced: start_xvfb starts a private Xvfb on a free display with a session bus of its
# own and exports DISPLAY and DBUS_SESSION_BUS_ADDRESS; stop_xvfb ends both. They are
# started as the window tests start theirs (harness/xserver.py), by a small keeper
# process that is this shell's child.
start_xvfb() {
  local answer display="" bus=""
  answer=$(mktemp -u "${TMPDIR:-/tmp}/lumora-xvfb.XXXXXX")
  mkfifo "$answer"
  python3 "$(dirname "${BASH_SOURCE[0]}")/../../harness/xserver.py" serve >"$answer" &
  XVFB_PID=$!
  { read -r display && read -r bus; } <"$answer" || true
  rm -f "$answer"
  if [[ -z $display ]]; then
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    echo "xvfb.sh: could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=$display
  export DBUS_SESSION_BUS_ADDRESS=$bus
}

stop_xvfb() {
  if [[ -n "${XVFB_PID:-}" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
