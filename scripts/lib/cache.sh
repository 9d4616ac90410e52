# Sourced: a cache outside the checkout for what is slow to make (cross-built and emcc-built
# libraries, their sources, private apt lists, the emulator), kept under keys of its inputs
# so a fresh clone reuses it and a change of input makes a new entry. Needs log.sh.
#   use_cache NAME [FOLDER]   sets `cache`: FOLDER if given, else /var/cache/lumora/NAME, or
#                             ~/.cache/lumora/NAME for a user who cannot write there
#   cache_lock                waits for the cache's lock: two checkouts (a developer's and
#                             CI's) take turns instead of writing the same files
#   cache_unlock              gives it back (the end of the script does too)
cache=
cache_lock_fd=

use_cache() {
  local name=$1 folder=${2:-}
  if [[ -z $folder ]]; then
    folder=/var/cache/lumora/$name
    if ! mkdir -p "$folder" 2>/dev/null || [[ ! -w $folder ]]; then
      folder=${XDG_CACHE_HOME:-$HOME/.cache}/lumora/$name
    fi
  fi
  mkdir -p "$folder" || die "cannot make the cache $folder"
  cache=$folder
}

cache_lock() {
  [[ -z $cache_lock_fd ]] || return 0
  exec {cache_lock_fd}>"$cache/.lock"
  if ! flock -n "$cache_lock_fd"; then
    say "waiting for another run to finish with $cache"
    flock "$cache_lock_fd"
  fi
}

cache_unlock() {
  [[ -n $cache_lock_fd ]] || return 0
  exec {cache_lock_fd}>&-
  cache_lock_fd=
}

# A file or folder name for a Debian version: an epoch's colon becomes _, which no version
# holds (a colon in a path breaks search paths, a % breaks emcc's messages).
cache_key_of_version() {
  echo "${1//:/_}"
}
