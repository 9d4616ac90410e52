#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Lumora.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lumora >/dev/null
exec build/lumora
