#!/usr/bin/env bash
# The browser stage: builds the page (scripts/build-web.sh) and tests it in headless
# chromium against the native lumora-render (built here if missing). The screenshot,
# the same-pixels table and the measured body rate go to build-web/test-output/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web-test
scripts/build-web.sh
if [[ ! -x build/lumora-render ]]; then
  cmake --preset release >/dev/null
  cmake --build build --target lumora-render
fi
python3 tests/web/browser_test.py --page build-web --render build/lumora-render --out build-web/test-output
