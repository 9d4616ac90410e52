# Sourced: sets `cache`, the folder outside the checkout where the Windows scripts keep
# what is slow to make and survives a fresh clone (cross-built libraries, their sources,
# the private apt lists, the emulator), each kept under a key of its inputs.
cache=${LUMORA_WINDOWS_CACHE:-/var/cache/lumora/windows-deps}
if ! mkdir -p "$cache" 2>/dev/null || [[ ! -w $cache ]]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/lumora/windows-deps
  mkdir -p "$cache"
fi

# Holds the cache's lock until the calling script ends: two checkouts building at once
# (a developer's and CI's) take turns instead of writing the same files.
lock_cache() {
  exec {cache_lock}>"$cache/.lock"
  flock "$cache_lock"
}
