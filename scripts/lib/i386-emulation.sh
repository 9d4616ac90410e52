# Sourced by test-windows.sh: runs 32-bit x86 Linux programs (32-bit Wine) on a kernel
# that cannot, through qemu-user's static qemu-i386 registered with binfmt_misc for the
# length of the stage, and gives the machine back as it was found. Each run registers a
# handler of its own (lumora-i386-PID) and removes only that one, so two checkouts testing
# at once never pull the emulator from under each other.
#   fetch_qemu_i386           sets qemu_i386: the emulator from Debian 12's backports, kept
#                             in the cache under its package version
#   emulate_i386_if_needed    registers this run's handler unless the machine runs i386
#                             code itself; sets emulated_i386 to 1 when it did
#   unregister_i386_handler   removes this run's handler (and binfmt_misc's mount when a
#                             run of ours made it and no handler is left); safe to repeat
# Needs `cache` (cache.sh), private-apt.sh, source-package.sh, machine.sh and log.sh.
binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_prefix=lumora-i386-
binfmt_name=$binfmt_prefix$$
emulated_i386=0
# 32-bit little-endian ELF executables and shared objects for machine 3 (i386), as
# qemu's own binfmt entry matches them.
i386_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# A 93-byte static i386 program that exits 0, run from the cache (not /tmp, which may
# be mounted noexec).
runs_32bit_code() {
  local probe status=0
  probe=$(mktemp "$cache/probe-i386.XXXXXX")
  python3 - "$probe" <<'PROBE'
import struct, sys
base, header, program_header = 0x08048000, 52, 32
code = bytes([0xB8, 1, 0, 0, 0, 0x31, 0xDB, 0xCD, 0x80])  # exit(0) through int 0x80
size = header + program_header + len(code)
elf = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8)
elf += struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, base + header + program_header, header, 0, 0,
                   header, program_header, 1, 0, 0, 0)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
open(sys.argv[1], "wb").write(elf + code)
PROBE
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}

# Debian 12's own qemu-user (7.2) mis-executes AVX2 gathers whose index is in xmm4/ymm4,
# which the AVX2 kernel uses; the backported 10.0 executes them right.
qemu_i386=
fetch_qemu_i386() {
  cache_lock
  source_lists_ready
  local version
  version=$(apt-cache "${PRIVATE_APT_OPTS[@]}" show "qemu-user/$PRIVATE_APT_RELEASE-backports" 2>/dev/null |
            sed -n 's/^Version: //p' | head -n 1)
  [[ -n $version ]] || die "Debian's backports offer no qemu-user, so no qemu-i386 for 32-bit Wine"
  local home
  home=$cache/qemu-user_$(cache_key_of_version "$version")
  qemu_i386=$home/qemu-i386
  [[ -x $qemu_i386 ]] || download_qemu_i386 "$version" "$home"
  cache_unlock
}

download_qemu_i386() {
  local version=$1 home=$2 tmp=$cache/qemu-fetching
  say "fetching qemu-i386 from qemu-user $version"
  rm -rf "$tmp" && mkdir -p "$tmp"
  (cd "$tmp" && apt-get "${PRIVATE_APT_OPTS[@]}" download "qemu-user=$version" >"$tmp/download.log" 2>&1) ||
    die "cannot download qemu-user $version (log: $tmp/download.log)"
  dpkg-deb --fsys-tarfile "$tmp"/qemu-user_*.deb | tar -x -C "$tmp" ./usr/bin/qemu-i386 ||
    die "qemu-user $version has no usr/bin/qemu-i386"
  mkdir -p "$home"
  mv "$tmp/usr/bin/qemu-i386" "$qemu_i386"
  rm -rf "$tmp"
}

# The handlers of our runs, by name (lumora-i386 alone: an older script's).
lumora_i386_handlers() {
  local entry
  for entry in "$binfmt_dir/lumora-i386"*; do
    [[ -e $entry ]] && echo "${entry##*/}"
  done
}

# Handlers whose run has ended without its clean-up (killed): without this, the next run
# would take the machine for one that runs 32-bit code.
forget_stale_i386_handlers() {
  local name pid
  for name in $(lumora_i386_handlers); do
    pid=${name#"$binfmt_prefix"}
    [[ $pid =~ ^[0-9]+$ && -d /proc/$pid ]] && continue
    echo -1 | as_root tee "$binfmt_dir/$name" >/dev/null
  done
}

# A live handler of another run means this machine needs one: that run may end first.
needs_i386_emulation() {
  [[ -n $(lumora_i386_handlers) ]] || ! runs_32bit_code
}

# The check and the registration are one step under the machine's binfmt lock, so a run
# ending at the same moment cannot remove what this run's decision relied on. The
# emulator is fetched before, outside the lock, whenever it may be needed.
emulate_i386_if_needed() {
  ! needs_i386_emulation || fetch_qemu_i386
  machine_lock binfmt
  [[ ! -e $binfmt_dir/register ]] || forget_stale_i386_handlers
  if needs_i386_emulation; then
    [[ -n $qemu_i386 ]] || fetch_qemu_i386
    mount_binfmt_misc
    register_i386_handler
    emulated_i386=1
  fi
  machine_unlock binfmt
}

binfmt_mount_mark() { echo "$(machine_lock_dir)/lumora-binfmt-mounted"; }

mount_binfmt_misc() {
  [[ ! -e $binfmt_dir/register ]] || return 0
  as_root mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null ||
    die "cannot mount binfmt_misc on $binfmt_dir, so 32-bit Wine cannot run under qemu-i386"
  : >"$(binfmt_mount_mark)"
}

register_i386_handler() {
  # F: the kernel opens the emulator now, so it is found from any mount namespace or root.
  printf ':%s:M::%s:%s:%s:F\n' "$binfmt_name" "$i386_magic" "$i386_mask" "$qemu_i386" |
    as_root tee "$binfmt_dir/register" >/dev/null 2>&1 ||
    die "binfmt_misc refused the i386 handler for $qemu_i386"
}

unregister_i386_handler() {
  [[ $emulated_i386 == 1 ]] || return 0
  machine_lock binfmt
  if [[ -e $binfmt_dir/$binfmt_name ]]; then
    echo -1 | as_root tee "$binfmt_dir/$binfmt_name" >/dev/null || true
  fi
  forget_stale_i386_handlers
  # The last of our runs unmounts what one of them mounted, if no other handler is left.
  local mark others
  mark=$(binfmt_mount_mark)
  others=$(find "$binfmt_dir" -mindepth 1 -maxdepth 1 ! -name register ! -name status 2>/dev/null)
  if [[ -e $mark && -z $others ]]; then
    as_root umount "$binfmt_dir" || true
    as_root rm -f "$mark"
  fi
  emulated_i386=0
  machine_unlock binfmt
}
