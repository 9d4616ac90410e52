#!/usr/bin/env bash
# Tests both Windows builds under Wine on a private X server with openbox: the 64-bit
# one under 64-bit Wine, the 32-bit one under 32-bit Wine, which runs under qemu-i386
# where the kernel cannot run 32-bit x86 code (binfmt_misc is set up for the stage and
# given back at its end). Checks lumora.exe's window, comets, keys and frame rate,
# lumora.scr full screen, in a preview, its settings and its errors, lumora-render.exe
# against the Linux lumora-render, and the release zips.
# Installs Wine, 32-bit Wine and 32-bit Mesa, which may upgrade some 64-bit libraries.
# Usage: scripts/test-windows.sh [TEST ...]   (e.g. ProgramTest.test_close_request_ends_with_status_0)
#   LUMORA_LINUX_BUILD     the Linux build folder whose lumora-render is compared (default build)
#   LUMORA_WINDOWS_ARCHES  which builds to test (default "x86_64 i686"); a quick local
#                          run may pick one, CI always tests both
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${LUMORA_LINUX_BUILD:-build}
arches=${LUMORA_WINDOWS_ARCHES:-x86_64 i686}
[[ ${CI:-} != true ]] || arches="x86_64 i686"

source scripts/lib/log.sh
source scripts/lib/machine.sh
source scripts/lib/packages.sh
source scripts/lib/cache.sh
source scripts/lib/private-apt.sh
source scripts/lib/source-package.sh
source scripts/lib/i386-emulation.sh
use_cache windows-deps "${LUMORA_WINDOWS_CACHE:-}"

wineserver_of_run= prefix_of_run=
cleanup() {
  [[ -z $wineserver_of_run ]] || WINEPREFIX=$prefix_of_run "$wineserver_of_run" -k 2>/dev/null || true
  unregister_i386_handler
  [[ -z ${prefix_of_run:-} ]] || rm -rf "$prefix_of_run"
}
trap cleanup EXIT
# Killed or interrupted, the stage still gives binfmt_misc back.
trap 'exit 130' INT
trap 'exit 143' TERM

# 32-bit Wine needs a way to run i386 programs before any i386 package is installed: the
# packages' own scripts run some of them.
if [[ " $arches " == *" i686 "* ]]; then
  emulate_i386_if_needed
  if [[ $emulated_i386 == 1 ]]; then
    runs_32bit_code || die "an i386 program does not run under $qemu_i386, so no 32-bit Wine"
    say "i386 programs run under ${qemu_i386#"$cache"/} for this stage"
  fi
fi

scripts/install-deps.sh test  # Xvfb, Xephyr, openbox, xdotool, wmctrl, xprop, import
# wine64 also for the 32-bit runs: its native wineserver serves the emulated clients,
# which a prefix needs minutes to start and hangs under otherwise.
packages=(wine wine64 libgl1-mesa-dri)
# 32-bit Wine finds the monitors of the two-monitor test through Xinerama: its own
# i386 library, which wine32 only suggests.
[[ " $arches " != *" i686 "* ]] ||
  packages+=(wine32:i386 wine32-preloader:i386 libgl1:i386 libgl1-mesa-dri:i386 libxinerama1:i386)
install_missing "${packages[@]}"

for arch in $arches; do scripts/build-windows.sh "$arch"; done
# The tests' own Windows programs: a window with a preview area for lumora.scr /p, and a
# command prompt's console that the window programs write into.
for arch in $arches; do
  case $arch in x86_64) out=build-win64 ;; i686) out=build-win32 ;; esac
  "$arch-w64-mingw32-gcc" -O2 -Wall -Wextra -static -o "$out/preview-host.exe" tests/windows/preview_host.c -lgdi32
  "$arch-w64-mingw32-gcc" -O2 -Wall -Wextra -static -municode -o "$out/console-host.exe" tests/windows/console_host.c
done

if [[ ! -f $linux_build/build.ninja ]]; then
  cmake --preset release -B "$linux_build" >/dev/null
fi
cmake --build "$linux_build" --target lumora-render lumora-make-icon >/dev/null

stage_timeout=$((40 * 60))  # seconds for one architecture's tests; they take 3 to 15 minutes
status=0
for arch in $arches; do
  case $arch in
    x86_64) exe_dir=$root/build-win64 wine=/usr/lib/wine/wine64 winearch=win64 ;;
    i686) exe_dir=$root/build-win32 wine=/usr/lib/wine/wine winearch=win32 ;;
    *) die "unknown architecture '$arch' in LUMORA_WINDOWS_ARCHES (x86_64 or i686)" ;;
  esac
  export WINEARCH=$winearch
  # Straight to the loader of the architecture, and the native server for both.
  export WINELOADER=$wine WINESERVER=/usr/lib/wine/wineserver64
  # A throwaway prefix, without the .NET and HTML installers' dialogs and without menu
  # entries for the desktop.
  prefix_of_run=$(mktemp -d /tmp/lumora-wine-$arch.XXXXXX)
  export WINEPREFIX=$prefix_of_run WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wineserver_of_run=$WINESERVER
  test_options=()
  [[ $arch != i686 || $emulated_i386 != 1 ]] || test_options=(--emulated)
  say "testing the $arch build under Wine"
  # A bound for a run that hangs (a Wine process holding the program's output open).
  timeout --kill-after=30 "$stage_timeout" python3 tests/windows/wine_test.py --arch "$arch" --wine "$wine" --exe-dir "$exe_dir" \
    --output-dir "$exe_dir/wine-test-output" \
    --linux-render "$linux_build/lumora-render" --linux-make-icon "$linux_build/tools/icon/lumora-make-icon" \
    --preview-host "$exe_dir/preview-host.exe" --console-host "$exe_dir/console-host.exe" \
    "${test_options[@]}" "$@" || status=1
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$prefix_of_run"
  prefix_of_run= wineserver_of_run=
done
exit $status
