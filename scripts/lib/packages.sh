# Sourced: the one way the scripts install and remove Debian packages, as root or through
# sudo (machine.sh), one run of Lumora's scripts at a time, waiting a bounded time for apt.
# Needs log.sh and machine.sh.
#   installed PACKAGE         whether PACKAGE is installed (for this machine's architecture,
#                             or the one its name gives: wine32:i386)
#   install_missing PACKAGE...  installs those not installed yet; silent when none are
#   apt_get ARGUMENTS...      apt-get as root, non-interactive, quiet, answering yes
apt_lock_seconds=900  # another apt on the machine (unattended upgrades) may hold dpkg's lock

installed() {
  dpkg-query -W -f='${binary:Package} ${Status}\n' "$1" 2>/dev/null |
    awk -v p="$1" -v a="$(dpkg --print-architecture)" \
      '($1 == p || $1 == p ":" a) && $2 " " $3 " " $4 == "install ok installed" { found = 1 }
       END { exit !found }'
}

apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=$apt_lock_seconds -y -qq "$@"
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  # apt-get update cannot wait for the lists' lock: two of our runs take turns instead.
  machine_lock packages "$apt_lock_seconds"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  say "installing: ${missing[*]}"
  apt_get update >/dev/null
  apt_get install --no-install-recommends "${missing[@]}" >/dev/null
  machine_unlock packages
}
