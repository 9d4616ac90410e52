#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Lumora; without a display,
# draws a preview picture with lumora-render instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lumora lumora-render >/dev/null

status=0
build/lumora || status=$?

# Status 1: the program could not open its window (no display; it has said so in one
# line). Show the animation as a picture instead.
if [[ $status -eq 1 ]]; then
  preview="$PWD/lumora-preview.png"
  if build/lumora-render --frames 150 --png "$preview"; then
    echo "A preview of frame 150, drawn without a window, is in $preview" >&2
  fi
fi
exit "$status"
