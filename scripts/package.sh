#!/usr/bin/env bash
# Builds Lumora's Debian package with CPack in build-deb/: Debian's hardening flags,
# stripped programs, Depends worked out by dpkg-shlibdeps. Prints the .deb's path, alone,
# on standard output; the build's progress goes to standard error. Two runs from the
# same commit give the same bytes: every time in the package is the last commit's
# (SOURCE_DATE_EPOCH, as Debian's reproducible builds set it), and the compiler writes
# the checkout's folder as "." (dpkg-buildflags' fixfilepath).
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything but the path goes to standard error.
exec 3>&1 1>&2

scripts/install-deps.sh package

# A source tree without its history (an unpacked archive) takes the release's date.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^set(LUMORA_RELEASE_DATE \(.*\))$/\1/p' CMakeLists.txt)" +%s)
fi
export SOURCE_DATE_EPOCH

# Debian's hardening flags (stack protector, fortified functions, PIE, full RELRO, bind
# now); the project's own -ffp-contract=off comes after them and keeps the numbers exact.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

# A flag change needs a fresh configure: CMake reads these only into a new cache.
cache_key="$CFLAGS|$CXXFLAGS|$LDFLAGS"
if [[ ! -f build-deb/.flags || $(cat build-deb/.flags) != "$cache_key" ]]; then
  rm -rf build-deb
fi
cmake --preset deb >/dev/null
printf '%s' "$cache_key" > build-deb/.flags
cmake --build build-deb
rm -f build-deb/lumora_*.deb
(cd build-deb && cpack -G DEB)

deb=$(ls build-deb/lumora_*.deb)
echo "$deb" >&3
