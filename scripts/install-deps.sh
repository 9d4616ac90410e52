#!/usr/bin/env bash
# Installs the Debian packages one use of Lumora needs, only those missing; silent when none are.
# Usage: scripts/install-deps.sh run|test|bench|windows|package|web|web-test|debian13
#   run       build and run the program and lumora-render
#   test      run, plus GoogleTest, Google Benchmark (test.sh builds the benchmarks too),
#             the X and Wayland tools of the window and saver tests (sway, Weston, mutter),
#             clang for the fuzzer, the package checks (with a session bus and GLib's schema
#             compiler for MATE's screensaver, which the check unpacks itself) and ffmpeg for
#             the video test, Debian's Python D-Bus for the stand-in for logind of the
#             screensaver daemon test
#   bench     test, plus pixman (the benchmarks' library anchor)
#   windows   the MinGW-w64 cross-build (Wine comes with scripts/test-windows.sh)
#   package   run, plus what scripts/package.sh needs
#   web       the browser build; web-test adds its tests in headless chromium and firefox-esr
#   debian13  test, plus SDL3's sdl2-compat: what the Debian 13 root of scripts/test-debian13.sh
#             holds (run inside it)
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
           imagemagick clang libclang-rt-dev procps
           lintian appstream desktop-file-utils man-db sway grim wtype dpkg-dev file
           ffmpeg python3-xlib xscreensaver dbus-daemon libglib2.0-bin dbus-bin weston mutter
           python3-dbus python3-gi locales)
bench_pkgs=(libpixman-1-dev)
# SDL3 under SDL2's name, in a folder of its own (Debian 13 on).
sdl3_pkgs=(libsdl2-compat)
# The Debian package (scripts/package.sh): dpkg-buildflags, and dpkg-shlibdeps with file.
package_pkgs=(dpkg-dev file)
# Both architectures: the 64-bit one is the Wine test build where 32-bit code cannot run.
# The build machine's compiler and libpng build the tool that draws the Windows icon.
windows_pkgs=(cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
              binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
              binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev xz-utils
              g++ libpng-dev zlib1g-dev)
# The browser build (scripts/build-web.sh: emscripten, Debian's zlib and libpng sources,
# GoogleTest's sources for the kernels' tests under node; the build machine's compiler
# and libpng for the tool that draws the page's icons) and its tests in headless chromium
# and in firefox-esr in a window on a private Xvfb with openbox (where Mesa's software
# renderer gives it WebGL2; xdotool's one click gives the page the keyboard), driven
# through its own WebDriver BiDi (scripts/test-web.sh; ImageMagick reads the PNGs).
web_pkgs=(emscripten cmake ninja-build dpkg-dev xz-utils gzip util-linux googletest g++ libpng-dev zlib1g-dev)
web_test_pkgs=(chromium firefox-esr nodejs imagemagick python3 xvfb xauth xdotool openbox dbus-daemon libgl1-mesa-dri)

case "${1:-run}" in
  run) install_missing "${run_pkgs[@]}" ;;
  test) install_missing "${run_pkgs[@]}" "${test_pkgs[@]}" ;;
  bench) install_missing "${run_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}" ;;
  windows) install_missing "${windows_pkgs[@]}" ;;
  package) install_missing "${run_pkgs[@]}" "${package_pkgs[@]}" ;;
  web) install_missing "${web_pkgs[@]}" ;;
  web-test) install_missing "${web_pkgs[@]}" "${web_test_pkgs[@]}" ;;
  debian13) install_missing "${run_pkgs[@]}" "${test_pkgs[@]}" "${sdl3_pkgs[@]}" ;;
  *) say "unknown set '$1' (run, test, bench, windows, package, web, web-test or debian13)"; exit 2 ;;
esac
