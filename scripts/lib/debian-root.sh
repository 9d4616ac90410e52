# Sourced: a root of a later Debian release (trixie) for the tests, made with debootstrap
# from the archive this machine's apt uses, kept in the cache and brought up to date when
# that archive's release moves on or the packages the project asks for change. Every mount
# is made in a private mount namespace (unshare), so it goes with the namespace's last
# process whatever ends it; the steps that make them also undo them on their way out.
# Needs log.sh, machine.sh, cache.sh (`cache`, under its lock while the root changes) and
# private-apt.sh.
#   debian_root_ready RELEASE   sets debian_root to RELEASE's root in the cache, made or
#                               brought up to date as needed; says how long that took
#   mount_root_system ROOT      (in a private mount namespace) /proc, /dev, /sys, and empty
#                               /run and /tmp, in ROOT
#   unmount_below DIR           (same) undoes every mount at or under DIR, deepest first
#   root_mounts DIR             lists the mounts at or under DIR this namespace sees
debian_root=
debian_root_variant=minbase
mounted_root=  # what the namespace's steps undo on their way out
# The Debian 12 scripts' files that decide what the root holds besides the release itself.
debian_root_inputs=(scripts/install-deps.sh scripts/lib/packages.sh scripts/lib/machine.sh harness/test_user.py)

# The release's package lists in the cache; their InRelease files change whenever any suite
# of the release (its point releases, its updates, its security uploads) moves on.
debian_root_lists() {
  local release=$1
  private_apt_prepare "$cache/apt" "$release" || die "no Debian archive to make a $release root from"
  private_apt_update "$cache/apt" || die "cannot read the Debian archive's $release package lists"
}

debian_root_state() {
  {
    cat "$cache"/apt/lists/*InRelease 2>/dev/null
    cat "${debian_root_inputs[@]}"
  } | sha256sum | cut -c1-16
}

# The first archive that serves the release itself, and its key: debootstrap's mirror.
debian_root_mirror() {
  local release=$1
  awk -v release="$release" '$1 == "deb" && $(NF - 1) == release { print; exit }' "$cache/apt/sources.list"
}

debian_root_ready() {
  local release=$1 started=$SECONDS
  cache_lock
  debian_root_lists "$release"
  debian_root=$cache/$release-$debian_root_variant
  local state stamp=$debian_root.state
  state=$(debian_root_state)
  if [[ ! -x $debian_root/usr/bin/apt-get ]]; then
    remove_other_roots "$release"
    make_debian_root "$release"
  fi
  if [[ ! -f $stamp || $(cat "$stamp") != "$state" ]]; then
    say "bringing the $release root up to date with the archive and the project's packages"
    as_root unshare --mount --propagation private bash -euo pipefail -c \
      'source scripts/lib/log.sh && source scripts/lib/debian-root.sh && refresh_debian_root "$@"' refresh \
      "$debian_root" "$cache/apt/sources.list" >"$cache/refresh.log" 2>&1 ||
      { tail -n 30 "$cache/refresh.log" >&2; die "could not bring the $release root up to date (log: $cache/refresh.log)"; }
    echo "$state" >"$stamp"
    say "the $release root is ready after $((SECONDS - started)) s"
  fi
}

# A root of another variant or release is from an older recipe: its space comes back.
remove_other_roots() {
  local release=$1 other
  for other in "$cache"/*-*/; do
    other=${other%/}
    [[ -x $other/usr/bin/apt-get && $other != "$cache/$release-$debian_root_variant" ]] || continue
    say "removing the old root ${other##*/}"
    as_root rm -rf --one-file-system "$other" "$other.state"
  done
}

make_debian_root() {
  local release=$1 entry mirror key partial=$debian_root.partial
  entry=$(debian_root_mirror "$release")
  [[ -n $entry ]] || die "the archive's lists name no $release suite"
  mirror=$(awk '{ print $(NF - 2) }' <<<"$entry")
  key=$(sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' <<<"$entry")
  install_missing debootstrap
  say "making a Debian $release root ($debian_root_variant) from $mirror with debootstrap"
  as_root rm -rf --one-file-system "$partial"
  as_root debootstrap --variant="$debian_root_variant" ${key:+--keyring="$key"} "$release" "$partial" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log" >&2; die "debootstrap failed (log: $cache/debootstrap.log)"; }
  as_root rm -f "$debian_root.state"
  as_root mv "$partial" "$debian_root"
}

# Inside a private mount namespace, as root: the root's apt sources from the archive, its
# packages upgraded, the project's package set installed (install-deps.sh, run in the root
# from a read-only view of this checkout), the test user made, apt's downloads dropped.
refresh_debian_root() {
  local root=$1 sources=$2
  mounted_root=$root
  trap 'unmount_below "$mounted_root"' EXIT
  cp "$sources" "$root/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # No service of a package starts inside the root; dpkg need not sync every file.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  echo 'force-unsafe-io' >"$root/etc/dpkg/dpkg.cfg.d/lumora-unsafe-io"
  echo 'Acquire::Languages "none";' >"$root/etc/apt/apt.conf.d/90lumora-no-translations"
  mount_root_system "$root"
  mkdir -p "$root/lumora"
  mount --bind -o ro "$PWD" "$root/lumora"
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c '
      apt-get -qq update
      apt-get -qq -y -o DPkg::Lock::Timeout=900 dist-upgrade >/dev/null
      /lumora/scripts/install-deps.sh debian13
      python3 -c "import sys; sys.path.insert(0, \"/lumora/harness\"); import test_user; test_user.unprivileged_user()"
      apt-get clean'
}

mount_root_system() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
  mkdir -p "$root/run/lock" && chmod 1777 "$root/run/lock"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
}

root_mounts() {
  local dir
  dir=$(realpath -m "$1")
  awk -v dir="$dir" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo
}

unmount_below() {
  local mount
  # Deepest first; a busy one is detached now and freed when its last user goes.
  root_mounts "$1" | sort -r | while read -r mount; do
    umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
}
