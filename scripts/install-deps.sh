#!/usr/bin/env bash
# Installs the Debian packages Lumora needs, only those missing; silent when none are.
# Usage: scripts/install-deps.sh run|test|bench|windows|package|web|web-test
set -euo pipefail

run_pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev python3)
test_pkgs=(xvfb xauth xdotool x11-utils x11-xserver-utils libgl1-mesa-dri openbox fluxbox wmctrl
           imagemagick clang libclang-rt-14-dev procps
           lintian appstream desktop-file-utils man-db sway grim wtype dpkg-dev file
           ffmpeg python3-xlib xscreensaver)
bench_pkgs=(libpixman-1-dev valgrind)
# The Debian package (scripts/package.sh): dpkg-buildflags, and dpkg-shlibdeps with file.
package_pkgs=(dpkg-dev file)
# The Windows cross-build (scripts/build-windows.sh); Wine comes with scripts/test-windows.sh.
# Both architectures: the 64-bit one is the Wine test build where 32-bit code cannot run.
windows_pkgs=(cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
              binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
              binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev xz-utils)
# The browser build (scripts/build-web.sh: emscripten, Debian's zlib and libpng sources)
# and its test in headless chromium (scripts/test-web.sh).
web_pkgs=(emscripten cmake ninja-build dpkg-dev xz-utils gzip util-linux)
web_test_pkgs=(chromium python3)

wanted=("${run_pkgs[@]}")
case "${1:-run}" in
  run) ;;
  test) wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  windows) wanted=("${windows_pkgs[@]}") ;;
  package) wanted+=("${package_pkgs[@]}") ;;
  web) wanted=("${web_pkgs[@]}") ;;
  web-test) wanted=("${web_pkgs[@]}" "${web_test_pkgs[@]}") ;;
  *) echo "install-deps.sh: unknown set '$1' (run, test, bench, windows, package, web or web-test)" >&2; exit 2 ;;
esac

# Installed for this machine's architecture: where a package is installed for a second
# one too (the i386 libraries of 32-bit Wine), dpkg-query prints a line for each.
native=$(dpkg --print-architecture)
installed() {
  dpkg-query -W -f='${binary:Package} ${Status}\n' "$1" 2>/dev/null |
    awk -v p="$1" -v a="$native" '($1 == p || $1 == p ":" a) && $2 " " $3 " " $4 == "install ok installed" {
      found = 1 } END { exit !found }'
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq >/dev/null
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
