#!/usr/bin/env bash
# The window's icon: the running game's window carries the game's pictures
# in _NET_WM_ICON at every size drawn for a window, each pixel for pixel the
# icon the desktop's theme gets (packaging/icons/mirelvon-SIZE.png).
#
# Usage: icon.sh path/to/mirelvon SOURCE-DIR
set -uo pipefail
bin=${1:?usage: icon.sh path/to/mirelvon SOURCE-DIR}
src=${2:?usage: icon.sh path/to/mirelvon SOURCE-DIR}
. "$(dirname "$0")/harness.sh"
use_linux_game "$bin"
command -v xprop >/dev/null || { echo "missing tool: xprop (./test installs it)"; exit 1; }

start_xvfb 96
if ! launch_game icon; then
  fail "icon: the game window did not appear"
  exit 1
fi
# The property as plain numbers: width, height, then ARGB pixels, picture
# after picture.
xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/icon.txt" 2>&1
last_key Escape
wait_exit 10
check "icon: Esc on the title ends the game (status $status)" [ "$status" = 0 ]

# One line per picture: "W H" then its pixels as 8-digit hex ARGB.
tr -d ' ' <"$work/icon.txt" | sed 's/^_NET_WM_ICON=//' | tr ',' '\n' |
  awk 'left == 0 { if (w) print line; w = $1; getline h; left = w * h; line = w " " h; next }
       { line = line sprintf(" %08x", $1); left-- }
       END { if (w) print line }' >"$work/pictures.txt"
sizes=$(cut -d' ' -f1,2 "$work/pictures.txt" | tr '\n' ',')
check "icon: the window carries the pictures 16, 24, 32, 48 and 64 pixels square (got: ${sizes:-none})" \
  [ "$sizes" = "16 16,24 24,32 32,48 48,64 64," ]
same_picture() { [ -n "$2" ] && [ "$1" = "$2" ]; }
for px in 16 24 32 48 64; do
  got=$(awk -v px="$px" '$1 == px { $1 = ""; $2 = ""; print }' "$work/pictures.txt" | xargs)
  want=$(convert "$src/packaging/icons/mirelvon-$px.png" -depth 8 rgba:- | od -An -v -tx1 -w4 |
    awk '{ printf "%s%s%s%s ", $4, $1, $2, $3 }' | xargs)
  check "icon: the $px-pixel picture is packaging/icons/mirelvon-$px.png" same_picture "$got" "$want"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures window icon test(s) failed"
  exit 1
fi
echo "all window icon tests passed"
