#!/usr/bin/env bash
# Tests the Windows build under Wine on a private X server with openbox: lumora.exe's
# window, comets, Space, Escape and close request, and lumora-render.exe against the Linux
# lumora-render. Installs Wine (which may upgrade some packages: kept out of test.sh).
# Usage: scripts/test-windows.sh [TEST ...]   (e.g. ProgramTest.test_close_request_ends_with_status_0)
#   LUMORA_LINUX_BUILD  the Linux build folder whose lumora-render is compared (default build)
# Where this machine cannot run 32-bit x86 code (no 32-bit Wine), the 64-bit build of the
# same sources is tested under 64-bit Wine; the 32-bit executables are built either way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${LUMORA_LINUX_BUILD:-build}

say() { echo "test-windows.sh: $*" >&2; }

# Whether the kernel runs 32-bit x86 programs: a 93-byte static i386 program that exits 0.
runs_32bit_code() {
  local probe
  mkdir -p build-win32-deps
  probe=$(mktemp build-win32-deps/probe-i386.XXXXXX)  # not /tmp, which may be noexec
  python3 - "$probe" <<'EOF'
import struct, sys
base, header, program_header = 0x08048000, 52, 32
code = bytes([0xB8, 1, 0, 0, 0, 0x31, 0xDB, 0xCD, 0x80])  # exit(0) through int 0x80
size = header + program_header + len(code)
elf = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8)
elf += struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, base + header + program_header, header, 0, 0,
                   header, program_header, 1, 0, 0, 0)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
open(sys.argv[1], "wb").write(elf + code)
EOF
  chmod +x "$probe"
  local status=0
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}

source scripts/lib.sh  # install_missing: the apt install block every script shares

if runs_32bit_code; then
  arch=i686 exe_dir=$root/build-win32
  install_missing wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386
  wine=/usr/lib/wine/wine
  export WINEARCH=win32
else
  arch=x86_64 exe_dir=$root/build-win64
  say "this machine cannot run 32-bit x86 code, so no 32-bit Wine: testing the 64-bit build"
  install_missing wine wine64 libgl1-mesa-dri
  wine=/usr/lib/wine/wine64
  # Straight to the 64-bit loader and server, even where wine32 is installed too.
  export WINELOADER=$wine WINESERVER=/usr/lib/wine/wineserver64 WINEARCH=win64
fi
scripts/install-deps.sh test  # Xvfb, openbox, xdotool, wmctrl, xprop, import

scripts/build-windows.sh i686
[[ $arch == i686 ]] || scripts/build-windows.sh "$arch"

if [[ ! -f $linux_build/build.ninja ]]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$linux_build" --target lumora-render >/dev/null

# A throwaway Wine prefix, quiet and without the .NET and HTML installers' dialogs.
WINEPREFIX=$(mktemp -d /tmp/lumora-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source scripts/xvfb.sh
openbox_pid=
cleanup() {
  "${WINESERVER:-wineserver}" -k 2>/dev/null || true
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
start_xvfb
# A window manager: it sends the close request, and without one Wine waits 2 s whenever
# a window is destroyed.
openbox >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

say "preparing a Wine prefix ($arch)"
timeout 300 "$wine" wineboot -i >/dev/null 2>&1

python3 tests/windows/wine_test.py --wine "$wine" --exe-dir "$exe_dir" \
  --linux-render "$linux_build/lumora-render" "$@"
