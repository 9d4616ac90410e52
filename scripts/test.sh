#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (end-to-end ones in a private Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build

# A private X server for the end-to-end tests.
source scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT

ctest --test-dir build --output-on-failure -j2

# Sanitizer stage: unit tests, soak and lumora-render again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (window tests excluded); any report fails.
scripts/test-sanitizers.sh
