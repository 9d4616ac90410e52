#!/usr/bin/env bash
# Lumora on Debian 13 "trixie": in a root made with debootstrap from the archive this
# machine's apt uses (kept in the cache, brought up to date when trixie moves on), the
# tests preset is built and the whole CTest suite runs with Debian 13's SDL 2.32; the
# window, screensaver and Wayland tests run again with SDL3 through sdl2-compat in SDL2's
# place, as distributions that ship only SDL3 have it; and the package built here on
# Debian 12 is installed there with apt and run. Each run works in a throwaway layer over
# the root (overlayfs), in private mount and process namespaces: whatever ends the run,
# its mounts and processes go with it, and the cached root is never changed by a run.
# Usage: scripts/test-debian13.sh
#   LUMORA_CTEST_ARGS         more ctest options for both runs (e.g. "-R ^e2e_wayland")
#   LUMORA_CTEST_RESULTS      a folder for the runs' JUnit files (scripts/test.sh sets it)
#   LUMORA_DEBIAN13_CACHE     where the root is kept (default /var/cache/lumora/debian13, or
#                             ~/.cache/lumora/debian13 for a user who cannot write there)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/machine.sh
source scripts/lib/packages.sh
source scripts/lib/cache.sh
source scripts/lib/private-apt.sh
source scripts/lib/debian-root.sh
release=trixie
# The tests that run again under SDL3: every window, screensaver and Wayland test.
compat_tests='^e2e_'
# Where Debian 13's libsdl2-compat keeps SDL3's SDL2 library, and SDL2's own.
compat_library=/usr/lib/x86_64-linux-gnu/sdl2-compat/libSDL2-2.0.so.0
sdl2_library=/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0

# --- In the root (chroot), as root ------------------------------------------------------
# The build, both CTest runs and the package; each part runs to its end, the status says
# whether all passed.
in_root_tests() {
  local results=/results status=0
  source scripts/lib/xvfb.sh
  say "in Debian $(cat /etc/debian_version): $(python3 harness/sdl_probe.py version)"
  cmake --preset tests >/dev/null
  cmake --build build
  start_xvfb
  trap stop_xvfb EXIT
  # shellcheck disable=SC2086  # the options are words
  ctest --test-dir build --output-on-failure -j2 --output-junit "$results/ctest-debian13.xml" \
    ${LUMORA_CTEST_ARGS:-} || status=1
  run_under_sdl3 "$results" || status=1
  stop_xvfb
  trap - EXIT
  LUMORA_DEB=$(ls /host-package/lumora_*.deb) scripts/test-package.sh || status=1
  return $status
}

# Wayland against X11 on Debian 13, with its SDL and with SDL3 (scripts/bench-debian13.sh).
in_root_bench() {
  local results=/results
  cmake --preset tests >/dev/null
  cmake --build build --target lumora lumora_tick_shim lumora-render >/dev/null
  measure_wayland_and_x11 "$results/figures-sdl2.json"
  bind_sdl3
  measure_wayland_and_x11 "$results/figures-sdl3.json"
  umount "$sdl2_library"
}

measure_wayland_and_x11() {
  say "measuring with $(python3 harness/sdl_probe.py version)"
  python3 bench/hidpi/measure_scale.py --lumora build/lumora --shim build/harness/lumora_tick_shim.so \
    --render build/lumora-render --seconds "${LUMORA_BENCH_SECONDS:-10}" --out /tmp/rows.json --figures "$1" >&2
}

# SDL3's library bound over SDL2's for this run alone: every program, whoever runs it and
# whatever its environment, loads SDL3 (the mount goes with the namespace).
bind_sdl3() {
  local version
  [[ -e $compat_library ]] || die "libsdl2-compat is not installed in the root: no $compat_library"
  mount --bind "$compat_library" "$sdl2_library"
  version=$(python3 harness/sdl_probe.py version)
  say "again under SDL3: $version"
  [[ $version == *"on SDL3 "* ]] ||
    { umount "$sdl2_library"; die "the SDL library is not SDL3's after the bind mount: $version"; }
}

run_under_sdl3() {
  local results=$1 status=0
  bind_sdl3
  # shellcheck disable=SC2086
  ctest --test-dir build --output-on-failure -j2 -R "$compat_tests" --output-junit "$results/ctest-sdl2-compat.xml" \
    ${LUMORA_CTEST_ARGS:-} || status=1
  umount "$sdl2_library"
  # Told apart from the first run's in the summary.
  sed -i 's/<testcase name="\([^"]*\)"/<testcase name="\1 [sdl2-compat]"/' "$results/ctest-sdl2-compat.xml"
  return $status
}

# --- In the run's namespaces, as root ---------------------------------------------------
# The throwaway layer over the root, the system folders, this checkout's files, the
# results folder and the package, then the root's own shell.
run_in_namespace() {
  local root=$1 work=$2 results=$3 deb=$4 action=${5:-tests} merged=$2/merged
  mounted_root=$merged
  trap 'unmount_below "$mounted_root"' EXIT
  mkdir -p "$work/upper" "$work/overlay" "$merged"
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/overlay" "$merged"
  mount_root_system "$merged"
  mkdir -p "$merged/lumora" "$merged/results"
  # The checkout's own files (not its build folders), copied: the build writes beside them.
  git ls-files -z --cached --others --exclude-standard |
    tar -c --null --ignore-failed-read -T - -f - 2>/dev/null | tar -x -C "$merged/lumora"
  mount --bind "$results" "$merged/results"
  mkdir -p "$merged/host-package"
  [[ -z $deb ]] || cp "$deb" "$merged/host-package/"
  chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    CI="${CI:-}" LUMORA_CTEST_ARGS="${LUMORA_CTEST_ARGS:-}" LUMORA_BENCH_SECONDS="${LUMORA_BENCH_SECONDS:-}" \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    /bin/bash -c "cd /lumora && exec scripts/test-debian13.sh --in-root $action"
}

# --- Here, on Debian 12 -------------------------------------------------------------------
case ${1:-} in
  --in-root) "in_root_${2:-tests}"; exit ;;
  --in-namespace) shift; "$@"; exit ;;
  "") ;;
  *) say "unknown option '$1' (the script takes none)"; exit 2 ;;
esac

use_cache debian13 "${LUMORA_DEBIAN13_CACHE:-}"
started=$SECONDS
deb=$(realpath "$(scripts/package.sh | tail -n 1)")
debian_root_ready "$release"
# Runs share the root, read-only, while no one changes it.
flock -s "$cache_lock_fd"
results=${LUMORA_CTEST_RESULTS:-$(mktemp -d)}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/lumora-debian13.XXXXXX")
# A mount of the run still there afterwards is a fault of the stage's own, and fails it.
clean_up() {
  local left
  left=$(root_mounts "$debian_root"; root_mounts "$work")
  [[ -z $left ]] || { say "mounts left behind: $left"; exit 1; }
  as_root rm -rf --one-file-system "$work"
  [[ -n ${LUMORA_CTEST_RESULTS:-} ]] || rm -rf "$results"
}
trap clean_up EXIT
say "testing in the $release root ($((SECONDS - started)) s to get here)"
status=0
as_root unshare --mount --pid --fork --kill-child --propagation private \
  "$0" --in-namespace run_in_namespace "$debian_root" "$work" "$results" "$deb" || status=$?
say "Debian 13 tests: $( ((status == 0)) && echo passed || echo "failed (status $status)") after $((SECONDS - started)) s"
exit $status
