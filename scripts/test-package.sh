#!/usr/bin/env bash
# The Debian package, checked: named and versioned by the CMake project, lintian --pedantic
# shows no error and no warning, the desktop entries and the software-centre metadata
# validate; then it is installed into this machine with apt-get, the program is started
# from it under a private Xvfb and ended by Escape, MATE's screensaver lists and runs it,
# its command lists it for xscreensaver, the manual pages render, its lumora-render gives
# the bytes of the build's, and it is purged at the end (on failure too) leaving none of
# its files behind. A lumora package
# installed before the stage is repacked first (dpkg-repack) and installed again at the
# end, as it was. One run of this stage at a time on the machine; every wait is bounded.
#   LUMORA_DEB  a package built elsewhere to check instead of building one (the Debian 13
#               stage checks the Debian 12 package in its root)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/log.sh
source scripts/lib/machine.sh
source scripts/lib/packages.sh
source scripts/lib/xvfb.sh

window_seconds=20  # for the window to appear, and for the program to end after Escape
step_seconds=120   # for any one command of the checks
work=$(mktemp -d)
earlier=  # the repacked package that was installed before the stage, if any
lumora_pid=

# Bounded commands: a check that hangs fails the stage instead of holding it.
bounded() { timeout --kill-after=5 "$step_seconds" "$@"; }
lumora_installed() { installed lumora; }

clean_up() {
  [[ -z $lumora_pid ]] || kill "$lumora_pid" 2>/dev/null || true
  stop_xvfb
  if lumora_installed; then apt_get purge lumora >/dev/null || say "could not purge the tested package"; fi
  put_back_earlier_package
  rm -rf "$work"
}

# The package someone had installed: repacked from the installed files, then purged so
# that the test installs and purges on a clean machine.
set_aside_earlier_package() {
  lumora_installed || return 0
  local version
  version=$(dpkg-query -W -f='${Version}' lumora)
  echo "an earlier lumora $version is installed: repacked to be put back at the end, then purged"
  install_missing dpkg-repack
  mkdir -p "$work/earlier"
  (cd "$work/earlier" && as_root dpkg-repack lumora >"$work/repack.log" 2>&1) ||
    die "dpkg-repack lumora failed: $(tail -n 3 "$work/repack.log")"
  earlier=$(ls "$work"/earlier/lumora_*.deb)
  apt-mark showauto lumora | grep -qx lumora && touch "$work/earlier/auto"
  apt_get purge lumora >/dev/null
}

