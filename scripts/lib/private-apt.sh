# Sourced: an apt configuration private to one folder, derived from the archives the
# system's own apt sources name, so the build scripts can fetch source packages and a
# backported package without changing anything system-wide.
#   private_apt_prepare DIR [NEXT]
#                             writes DIR/sources.list and sets PRIVATE_APT_OPTS; with NEXT
#                             (a later Debian release: trixie), that release's packages
#                             alone, from the archives that serve Debian 12's
#   private_apt_update DIR    refreshes DIR's lists (keeps the old ones if the archive
#                             cannot be reached and some are there)
# The release is Debian 12's, the Linux build's: its sources with their point-release and
# security uploads, and its backports.
PRIVATE_APT_RELEASE=bookworm
PRIVATE_APT_OPTS=()

private_apt_prepare() {
  local dir=$1 next=${2:-}
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [[ -n $next ]]; then
    private_apt_entries deb "$next"
  else
    private_apt_entries deb-src
    private_apt_entries deb
  fi >"$dir/sources.list.new"
  if [[ ! -s $dir/sources.list.new ]]; then
    echo "no Debian $PRIVATE_APT_RELEASE archive found in apt's sources" >&2
    return 1
  fi
  mv "$dir/sources.list.new" "$dir/sources.list"
  PRIVATE_APT_OPTS=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/none"
                    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
                    -o "APT::Architectures::=$(dpkg --print-architecture)"
                    -o "DPkg::Lock::Timeout=900")
  # Root's downloads would otherwise go through the _apt user, which cannot write here.
  [[ $(id -u) -ne 0 ]] || PRIVATE_APT_OPTS+=(-o "APT::Sandbox::User=root")
}

private_apt_update() {
  local dir=$1
  if apt-get "${PRIVATE_APT_OPTS[@]}" update >"$dir/update.log" 2>&1 &&
     ! grep -q '^\(W\|E\): Failed to fetch' "$dir/update.log"; then
    return 0
  fi
  if compgen -G "$dir/lists/*Sources*" >/dev/null; then
    echo "the archive did not answer; using the package lists fetched before ($dir/update.log)" >&2
    return 0
  fi
  tail -n 20 "$dir/update.log" >&2
  return 1
}

# The entries of TYPE (deb-src or deb) for the release, or for the later release NEXT,
# from the system's sources.
private_apt_entries() {
  local type=$1 next=${2:-} files=() f
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && files+=("$f")
  done
  [[ ${#files[@]} -gt 0 ]] || return 0
  awk -v release="$PRIVATE_APT_RELEASE" -v type="$type" -v next_release="$next" \
    -f "$(dirname "${BASH_SOURCE[0]}")/apt-sources.awk" "${files[@]}"
}
