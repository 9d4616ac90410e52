#!/usr/bin/env bash
# Installs the Debian packages Lumora needs, only those missing; silent when none are.
# Usage: scripts/install-deps.sh run|test|bench
set -euo pipefail

run_pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev python3)
test_pkgs=(xvfb xauth xdotool x11-utils x11-xserver-utils libgl1-mesa-dri openbox wmctrl
           imagemagick clang libclang-rt-14-dev procps)
bench_pkgs=(libpixman-1-dev valgrind)

wanted=("${run_pkgs[@]}")
case "${1:-run}" in
  run) ;;
  test) wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "install-deps.sh: unknown set '$1' (run, test or bench)" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
