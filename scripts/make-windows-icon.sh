#!/usr/bin/env bash
# Packs the icon drawings of packaging/icons (the ones the Linux package
# installs) into one Windows icon with every size Explorer, the taskbar,
# Alt+Tab and the title bar ask for: 16, 24, 32, 48, 64 and 256 pixels. The
# small ones go in as bitmaps, which every Windows reads; the 256-pixel one
# as PNG, as Windows Vista and later expect it. It draws nothing itself: a
# size without its PNG is left out, and said.
#
# Usage: scripts/make-windows-icon.sh OUTPUT.ico [ICON-FOLDER]
# Needs icotool (Debian package icoutils).
set -euo pipefail
out=${1:?usage: make-windows-icon.sh OUTPUT.ico [ICON-FOLDER]}
icons=${2:-$(cd "$(dirname "$0")/.." && pwd)/packaging/icons}
command -v icotool >/dev/null || {
  echo "icotool is missing: apt-get install icoutils" >&2
  exit 1
}
small=()
for px in 16 24 32 48 64; do
  if [ -f "$icons/mirelvon-$px.png" ]; then
    small+=("$icons/mirelvon-$px.png")
  else
    echo "make-windows-icon.sh: no $px-pixel drawing ($icons/mirelvon-$px.png); left out" >&2
  fi
done
[ -f "$icons/mirelvon-256.png" ] || { echo "no $icons/mirelvon-256.png" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
icotool -c -o "$out.tmp" "${small[@]}" -r "$icons/mirelvon-256.png"
mv "$out.tmp" "$out"
