#!/usr/bin/env bash
# Cross-builds Lumora for Windows: static SDL2 and libpng from Debian's source packages
# (built once per source version and kept in a cache outside the checkout), then
# lumora.exe, lumora.scr and lumora-render.exe, statically linked, and the release zip.
# Usage: scripts/build-windows.sh [i686|x86_64]
#   i686 (default)  32-bit Windows: build-win32/*.exe and build-win32/lumora-VERSION-win32.zip
#   x86_64          64-bit Windows: build-win64/*.exe and build-win64/lumora-VERSION-win64.zip
#   LUMORA_WINDOWS_CACHE  where the libraries' sources and builds are kept
#                         (default /var/cache/lumora/windows-deps, or ~/.cache/lumora/...
#                         for a user who cannot write there)
#   LUMORA_WIN32_BUILD    the project's build folder (default by architecture, as above)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib/log.sh
source scripts/lib/cache.sh
source scripts/lib/private-apt.sh
source scripts/lib/source-package.sh
arch=${1:-i686}
case $arch in
  i686) default_out=build-win32 bits=32 ;;
  x86_64) default_out=build-win64 bits=64 ;;
  *) say "unknown architecture '$arch' (i686 or x86_64)"; exit 2 ;;
esac
triple=$arch-w64-mingw32
out=${LUMORA_WIN32_BUILD:-$root/$default_out}
toolchain=$root/cmake/toolchain-$triple.cmake
use_cache windows-deps "${LUMORA_WINDOWS_CACHE:-}"

# Configures, builds and installs one CMake library into $prefix.
build_library() {
  local name=$1 src=$2; shift 2
  say "building static $name for $triple (kept in ${deps#"$cache"/})"
  local build=$deps/$name-build
  rm -rf "$build"
  quietly "$deps/$name-configure.log" \
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DLUMORA_WIN32_PREFIX="$prefix" "$@"
  quietly "$deps/$name-build.log" cmake --build "$build" --target install
  rm -rf "$build"
}

sdl2_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF)
libpng_options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
                -DZLIB_USE_STATIC_LIBS=ON)

# What the libraries' build depends on besides their sources: the cross compiler and
# its runtime, the toolchain files and the options above.
recipe_hash() {
  {
    "$triple-gcc-posix" --version | head -n 1
    dpkg-query -W -f='${Version}\n' mingw-w64-common libz-mingw-w64-dev 2>/dev/null || true
    cat "$toolchain" "$root/cmake/mingw-w64.cmake"
    echo "${sdl2_options[*]} ${libpng_options[*]}"
  } | sha256sum | cut -c1-12
}

scripts/install-deps.sh windows
command -v "$triple-g++-posix" >/dev/null || die "$triple-g++-posix not found"

# A new source version, compiler or recipe gives a new folder, built from scratch.
deps_for_newest_sources "$arch-" "$(recipe_hash)" "sdl2=libsdl2=libsdl2-2*" "libpng=libpng1.6=libpng1.6-1*"
prefix=$deps/prefix
# pkg-config, where anything asks it, sees only the cross-built libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

build_once "$prefix/.sdl2-built" build_library sdl2 "${sources[sdl2]}" "${sdl2_options[@]}"
build_once "$prefix/.libpng-built" build_library libpng "${sources[libpng]}" "${libpng_options[@]}"
cache_unlock

say "building Lumora into ${out#"$root"/}"
LUMORA_WIN32_PREFIX=$prefix cmake --preset "win$bits" -B "$out" >/dev/null
cmake --build "$out"

# The release zip: the programs and the screensaver, the README and the licences, in a
# folder of the zip's own name.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
zip=$out/lumora-$version-win$bits.zip
python3 scripts/windows-zip.py --version "$version" --output "$zip" \
  --readme packaging/windows/README.txt \
  --licence LICENSE --licence packaging/windows/third-party-notices.txt \
  "$out/lumora.exe" "$out/lumora.scr" "$out/lumora-render.exe"
for file in lumora.exe lumora.scr lumora-render.exe "${zip##*/}"; do
  say "$(printf '%-24s %9d bytes' "$file" "$(stat -c %s "$out/$file")")"
done
