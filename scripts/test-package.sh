#!/usr/bin/env bash
# The Debian package, checked: lintian --pedantic shows no error and no warning, the menu
# entry and the software-centre metadata validate; then it is installed into this machine
# with apt-get, the program is started from it under a private Xvfb and ended by Escape,
# both manual pages render, its lumora-render gives the bytes of the build's, and it is
# purged at the end (on failure too) leaving none of its files behind.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(scripts/package.sh | tail -n 1)
deb=$(realpath "$deb")
work=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@"; }
installed() { dpkg-query -W -f='${Status}' lumora 2>/dev/null | grep -q 'install ok installed'; }
fail() { echo "test-package.sh: $*" >&2; exit 1; }

source scripts/xvfb.sh
clean_up() {
  [[ -n "${lumora_pid:-}" ]] && kill "$lumora_pid" 2>/dev/null || true
  stop_xvfb
  if installed; then apt_get purge lumora >/dev/null || true; fi
  rm -rf "$work"
}
trap clean_up EXIT

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | sed 's/^/Depends: /'
# The title bar on compositors that leave it to the program: a dependency, since an
# install without recommended packages would skip it.
dpkg-deb -f "$deb" Depends | grep -qw libdecor-0-plugin-1-cairo ||
  { echo "test-package.sh: the package does not depend on libdecor-0-plugin-1-cairo" >&2; exit 1; }

echo "== lintian --pedantic"
lintian --pedantic --display-info --fail-on error,warning "$deb"

echo "== desktop-file-validate, appstreamcli validate"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/org.lumora.Lumora.desktop"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.lumora.Lumora.metainfo.xml"

echo "== apt-get install"
if installed; then
  echo "an earlier lumora package is installed: it is purged first"
  apt_get purge lumora >/dev/null
fi
apt_get install "$deb" >/dev/null
installed || fail "the package did not install"
dpkg-query -L lumora | while read -r path; do [[ -d "$path" ]] || echo "$path"; done > "$work/files"

echo "== /usr/games/lumora under Xvfb"
start_xvfb
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER /usr/games/lumora 2> "$work/lumora.err" &
lumora_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Lumora$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$lumora_pid" 2>/dev/null || fail "lumora ended early: $(cat "$work/lumora.err")"
  sleep 0.1
done
[[ -n "$window" ]] || fail "no Lumora window appeared"
xprop -id "$window" WM_CLASS | grep -q '"org.lumora.Lumora", "org.lumora.Lumora"' ||
  fail "WM_CLASS is not the desktop entry's: $(xprop -id "$window" WM_CLASS)"
xdotool key Escape
status=0
for _ in $(seq 100); do kill -0 "$lumora_pid" 2>/dev/null || break; sleep 0.1; done
wait "$lumora_pid" || status=$?
lumora_pid=""
[[ $status -eq 0 ]] || fail "lumora ended with status $status after Escape: $(cat "$work/lumora.err")"
echo "window shown, WM_CLASS org.lumora.Lumora, Escape ended it with status 0"

echo "== man -l"
for page in /usr/share/man/man6/lumora.6.gz /usr/share/man/man1/lumora-render.1.gz; do
  if [[ ! -e "$page" ]]; then  # a machine whose dpkg leaves out manual pages (path-exclude)
    echo "$page: not installed on this machine, rendered from the package instead"
    page="$work/tree$page"
  fi
  text=$(MANWIDTH=80 MANPAGER=cat man -l "$page" 2>"$work/man.err")
  [[ -s "$work/man.err" ]] && fail "man -l $page: $(cat "$work/man.err")"
  grep -q "EXIT STATUS" <<<"$text" || fail "man -l $page shows no EXIT STATUS section"
  echo "$page: $(wc -l <<<"$text") lines"
done

echo "== /usr/games/lumora-render against the build's"
[[ -x build/lumora-render ]] || { cmake -S . -B build -G Ninja >/dev/null && cmake --build build --target lumora-render; }
render_options=(--seed 6 --frames 300 --toggle 100,160)
for renderer in /usr/games/lumora-render build/lumora-render; do
  mkdir -p "$work/$(basename "$(dirname "$renderer")")"
  out="$work/$(basename "$(dirname "$renderer")")"
  "$renderer" "${render_options[@]}" --png "$out/a.png" --trace "$out/a.csv" --counts "$out/a.txt"
done
for file in a.png a.csv a.txt; do cmp "$work/games/$file" "$work/build/$file"; done
echo "same PNG, trace and counts"

echo "== apt-get purge"
apt_get purge lumora >/dev/null
installed && fail "the package is still installed"
left=$(while read -r path; do [[ -e "$path" ]] && echo "$path"; done < "$work/files" || true)
[[ -z "$left" ]] || fail "left behind after purging: $left"
[[ ! -e /usr/share/doc/lumora ]] || fail "/usr/share/doc/lumora left behind"
echo "nothing left behind"
