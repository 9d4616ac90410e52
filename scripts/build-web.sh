#!/usr/bin/env bash
# Builds Lumora for the browser into build-web/: the site, build-web/site/, exactly the
# files a web server serves (index.html with lumora.js + lumora.wasm and, for browsers with
# WebAssembly SIMD, lumora-simd.js + lumora-simd.wasm; the manifest, the icons and the
# service worker that keeps them all for offline use); and lumora.html, the same page in
# one file that opens from disk. The SIMD build is made in build-web/simd/ (preset web-simd) with the
# rasteriser's tests for node (scripts/test-web.sh runs them). zlib and libpng are built from Debian's source
# packages with emcc once and kept in a cache outside the checkout, keyed by their source
# versions (a new Debian upload of either, a security fix among them, rebuilds them), the
# emscripten version and the recipe below, so a fresh clone reuses them.
#   LUMORA_WEB_BUILD  the project's build folder (default build-web)
#   LUMORA_WEB_DEPS   the libraries' cache (default /var/cache/lumora/web-deps, or
#                     ~/.cache/lumora/web-deps when /var/cache cannot be written)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${LUMORA_WEB_BUILD:-$root/build-web}

source scripts/lib/log.sh
source scripts/lib/cache.sh
source scripts/lib/private-apt.sh
source scripts/lib/source-package.sh

# Debian's emscripten finds its node modules only here; its frozen cache cannot fetch ports.
export NODE_PATH=/usr/share/nodejs EM_FROZEN_CACHE=1

# The library recipe: zlib, then libpng against it, static, with the project's float rules
# (the flags matter little to integer code, but every build follows them).
lib_flags="-O2 -ffp-contract=off -fno-fast-math"
build_web_libraries() {
  local prefix=$1 work=$2
  # zlib's own build files want Windows resources Debian's source leaves out: its sources
  # are compiled directly, outside the source tree.
  mkdir -p "$work/zlib" "$prefix/lib" "$prefix/include"
  local objects=() name
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
              inftrees trees uncompr zutil; do
    quietly "$work/zlib-build.log" emcc $lib_flags -DHAVE_UNISTD_H -I"$zlib_source" \
      -c "$zlib_source/$name.c" -o "$work/zlib/$name.o"
    objects+=("$work/zlib/$name.o")
  done
  quietly "$work/zlib-build.log" emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$zlib_source/zlib.h" "$zlib_source/zconf.h" "$prefix/include/"

  quietly "$work/libpng-configure.log" emcmake cmake -S "$libpng_source" -B "$work/libpng" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$lib_flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_FRAMEWORK=OFF
  quietly "$work/libpng-build.log" cmake --build "$work/libpng" --target install
}

scripts/install-deps.sh web
use_cache web-deps "${LUMORA_WEB_DEPS:-}"

# One build of the libraries at a time per cache (CI and a person may share it).
recipe_key=$( { dpkg-query -W -f='${Version}' emscripten; declare -f build_web_libraries; echo "$lib_flags"; } |
              sha256sum | cut -c1-12)
deps_for_newest_sources "" "$recipe_key" "zlib=zlib=zlib-1*" "libpng=libpng1.6=libpng1.6-1*"
zlib_source=${sources[zlib]} libpng_source=${sources[libpng]}
prefix=$deps/prefix
rebuild_web_libraries() {
  say "building zlib ${versions[zlib]} and libpng ${versions[libpng]} with emcc into $deps"
  rm -rf "$prefix" "$deps/work" && mkdir -p "$deps/work"
  build_web_libraries "$prefix" "$deps/work"
}
build_once "$prefix/.built" rebuild_web_libraries
cache_unlock

# The portable page, then the SIMD one with the kernels' tests; the page loads the
# second where the browser runs WebAssembly SIMD.
for build in "web:$out" "web-simd:$out/simd"; do
  preset=${build%%:*} folder=${build#*:}
  say "building Lumora into ${folder#"$root"/} (preset $preset)"
  LUMORA_WEB_PREFIX=$prefix emcmake cmake --preset "$preset" -B "$folder" >/dev/null
  cmake --build "$folder"
done
cp "$out/simd/lumora-simd.js" "$out/simd/lumora-simd.wasm" "$out/"
# The frame body's benchmark page (scripts/bench-web.sh), both builds side by side.
cp "$out/simd/bench/lumora-bench-simd.js" "$out/simd/bench/lumora-bench-simd.wasm" "$out/bench/"
python3 web/single_file.py "$out/index.html" "$out/lumora.html" "$out/icons/icon-32.png" \
  lumora="$out/lumora-inline.js" lumora-simd="$out/simd/lumora-simd-inline.js"

site_files=(index.html lumora.js lumora.wasm lumora-simd.js lumora-simd.wasm lumora.webmanifest
            icons/icon-32.png icons/icon-192.png icons/icon-512.png)
python3 web/make_site.py "$out/site" web/service-worker.js "${site_files[@]/#/$out/}"
# What each file weighs, as served and compressed.
for file in "$out"/site/* "$out/lumora.html"; do
  say "$(printf 'page: %-24s %8d bytes, gzipped %8d' "${file#"$out"/}" "$(stat -c %s "$file")" \
    "$(gzip -9c "$file" | wc -c)")"
done
