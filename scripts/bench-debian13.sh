#!/usr/bin/env bash
# Lumora on Wayland against X11, in one run, side by side: on this Debian 12 machine with its
# SDL 2.26, and in the Debian 13 root of scripts/test-debian13.sh (made or brought up to
# date first) with its SDL 2.32 and with SDL3 through sdl2-compat. Each: a headless sway at
# scale 1 and 2 and a private Xvfb (bench/hidpi/measure_scale.py), CPU per presented frame,
# resident memory and the OpenGL libraries mapped; one table at the end
# (bench/hidpi/debian_rows.py). About 3 minutes.
# Usage: scripts/bench-debian13.sh
#   LUMORA_BENCH_SECONDS  the seconds each program is measured for (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/machine.sh
source scripts/lib/packages.sh
source scripts/lib/cache.sh
source scripts/lib/private-apt.sh
source scripts/lib/debian-root.sh

scripts/install-deps.sh test
cmake --preset tests >/dev/null
cmake --build build --target lumora lumora_tick_shim lumora-render >/dev/null
results=$(mktemp -d)
work=$(mktemp -d "${TMPDIR:-/var/tmp}/lumora-debian13-bench.XXXXXX")
trap 'rm -rf "$results"; as_root rm -rf --one-file-system "$work"' EXIT

say "measuring on Debian $(cat /etc/debian_version) with $(python3 harness/sdl_probe.py version)"
python3 bench/hidpi/measure_scale.py --lumora build/lumora --shim build/harness/lumora_tick_shim.so \
  --render build/lumora-render --seconds "${LUMORA_BENCH_SECONDS:-10}" --out "$results/rows-12.json" \
  --figures "$results/figures-12.json" >&2

use_cache debian13 "${LUMORA_DEBIAN13_CACHE:-}"
debian_root_ready trixie
flock -s "$cache_lock_fd"
as_root unshare --mount --pid --fork --kill-child --propagation private \
  scripts/test-debian13.sh --in-namespace run_in_namespace "$debian_root" "$work" "$results" "" bench

python3 bench/hidpi/debian_rows.py "Debian 12=$results/figures-12.json" "Debian 13=$results/figures-sdl2.json" \
  "Debian 13, sdl2-compat=$results/figures-sdl3.json"
