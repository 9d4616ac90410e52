# Sourced: Debian source packages fetched once per version into the cache, through a
# private apt configuration (private-apt.sh), nothing system-wide changed. Needs log.sh,
# cache.sh (`cache`, under its lock while fetching) and private-apt.sh.
#   source_lists_ready              prepares and refreshes the cache's private lists
#   fetch_newest_source PACKAGE GLOB
#                                   unpacks the newest version of PACKAGE the archive gives
#                                   into the cache once; sets source_version, and
#                                   source_dir to its folder (named like GLOB)
#   deps_for_newest_sources PREFIX RECIPE NAME=PACKAGE=GLOB...
#                                   takes the cache's lock, fetches the newest sources of
#                                   each PACKAGE and makes `deps`, the cache's folder for a
#                                   build of them: named PREFIX, then NAME_VERSION of each,
#                                   then RECIPE (a hash of whatever else the build takes),
#                                   so that a new upload or recipe gets a folder of its own;
#                                   sets sources[NAME] to each one's folder and
#                                   versions[NAME] to its version. The lock is kept for the
#                                   build (cache_unlock after it)
#   build_once STAMP COMMAND...     runs COMMAND unless STAMP says it ran to its end before;
#                                   STAMP is written last, so an interrupted build is done
#                                   again
source_dir= source_version=
declare -A sources=() versions=()

source_lists_ready() {
  private_apt_prepare "$cache/apt" || die "cannot make a private apt configuration"
  private_apt_update "$cache/apt" || die "cannot read the Debian archive's package lists"
}

# The versions of PACKAGE's sources the lists offer, newest first.
source_versions() {
  apt-cache "${PRIVATE_APT_OPTS[@]}" showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -Vru
}

# A mirror may list an upload (a security one, say) whose files it does not serve: the
# newest version that it does serve is taken then, and that is said.
fetch_newest_source() {
  local package=$1 pattern=$2 versions newest version
  versions=$(source_versions "$package")
  [[ -n $versions ]] || die "the archive offers no $package sources"
  newest=${versions%%$'\n'*}
  for version in $versions; do
    fetch_source "$package" "$version" "$pattern" || continue
    source_version=$version
    [[ $version == "$newest" ]] ||
      say "the archive lists $package $newest but does not give its sources ($(source_log "$package" "$newest")): $version is built"
    return 0
  done
  die "no version of $package's sources could be fetched (logs: $cache/src/${package}_*.log)"
}

source_log() { echo "$cache/src/${1}_$(cache_key_of_version "$2").log"; }

# Unpacks one version into the cache once; sets source_dir. Returns 1 when the archive
# does not give it.
fetch_source() {
  local package=$1 version=$2 pattern=$3
  local home=$cache/src/${package}_$(cache_key_of_version "$version") log
  log=$(source_log "$package" "$version")
  if [[ -d $home ]]; then
    source_dir=$(find "$home" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
    [[ -z $source_dir ]] || return 0
  fi
  say "fetching the source package $package $version"
  # Unpacked aside and moved in whole, so an interrupted fetch is never taken for done.
  local tmp=$cache/src/fetching
  rm -rf "$tmp" "$home" && mkdir -p "$tmp"
  if ! (cd "$tmp" && apt-get "${PRIVATE_APT_OPTS[@]}" source "$package=$version") >"$log" 2>&1; then
    rm -rf "$tmp"
    return 1
  fi
  source_dir=$(find "$tmp" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -n $source_dir ]] || die "apt-get source $package=$version left no $pattern folder"
  mkdir -p "$home"
  mv "$source_dir" "$home/"
  source_dir=$home/${source_dir##*/}
  rm -rf "$tmp"
}

deps_for_newest_sources() {
  local prefix=$1 recipe=$2 spec name package pattern key=
  shift 2
  cache_lock
  source_lists_ready
  for spec in "$@"; do
    IFS== read -r name package pattern <<<"$spec"
    fetch_newest_source "$package" "$pattern"
    sources[$name]=$source_dir versions[$name]=$source_version
    key+=${key:+-}${name}_$(cache_key_of_version "$source_version")
  done
  deps=$cache/$prefix$key-$recipe
  mkdir -p "$deps"
}

build_once() {
  local stamp=$1
  shift
  [[ -f $stamp ]] && return 0
  "$@"
  touch "$stamp"
}
