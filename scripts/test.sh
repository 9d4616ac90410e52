#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (end-to-end ones in a private Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=ON -DLUMORA_BUILD_BENCH=ON >/dev/null
cmake --build build

# A private X server for the end-to-end tests.
source scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT

ctest --test-dir build --output-on-failure -j2

# Browser stage: the WebAssembly page in headless chromium, same pixels as lumora-render,
# its pace, Space, and its error lines (the libraries' cache lives outside the checkout).
scripts/test-web.sh

# The PNG loader under libFuzzer with AddressSanitizer, for a bounded time.
scripts/fuzz.sh "${LUMORA_FUZZ_SECONDS:-60}"

# Sanitizer stage: unit tests, soak and lumora-render again under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (window tests excluded); any report fails.
scripts/test-sanitizers.sh

# Package stage: the .deb built, checked by lintian, desktop-file-validate and appstreamcli,
# installed on this machine, run under Xvfb, and purged again even when a check fails.
scripts/test-package.sh

# Windows stage: both Windows builds under Wine, the 32-bit one under qemu-i386. A new
# machine first cross-builds SDL2 and libpng (kept in /var/cache/lumora); the tests take
# about 11 minutes, most of it the emulated 32-bit run. LUMORA_SKIP_WINDOWS=1 leaves the
# stage out of a quick local run; CI always runs it.
if [[ "${CI:-}" != true && -n "${LUMORA_SKIP_WINDOWS:-}" ]]; then
  echo "test.sh: Windows stage skipped (LUMORA_SKIP_WINDOWS=1)" >&2
else
  scripts/test-windows.sh
fi
