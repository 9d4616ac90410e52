# Sourced by the scripts that install Debian packages: install_missing PACKAGE... installs
# those not yet installed (none: silent), as root or through sudo.

# Whether PACKAGE is installed for this machine's architecture, or for the one its name
# gives (wine32:i386). With a package of two architectures dpkg-query prints a line each.
installed() {
  dpkg-query -W -f='${binary:Package} ${Status}\n' "$1" 2>/dev/null |
    awk -v p="$1" -v a="$(dpkg --print-architecture)" \
      '($1 == p || $1 == p ":" a) && $2 " " $3 " " $4 == "install ok installed" { found = 1 }
       END { exit !found }'
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  echo "Installing: ${missing[*]}" >&2
  # Other builds on the machine may be running apt: wait for its lock rather than fail.
  local apt=(apt-get -o DPkg::Lock::Timeout=900)
  $sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update -qq >/dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}
