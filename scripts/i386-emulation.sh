# Sourced by test-windows.sh: runs 32-bit x86 Linux programs (32-bit Wine) on a kernel
# that cannot, through qemu-user's static qemu-i386 registered with binfmt_misc for the
# length of the stage, and gives the machine back as it was found.
#   runs_32bit_code             whether an i386 program runs now (natively or by a handler)
#   fetch_qemu_i386             sets qemu_i386: the emulator from Debian 12's backports,
#                               kept in the cache under its package version
#   forget_stale_i386_handler   removes the handler a killed run left behind
#   register_i386_handler       mounts binfmt_misc if needed, registers the emulator
#   unregister_i386_handler     undoes both; safe to call more than once
# Needs `cache` (windows-cache.sh), private-apt.sh, say and die.

binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_name=lumora-i386
binfmt_mounted_here=0
binfmt_registered_here=0
# 32-bit little-endian ELF executables and shared objects for machine 3 (i386), as
# qemu's own binfmt entry matches them.
i386_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# A 93-byte static i386 program that exits 0, run from the cache (not /tmp, which may
# be mounted noexec).
runs_32bit_code() {
  local probe status=0
  probe=$(mktemp "$cache/probe-i386.XXXXXX")
  python3 - "$probe" <<'EOF'
import struct, sys
base, header, program_header = 0x08048000, 52, 32
code = bytes([0xB8, 1, 0, 0, 0, 0x31, 0xDB, 0xCD, 0x80])  # exit(0) through int 0x80
size = header + program_header + len(code)
elf = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8)
elf += struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, base + header + program_header, header, 0, 0,
                   header, program_header, 1, 0, 0, 0)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
open(sys.argv[1], "wb").write(elf + code)
EOF
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}

# Debian 12's own qemu-user (7.2) mis-executes AVX2 gathers whose index is in xmm4/ymm4,
# which the AVX2 kernel uses; the backported 10.0 executes them right.
qemu_i386=
fetch_qemu_i386() {
  private_apt_prepare "$cache/apt" || die "cannot make a private apt configuration"
  private_apt_update "$cache/apt" ||
    die "cannot read Debian's backports package lists, so no qemu-i386 for 32-bit Wine"
  local version
  version=$(apt-cache "${PRIVATE_APT_OPTS[@]}" show qemu-user/$PRIVATE_APT_RELEASE-backports 2>/dev/null |
            sed -n 's/^Version: //p' | head -n 1)
  [[ -n $version ]] || die "Debian's backports offer no qemu-user, so no qemu-i386 for 32-bit Wine"
  local home=$cache/qemu-user_${version//:/%3a}
  qemu_i386=$home/qemu-i386
  [[ -x $qemu_i386 ]] && return 0
  say "fetching qemu-i386 from qemu-user $version"
  local tmp=$cache/qemu-fetching
  rm -rf "$tmp" && mkdir -p "$tmp"
  (cd "$tmp" && apt-get "${PRIVATE_APT_OPTS[@]}" download "qemu-user=$version" >"$tmp/download.log" 2>&1) ||
    die "cannot download qemu-user $version (log: $tmp/download.log)"
  dpkg-deb --fsys-tarfile "$tmp"/qemu-user_*.deb | tar -x -C "$tmp" ./usr/bin/qemu-i386 ||
    die "qemu-user $version has no usr/bin/qemu-i386"
  mkdir -p "$home"
  mv "$tmp/usr/bin/qemu-i386" "$qemu_i386"
  rm -rf "$tmp"
}

register_i386_handler() {
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  if [[ ! -e $binfmt_dir/register ]]; then
    $sudo mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null ||
      die "cannot mount binfmt_misc on $binfmt_dir, so 32-bit Wine cannot run under qemu-i386"
    binfmt_mounted_here=1
  fi
  forget_stale_i386_handler
  # F: the kernel opens the emulator now, so it is found from any mount namespace or root.
  printf ':%s:M::%s:%s:%s:F\n' "$binfmt_name" "$i386_magic" "$i386_mask" "$qemu_i386" |
    $sudo tee "$binfmt_dir/register" >/dev/null 2>&1 ||
    die "binfmt_misc refused the i386 handler for $qemu_i386"
  binfmt_registered_here=1
}

# A handler of ours left by a run that was killed before its clean-up: without this, the
# next run would take the machine for one that runs 32-bit code.
forget_stale_i386_handler() {
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  [[ ! -e $binfmt_dir/$binfmt_name ]] || echo -1 | $sudo tee "$binfmt_dir/$binfmt_name" >/dev/null
}

unregister_i386_handler() {
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  if [[ $binfmt_registered_here == 1 && -e $binfmt_dir/$binfmt_name ]]; then
    echo -1 | $sudo tee "$binfmt_dir/$binfmt_name" >/dev/null || true
  fi
  binfmt_registered_here=0
  if [[ $binfmt_mounted_here == 1 ]]; then
    $sudo umount "$binfmt_dir" || true
  fi
  binfmt_mounted_here=0
}
