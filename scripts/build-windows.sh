#!/usr/bin/env bash
# Cross-builds Lumora for Windows: static SDL2 and libpng from Debian's source packages
# (built once and cached), then lumora.exe and lumora-render.exe, statically linked.
# Usage: scripts/build-windows.sh [i686|x86_64]
#   i686 (default)  32-bit Windows, the program's platform: build-win32/*.exe
#   x86_64          64-bit Windows, for testing under Wine where 32-bit code cannot run:
#                   build-win64/*.exe
#   LUMORA_WIN32_DEPS   cache of the libraries' sources and builds (default build-win32-deps)
#   LUMORA_WIN32_BUILD  the project's build folder (default by architecture, as above)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=${1:-i686}
case $arch in
  i686) default_out=build-win32 ;;
  x86_64) default_out=build-win64 ;;
  *) echo "build-windows.sh: unknown architecture '$arch' (i686 or x86_64)" >&2; exit 2 ;;
esac
triple=$arch-w64-mingw32
deps=${LUMORA_WIN32_DEPS:-$root/build-win32-deps}
out=${LUMORA_WIN32_BUILD:-$root/$default_out}
prefix=$deps/$arch/prefix
toolchain=$root/cmake/toolchain-$triple.cmake
# The libraries come from the same Debian release as the Linux build's.
suite=bookworm

say() { echo "build-windows.sh: $*" >&2; }
die() { say "$*"; exit 1; }

# Runs a long step quietly; on failure shows the end of its log.
quietly() {
  local log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "failed: $* (log: $log)"
  fi
}

# apt configuration private to the cache: a deb-src entry for every Debian archive
# that apt already uses, without touching the system's sources or lists.
apt_opts=()
prepare_private_apt() {
  local aptdir=$deps/apt
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  deb_src_entries >"$aptdir/sources.list"
  [[ -s $aptdir/sources.list ]] || die "no Debian archive found in apt's sources"
  apt_opts=(-o "Dir::Etc::SourceList=$aptdir/sources.list" -o "Dir::Etc::SourceParts=$aptdir/none"
            -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache")
  # Root's downloads would otherwise go through the _apt user, which cannot write here.
  [[ $(id -u) -ne 0 ]] || apt_opts+=(-o "APT::Sandbox::User=root")
}

# One "deb-src [signed-by=K] URI bookworm COMPONENTS" line per archive that apt lists
# with a release suite (one-line and deb822 formats both read).
deb_src_entries() {
  local files=()
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && files+=("$f")
  done
  awk -v suite="$suite" '
    function emit(uris, suites, comps, key,   u, s, nu, ns, i, j, opt) {
      nu = split(uris, u, " "); ns = split(suites, s, " ")
      opt = key != "" ? "[signed-by=" key "] " : ""
      for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
        if (s[j] == suite && !seen[u[i]]++) print "deb-src " opt u[i] " " suite " " comps
    }
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") emit(uris, suites, comps, key)
      types = uris = suites = comps = key = ""; enabled = "yes"
    }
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
    FNR == 1 { flush() }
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

# Fetches and unpacks a Debian source package into $deps/src once; sets source_dir.
source_dir=
fetch_source() {
  local package=$1 pattern=$2
  mkdir -p "$deps/src"
  source_dir=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -z $source_dir ]] || return 0
  if [[ ${#apt_opts[@]} -eq 0 ]]; then
    prepare_private_apt
    quietly "$deps/apt-update.log" apt-get "${apt_opts[@]}" update
  fi
  say "fetching the source package $package/$suite"
  # Unpacked aside and moved in whole, so an interrupted fetch is never taken for done.
  local tmp=$deps/src-fetching
  rm -rf "$tmp" && mkdir -p "$tmp"
  (cd "$tmp" && quietly "$deps/source-$package.log" \
     apt-get "${apt_opts[@]}" source "$package/$suite")
  source_dir=$(find "$tmp" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -n $source_dir ]] || die "apt-get source $package/$suite left no $pattern folder"
  mv "$source_dir" "$deps/src/"
  source_dir=$deps/src/${source_dir##*/}
  rm -rf "$tmp"
}

# Configures, builds and installs one CMake library into $prefix unless already done.
build_library() {
  local name=$1 src=$2; shift 2
  local stamp=$prefix/.$name-built
  [[ -f $stamp && $(cat "$stamp") == "$src" ]] && return 0
  say "building static $name for $triple"
  local build=$deps/$arch/$name-build
  rm -rf "$build"
  quietly "$deps/$arch/$name-configure.log" \
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DLUMORA_WIN32_PREFIX="$prefix" "$@"
  quietly "$deps/$arch/$name-build.log" cmake --build "$build" --target install
  echo "$src" >"$stamp"
}

scripts/install-deps.sh windows
command -v "$triple-g++-posix" >/dev/null || die "$triple-g++-posix not found"
mkdir -p "$deps/$arch"
# pkg-config, where anything asks it, sees only the cross-built libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

fetch_source libsdl2 'libsdl2-2*'
build_library sdl2 "$source_dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

fetch_source libpng1.6 'libpng1.6-1*'
build_library libpng "$source_dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON

say "building Lumora into ${out#"$root"/}"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLUMORA_WIN32_PREFIX="$prefix" \
  -DLUMORA_BUILD_TESTS=OFF -DLUMORA_BUILD_BENCH=OFF -DZLIB_USE_STATIC_LIBS=ON >/dev/null
cmake --build "$out"

# Only DLLs that every Windows has may be imported.
system_dlls='^(kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|advapi32|setupapi|shell32|msvcrt|cfgmgr32|hid)\.dll$'
for exe in lumora.exe lumora-render.exe; do
  [[ -f $out/$exe ]] || die "$exe was not built"
  while read -r dll; do
    [[ ${dll,,} =~ $system_dlls ]] || die "$exe imports $dll, which Windows does not provide"
  done < <("$triple-objdump" -p "$out/$exe" | sed -n 's/^\s*DLL Name: //p')
  say "$(printf '%-18s %8d bytes' "$exe" "$(stat -c %s "$out/$exe")")"
done