put_back_earlier_package() {
  [[ -n $earlier ]] || return 0
  if apt_get install "$earlier" >/dev/null; then
    [[ ! -e $work/earlier/auto ]] || as_root apt-mark auto lumora >/dev/null
    echo "the earlier lumora package is installed again"
  else
    local kept=${TMPDIR:-/tmp}/${earlier##*/}
    cp "$earlier" "$kept" || true
    say "could not install the earlier lumora package again; it is kept as $kept"
  fi
  earlier=
}

check_package_files() {
  echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"
  dpkg-deb -f "$deb" Depends | sed 's/^/Depends: /'
  # The title bar on compositors that leave it to the program: a dependency, since an
  # install without recommended packages would skip it.
  dpkg-deb -f "$deb" Depends | grep -qw libdecor-0-plugin-1-cairo ||
    die "the package does not depend on libdecor-0-plugin-1-cairo"
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$project_cache")
  [[ $(basename "$deb") == "lumora_${version}_$(dpkg --print-architecture).deb" &&
     $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    die "$(basename "$deb") (Version $(dpkg-deb -f "$deb" Version)) is not the project's version $version"

  echo "== lintian --pedantic"
  bounded lintian --pedantic --display-info --fail-on error,warning "$deb"

  echo "== desktop-file-validate, appstreamcli validate"
  dpkg-deb -x "$deb" "$work/tree"
  bounded desktop-file-validate "$work/tree/usr/share/applications/org.lumora.Lumora.desktop" \
    "$work/tree/usr/share/applications/screensavers/lumora.desktop"
  bounded appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.lumora.Lumora.metainfo.xml"
}

install_package() {
  echo "== apt-get install"
  set_aside_earlier_package
  apt_get install "$deb" >/dev/null
  lumora_installed || die "the package did not install"
  dpkg-query -L lumora | while read -r path; do [[ -d "$path" ]] || echo "$path"; done >"$work/files"
}

# The window, found by its caption; the program must not end before it shows.
wait_for_window() {
  local deadline=$((SECONDS + window_seconds)) found
  while ((SECONDS < deadline)); do
    found=$(timeout 5 xdotool search --onlyvisible --name '^Lumora$' 2>/dev/null | head -n 1 || true)
    [[ -z $found ]] || { echo "$found"; return 0; }
    kill -0 "$lumora_pid" 2>/dev/null || die "lumora ended early: $(cat "$work/lumora.err")"
    sleep 0.1
  done
  die "no Lumora window appeared within $window_seconds s"
}

# Sets lumora_status once the program has ended, within the bound; kills it and fails
# otherwise.
lumora_status=
wait_for_exit() {
  local deadline=$((SECONDS + window_seconds))
  while ((SECONDS < deadline)) && kill -0 "$lumora_pid" 2>/dev/null; do sleep 0.1; done
  if kill -0 "$lumora_pid" 2>/dev/null; then
    kill -KILL "$lumora_pid"
    die "lumora did not end within $window_seconds s of Escape"
  fi
  lumora_status=0
  wait "$lumora_pid" || lumora_status=$?
  lumora_pid=
}

check_installed_program() {
  echo "== /usr/games/lumora under Xvfb"
  start_xvfb
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER /usr/games/lumora 2>"$work/lumora.err" &
  lumora_pid=$!
  local window wm_class
  window=$(wait_for_window)
  wm_class=$(bounded xprop -id "$window" WM_CLASS)
  grep -q '"org.lumora.Lumora", "org.lumora.Lumora"' <<<"$wm_class" ||
    die "WM_CLASS is not the desktop entry's: $wm_class"
  bounded xdotool key Escape
  wait_for_exit
  [[ $lumora_status -eq 0 ]] ||
    die "lumora ended with status $lumora_status after Escape: $(cat "$work/lumora.err")"
  echo "window shown, WM_CLASS org.lumora.Lumora, Escape ended it with status 0"
}

check_mate_screensaver() {
  echo "== MATE's screensaver: Lumora listed, run when active, ended when not"
  local log
  log=$(bounded python3 tests/desktop/mate_screensaver_test.py --saver /usr/games/lumora-saver 2>&1) ||
    { echo "$log" >&2; die "MATE's screensaver did not list and run Lumora"; }
  tail -n 3 <<<"$log"
}

# A user without ~/.xscreensaver runs the installed command: the file it makes names
# Lumora for xscreensaver (which the screensaver daemon test sees the daemon run).
check_xscreensaver_listing() {
  echo "== lumora-add-to-xscreensaver for a user without ~/.xscreensaver"
  mkdir -p "$work/home"
  HOME=$work/home bounded /usr/games/lumora-add-to-xscreensaver
  grep -q '"Lumora"  lumora --root' "$work/home/.xscreensaver" ||
    die "the installed command did not list Lumora: $(cat "$work/home/.xscreensaver")"
}

check_manual_pages() {
  echo "== man -l"
  local page text
  for page in /usr/share/man/man6/lumora.6.gz /usr/share/man/man1/lumora-render.1.gz \
              /usr/share/man/man6/lumora-saver.6.gz /usr/share/man/man1/lumora-add-to-xscreensaver.1.gz; do
    if [[ ! -e "$page" ]]; then  # a machine whose dpkg leaves out manual pages (path-exclude)
      echo "$page: not installed on this machine, rendered from the package instead"
      page="$work/tree$page"
    fi
    text=$(MANWIDTH=80 MANPAGER=cat bounded man -l "$page" 2>"$work/man.err")
    [[ ! -s "$work/man.err" ]] || die "man -l $page: $(cat "$work/man.err")"
    grep -q "EXIT STATUS" <<<"$text" || die "man -l $page shows no EXIT STATUS section"
    echo "$page: $(wc -l <<<"$text") lines"
  done
}

check_installed_render() {
  echo "== /usr/games/lumora-render against the build's"
  [[ -x build/lumora-render ]] || { cmake --preset release >/dev/null && cmake --build build --target lumora-render; }
  local renderer out file
  for renderer in /usr/games/lumora-render build/lumora-render; do
    out="$work/$(basename "$(dirname "$renderer")")"
    mkdir -p "$out"
    bounded "$renderer" --seed 6 --frames 300 --toggle 100,160 \
      --png "$out/a.png" --trace "$out/a.csv" --counts "$out/a.txt"
  done
  for file in a.png a.csv a.txt; do cmp "$work/games/$file" "$work/build/$file"; done
  echo "same PNG, trace and counts"
}

purge_package() {
  echo "== apt-get purge"
  apt_get purge lumora >/dev/null
  ! lumora_installed || die "the package is still installed"
  local left
  left=$(while read -r path; do [[ -e "$path" ]] && echo "$path"; done <"$work/files" || true)
  [[ -z "$left" ]] || die "left behind after purging: $left"
  [[ ! -e /usr/share/doc/lumora ]] || die "/usr/share/doc/lumora left behind"
  echo "nothing left behind"
}

deb=${LUMORA_DEB:-$(scripts/package.sh | tail -n 1)}
# The project's version, from the build that made the package or, for one made elsewhere,
# from this checkout's build.
project_cache=build-deb/CMakeCache.txt
[[ -z ${LUMORA_DEB:-} ]] || project_cache=build/CMakeCache.txt
deb=$(realpath "$deb")
# Two checkouts would install and purge the one lumora package under each other.
machine_lock package-stage
trap clean_up EXIT
check_package_files
install_package
check_installed_program
check_mate_screensaver
check_xscreensaver_listing
check_manual_pages
check_installed_render
purge_package
