#!/usr/bin/env bash
# Exits 0 when this machine's kernel runs 32-bit x86 programs itself, 1 when
# it cannot (a 64-bit kernel built without IA-32 emulation answers "Exec
# format error"). 32-bit Wine, and so every 32-bit Windows test, needs it.
#
# The probe is a 96-byte i386 ELF program, written out here, whose only
# instruction is the exit system call with status 42.
set -uo pipefail

# An i386 emulator registered with binfmt_misc would run the probe too, but
# Wine does not start under it: that is no answer, so it counts as "no".
for entry in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$entry" ] || continue
  if grep -qx enabled "$entry" 2>/dev/null && grep -q '^magic 7f454c4601010100000000000000000002000300' "$entry" 2>/dev/null; then
    exit 1
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-x86-32.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
probe=$dir/probe
{
  # ELF header: 32-bit, little-endian, an executable for the i386.
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'
  printf '\x00\x00\x00\x00'
  # One loadable segment, the whole file, at 0x08048000.
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
  printf '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
  # mov eax, 1 (exit); mov ebx, 42; int 0x80
  printf '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80'
} >"$probe"
chmod +x "$probe"
timeout 10 "$probe" </dev/null >/dev/null 2>&1
[ $? -eq 42 ]
