#!/usr/bin/env bash
# The page's speed in headless chromium (bench/web/bench_web.py): the frame body of the
# portable and the WebAssembly SIMD builds by canvas size, at full speed and with 4x CPU
# throttling; the live page's main thread per frame drawn by WebGL2 against the
# processor, with the graphics card's own work reported beside it; and the live page's
# body rate so throttled. Builds the page first; the tables go to
# build-web/bench-output/web-bench.txt. Needs a quiet machine: run it under the heavy
# lock. LIVE_SECONDS (default 20) is each live measurement's length; arguments go to
# bench_web.py (e.g. --parts draw for the drawing table alone).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web-test
scripts/build-web.sh
python3 bench/web/bench_web.py --page build-web --out build-web/bench-output --seconds "${LIVE_SECONDS:-20}" "$@"
