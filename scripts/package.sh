#!/usr/bin/env bash
# Builds Lumora's Debian package with CPack in build-deb/: Debian's hardening flags,
# stripped programs, Depends worked out by dpkg-shlibdeps. Prints the .deb's path.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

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
(cd build-deb && cpack -G DEB >/dev/null)

deb=$(ls build-deb/lumora_*.deb)
echo "$deb"
