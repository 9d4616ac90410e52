# Sourced: Debian source packages fetched once per version into the cache, through a
# private apt configuration (private-apt.sh), nothing system-wide changed. Needs log.sh,
# cache.sh (`cache`, under its lock while fetching) and private-apt.sh.
#   source_lists_ready                  prepares and refreshes the cache's private lists
#   source_version PACKAGE              the newest version of PACKAGE the lists offer
#   fetch_source PACKAGE VERSION GLOB   unpacks that version into the cache once and sets
#                                       source_dir to its folder (named like GLOB)
source_dir=

source_lists_ready() {
  private_apt_prepare "$cache/apt" || die "cannot make a private apt configuration"
  private_apt_update "$cache/apt" || die "cannot read the Debian archive's package lists"
}

source_version() {
  apt-cache "${PRIVATE_APT_OPTS[@]}" showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -V | tail -n 1
}

fetch_source() {
  local package=$1 version=$2 pattern=$3
  local home=$cache/src/${package}_$(cache_key_of_version "$version")
  if [[ -d $home ]]; then
    source_dir=$(find "$home" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
    [[ -z $source_dir ]] || return 0
  fi
  say "fetching the source package $package $version"
  # Unpacked aside and moved in whole, so an interrupted fetch is never taken for done.
  local tmp=$cache/src/fetching
  rm -rf "$tmp" "$home" && mkdir -p "$tmp"
  (cd "$tmp" && quietly "$cache/src/$package.log" \
     apt-get "${PRIVATE_APT_OPTS[@]}" source "$package=$version")
  source_dir=$(find "$tmp" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -n $source_dir ]] || die "apt-get source $package=$version left no $pattern folder"
  mkdir -p "$home"
  mv "$source_dir" "$home/"
  source_dir=$home/${source_dir##*/}
  rm -rf "$tmp"
}
