#!/usr/bin/env bash
# Builds Lumora for the browser into build-web/: index.html with lumora.js + lumora.wasm
# and, for browsers with WebAssembly SIMD, lumora-simd.js + lumora-simd.wasm, static
# files any web server can serve; and lumora.html, the same page in one file that opens
# from disk. The SIMD build is made in build-web/simd/ with the rasteriser's tests for
# node (scripts/test-web.sh runs them). zlib and libpng are built from Debian's source
# packages with emcc once and kept in a cache outside the checkout, keyed by the
# emscripten version and the recipe below, so a fresh clone reuses them and a change
# rebuilds them.
#   LUMORA_WEB_BUILD  the project's build folder (default build-web)
#   LUMORA_WEB_DEPS   the libraries' cache (default /var/cache/lumora/web-deps, or
#                     ~/.cache/lumora/web-deps when /var/cache cannot be written)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${LUMORA_WEB_BUILD:-$root/build-web}
suite=bookworm  # the libraries come from the same Debian release as the Linux build's

say() { echo "build-web.sh: $*" >&2; }
die() { say "$*"; exit 1; }

# Runs a long step quietly; on failure shows the end of its log.
quietly() {
  local log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "failed: $* (log: $log)"
  fi
}

# Debian's emscripten finds its node modules only here; its frozen cache cannot fetch ports.
export NODE_PATH=/usr/share/nodejs EM_FROZEN_CACHE=1

default_cache() {
  if mkdir -p /var/cache/lumora 2>/dev/null && [[ -w /var/cache/lumora ]]; then
    echo /var/cache/lumora/web-deps
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/lumora/web-deps"
  fi
}

# The library recipe: zlib, then libpng against it, static, with the project's float rules
# (the flags matter little to integer code, but every build follows them).
lib_flags="-O2 -ffp-contract=off -fno-fast-math"
build_web_libraries() {
  local src=$1 prefix=$2 work=$3
  # zlib's own build files want Windows resources Debian's source leaves out: its sources
  # are compiled directly, outside the source tree.
  fetch_source zlib 'zlib-1*' "$src"
  mkdir -p "$work/zlib" "$prefix/lib" "$prefix/include"
  local objects=() name
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
              inftrees trees uncompr zutil; do
    quietly "$work/zlib-build.log" emcc $lib_flags -DHAVE_UNISTD_H -I"$source_dir" \
      -c "$source_dir/$name.c" -o "$work/zlib/$name.o"
    objects+=("$work/zlib/$name.o")
  done
  quietly "$work/zlib-build.log" emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$source_dir/zlib.h" "$source_dir/zconf.h" "$prefix/include/"

  fetch_source libpng1.6 'libpng1.6-1*' "$src"
  quietly "$work/libpng-configure.log" emcmake cmake -S "$source_dir" -B "$work/libpng" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$lib_flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_FRAMEWORK=OFF
  quietly "$work/libpng-build.log" cmake --build "$work/libpng" --target install
}

# apt configuration private to the cache, derived from the system's own sources (shared
# with the Windows build): the system's sources and lists stay untouched.
source scripts/private-apt.sh
apt_opts=()
prepare_private_apt() {
  local aptdir=$1
  private_apt_prepare "$aptdir" || die "cannot make a private apt configuration"
  private_apt_update "$aptdir" || die "cannot fetch the package lists (see $aptdir/update.log)"
  apt_opts=("${PRIVATE_APT_OPTS[@]}")
}

# Fetches and unpacks a Debian source package into `src` once; sets source_dir.
source_dir=
fetch_source() {
  local package=$1 pattern=$2 src=$3
  mkdir -p "$src"
  source_dir=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -z $source_dir ]] || return 0
  [[ ${#apt_opts[@]} -gt 0 ]] || prepare_private_apt "$src/../apt"
  say "fetching the source package $package/$suite"
  # Unpacked aside and moved in whole, so an interrupted fetch is never taken for done.
  local tmp=$src/../fetching
  rm -rf "$tmp" && mkdir -p "$tmp"
  (cd "$tmp" && quietly "$src/../source-$package.log" apt-get "${apt_opts[@]}" source "$package/$suite")
  source_dir=$(find "$tmp" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
  [[ -n $source_dir ]] || die "apt-get source $package/$suite left no $pattern folder"
  mv "$source_dir" "$src/"
  source_dir=$src/${source_dir##*/}
  rm -rf "$tmp"
}

scripts/install-deps.sh web
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)
recipe_key=$( { echo "$emscripten_version"; declare -f build_web_libraries; echo "$lib_flags"; } |
              sha256sum | cut -c1-16)
cache=${LUMORA_WEB_DEPS:-$(default_cache)}
deps=$cache/$recipe_key
prefix=$deps/prefix
mkdir -p "$deps"

# One build of the libraries at a time per cache (CI and a person may share it); the
# stamp is written last, so an interrupted build is done again.
exec 9>"$deps/.lock"
flock 9
if [[ ! -f $prefix/.built ]]; then
  say "building zlib and libpng with emcc into $deps"
  rm -rf "$prefix" "$deps/work" && mkdir -p "$deps/work"
  build_web_libraries "$cache/src" "$prefix" "$deps/work"
  touch "$prefix/.built"
fi
flock -u 9

# build FOLDER CMAKE_OPTION...: one configuration of the page, built.
build() {
  local folder=$1; shift
  say "building Lumora into ${folder#"$root"/}"
  emcmake cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" -DPNG_ROOT="$prefix" "$@" >/dev/null
  cmake --build "$folder"
}
build "$out" -DLUMORA_WEB_SIMD=OFF -DLUMORA_WEB_TESTS=OFF
build "$out/simd" -DLUMORA_WEB_SIMD=ON -DLUMORA_WEB_TESTS=ON
cp "$out/simd/lumora-simd.js" "$out/simd/lumora-simd.wasm" "$out/"
# The frame body's benchmark page (scripts/bench-web.sh), both builds side by side.
cp "$out/simd/bench/lumora-bench-simd.js" "$out/simd/bench/lumora-bench-simd.wasm" "$out/bench/"
python3 web/single_file.py "$out/index.html" "$out/lumora.html" \
  lumora="$out/lumora-inline.js" lumora-simd="$out/simd/lumora-simd-inline.js"

for file in index.html lumora.js lumora.wasm lumora-simd.js lumora-simd.wasm lumora.html; do
  [[ -f $out/$file ]] || die "$file was not built"
done
# What each file weighs, as served and compressed.
for file in index.html lumora.js lumora.wasm lumora-simd.js lumora-simd.wasm lumora.html; do
  say "$(printf 'page: %-16s %8d bytes, gzipped %8d' "$file" "$(stat -c %s "$out/$file")" \
    "$(gzip -9c "$out/$file" | wc -c)")"
done
