#!/usr/bin/env bash
# Installs what is missing, builds the three programs (lumora, lumora-saver and
# lumora-render, Release, in build/) and starts Lumora; without a display, draws a
# preview picture with lumora-render instead.
# Exit status: the program's own (0 ended by the viewer, 1 no display: the preview is
# drawn instead), 3 when the build failed (its messages are shown in full), or the
# package installer's when installing failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh

readonly build_failed=3

scripts/install-deps.sh run

# Configure quietly, showing CMake's messages only when it fails; the build shows Ninja's
# own progress and every compiler message.
if [[ ! -f build/build.ninja ]]; then
  say "building Lumora (the first run takes about two minutes on two cores)..."
fi
configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
if ! cmake --preset release >"$configure_log" 2>&1; then
  cat "$configure_log" >&2
  say "configuring the build failed (messages above); status $build_failed"
  exit "$build_failed"
fi
# Everything the release preset builds: the three programs and what installing them
# takes (icons, manual pages), so that `cmake --install build` works from here.
if ! cmake --build build >&2; then
  say "the build failed (messages above); status $build_failed"
  exit "$build_failed"
fi

status=0
build/lumora || status=$?

# Status 1: the program could not open its window (no display; it has said so in one
# line). Show the animation as a picture instead.
if [[ $status -eq 1 ]]; then
  preview="$PWD/lumora-preview.png"
  if build/lumora-render --seed 6 --frames 150 --png "$preview"; then
    echo "A preview of frame 150, drawn without a window, is in $preview" >&2
  fi
fi
exit "$status"
