# Sourced: the one place a script reaches the machine's shared state. Needs log.sh.
#   as_root COMMAND...      runs COMMAND as root: directly when this is root, else through
#                           sudo (which may ask for a password); dies when neither can
#   machine_lock NAME [S]   waits at most S seconds (default 900) for the machine-wide
#                           lock NAME and holds it until machine_unlock NAME or the end of
#                           the script: two checkouts changing the same state take turns
#   machine_unlock NAME
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "'$1' must run as root, and sudo is not installed"
  fi
}

# Locks live where every user can make and open them; each user's lock file is opened
# read-only by the others, which is all flock needs.
machine_lock_dir() {
  local dir
  for dir in /run/lock /var/lock /tmp; do
    [[ -d $dir && -w $dir ]] && { echo "$dir"; return; }
  done
  die "no folder for the machine's locks (/run/lock, /var/lock or /tmp)"
}

declare -A machine_lock_fds=()
machine_lock() {
  local name=$1 seconds=${2:-900} file fd
  file=$(machine_lock_dir)/lumora-$name.lock
  [[ -e $file ]] || (umask 022 && : >>"$file") 2>/dev/null || true
  exec {fd}<"$file" || die "cannot open the lock $file"
  if ! flock -n "$fd"; then
    say "waiting for the machine's '$name' lock (another run holds it; at most $seconds s)"
    flock -w "$seconds" "$fd" || die "the machine's '$name' lock was not free after $seconds s ($file)"
  fi
  machine_lock_fds[$name]=$fd
}

machine_unlock() {
  local fd=${machine_lock_fds[$1]:-}
  [[ -n $fd ]] || return 0
  exec {fd}<&-
  unset "machine_lock_fds[$1]"
}
