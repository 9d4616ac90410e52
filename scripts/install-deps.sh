#!/usr/bin/env bash
# Installs the Debian packages one use of Lumora needs, only those missing; silent when none are.
# Usage: scripts/install-deps.sh run|test|bench|windows|package|web|web-test
#   run       build and run the program and lumora-render
#   test      run, plus GoogleTest, Google Benchmark (test.sh builds the benchmarks too),
#             the X and Wayland tools of the window and saver tests (sway, Weston, mutter),
#             clang for the fuzzer, the package checks (with a session bus and GLib's schema
#             compiler for MATE's screensaver, which the check unpacks itself) and ffmpeg for
#             the video test
#   bench     test, plus pixman (the benchmarks' library anchor)
#   windows   the MinGW-w64 cross-build (Wine comes with scripts/test-windows.sh)
#   package   run, plus what scripts/package.sh needs
#   web       the browser build; web-test adds its tests in headless chromium and firefox-esr
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/machine.sh
source scripts/lib/packages.sh

# The Wayland presenter talks to the compositor with libwayland-client; SDL draws the
# window's title bar where the compositor does not (Weston, GNOME's) with libdecor's
# cairo plugin, which Debian only recommends.
run_pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev zlib1g-dev
          libwayland-dev libdecor-0-plugin-1-cairo)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev python3
           xvfb xauth xdotool x11-utils x11-xserver-utils libgl1-mesa-dri openbox fluxbox wmctrl
           imagemagick clang libclang-rt-14-dev procps
           lintian appstream desktop-file-utils man-db sway grim wtype dpkg-dev file
           ffmpeg python3-xlib xscreensaver dbus-daemon libglib2.0-bin dbus-bin weston mutter locales)
bench_pkgs=(libpixman-1-dev)
# The Debian package (scripts/package.sh): dpkg-buildflags, and dpkg-shlibdeps with file.
package_pkgs=(dpkg-dev file)
# Both architectures: the 64-bit one is the Wine test build where 32-bit code cannot run.
# The build machine's compiler and libpng build the tool that draws the Windows icon.
windows_pkgs=(cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
              binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
              binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev xz-utils
              g++ libpng-dev zlib1g-dev)
# The browser build (scripts/build-web.sh: emscripten, Debian's zlib and libpng sources,
# GoogleTest's sources for the kernels' tests under node) and its tests in headless
# chromium and firefox-esr, the latter driven through its own WebDriver BiDi
# (scripts/test-web.sh; ImageMagick reads lumora-render's PNGs).
web_pkgs=(emscripten cmake ninja-build dpkg-dev xz-utils gzip util-linux googletest)
web_test_pkgs=(chromium firefox-esr nodejs imagemagick python3)

case "${1:-run}" in
  run) install_missing "${run_pkgs[@]}" ;;
  test) install_missing "${run_pkgs[@]}" "${test_pkgs[@]}" ;;
  bench) install_missing "${run_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}" ;;
  windows) install_missing "${windows_pkgs[@]}" ;;
  package) install_missing "${run_pkgs[@]}" "${package_pkgs[@]}" ;;
  web) install_missing "${web_pkgs[@]}" ;;
  web-test) install_missing "${web_pkgs[@]}" "${web_test_pkgs[@]}" ;;
  *) say "unknown set '$1' (run, test, bench, windows, package, web or web-test)"; exit 2 ;;
esac
