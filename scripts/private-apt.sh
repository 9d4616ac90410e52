# Sourced: an apt configuration private to one folder, derived from the archives the
# system's own apt sources name, so the Windows scripts can fetch source packages and a
# backported package without changing anything system-wide.
#   private_apt_prepare DIR   writes DIR/sources.list and sets PRIVATE_APT_OPTS
#   private_apt_update DIR    refreshes DIR's lists (keeps the old ones if the archive
#                             cannot be reached and some are there)
# The release is Debian 12's: the Linux build's libraries come from it too.
PRIVATE_APT_RELEASE=bookworm
PRIVATE_APT_OPTS=()

private_apt_prepare() {
  local dir=$1
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  {
    private_apt_entries deb-src "$PRIVATE_APT_RELEASE"
    private_apt_entries deb "$PRIVATE_APT_RELEASE-backports"
  } >"$dir/sources.list.new"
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

# One "TYPE [signed-by=K] URI SUITE COMPONENTS" line per archive that apt lists with the
# release suite (one-line and deb822 formats both read): the same archive serves the
# release's other suites (its sources, its backports).
private_apt_entries() {
  local type=$1 target=$2 files=() f
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && files+=("$f")
  done
  [[ ${#files[@]} -gt 0 ]] || return 0
  awk -v release="$PRIVATE_APT_RELEASE" -v type="$type" -v target="$target" '
    function emit(uris, suites, comps, key,   u, s, nu, ns, i, j, opt) {
      nu = split(uris, u, " "); ns = split(suites, s, " ")
      opt = key != "" ? "[signed-by=" key "] " : ""
      for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
        if (s[j] == release && !seen[u[i]]++) print type " " opt u[i] " " target " " comps
    }
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") emit(uris, suites, comps, key)
      types = uris = suites = comps = key = ""; enabled = "yes"
    }
    FNR == 1 { flush() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^#/) next
      field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
      if (field == "types") types = $0
      else if (field == "uris") uris = $0
      else if (field == "suites") suites = $0
      else if (field == "components") comps = $0
      else if (field == "signed-by") key = $0
      else if (field == "enabled") enabled = tolower($0)
      next
    }
    /^deb[ \t]/ {
      line = $0; key = ""
      if (match(line, /\[[^]]*\]/)) {
        opts = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
        if (match(opts, /signed-by=[^ ]+/)) key = substr(opts, RSTART + 10, RLENGTH - 10)
      }
      n = split(line, w, /[ \t]+/); c = ""
      for (i = 4; i <= n; i++) c = c (c == "" ? "" : " ") w[i]
      emit(w[2], w[3], c, key)
    }
    END { flush() }
  ' "${files[@]}"
}
