#!/usr/bin/env bash
# Redraws the README's pictures with lumora-render: docs/preview.png (frame 200) and
# docs/preview.gif (frames 141-200 at half size, 64 colours).
# Usage: scripts/make-preview.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
build=${1:-build}
seed=6  # any seed will do; this one spreads the six trails across the window

command -v convert >/dev/null || scripts/install-deps.sh test  # ImageMagick
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target lumora-render >/dev/null

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
mkdir -p docs
"$build/lumora-render" --seed "$seed" --frames 200 --frames-dir "$frames" --png docs/preview.png
# Every frame of the last second, each shown 2/100 s (the program's 16 ms rounded).
convert -delay 2 -loop 0 "$frames"/frame-00{141..200}.png -resize 400x300 +dither -colors 64 \
        -layers Optimize docs/preview.gif
say "docs/preview.png and docs/preview.gif redrawn (seed $seed)"
