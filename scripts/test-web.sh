#!/usr/bin/env bash
# The browser stage: builds the page (scripts/build-web.sh), runs the rasteriser's tests
# on WebAssembly SIMD under node, and tests the page in headless chromium and firefox-esr
# against the native lumora-render (built here if missing). The screenshots, the
# same-pixels tables and the measured body rates go to build-web/test-output/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web-test
scripts/build-web.sh
if [[ ! -x build/lumora-render ]]; then
  cmake --preset release >/dev/null
  cmake --build build --target lumora-render
fi
ctest --test-dir build-web/simd --output-on-failure
python3 tests/web/browser_test.py --page build-web --render build/lumora-render --out build-web/test-output
