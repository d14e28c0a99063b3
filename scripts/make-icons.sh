#!/usr/bin/env bash
# Draws the game's icon: a stage as the player sees it, in the game's own
# colours. White floor inside a red frame, two red walls each with one
# opening, the lime goal on the right edge, and the black trail of the dot
# winding through the openings to the dot just short of the goal.
#
# Writes packaging/icons/mirelvon.svg and rasterises it with rsvg-convert
# (Debian package librsvg2-bin) at every size the desktop asks for. Both the
# SVG and the PNGs are committed; run this again after changing the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
out=packaging/icons
command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
}
mkdir -p "$out"

# The picture on a 256 x 256 grid, its edges on multiples of 16 so that the
# 16-pixel icon stays crisp (one pixel there is 16 units here).
size=256
frame=16                          # the red frame band
goal_top=96 goal_bottom=160       # the lime stretch in the right band
wall=32                           # thickness of the inner walls
wall1_x=64 wall1_open_top=176     # first wall: from the top, open at the bottom
wall2_x=160 wall2_open_bottom=80  # second wall: from the bottom, open at the top
red='#ff0000' lime='#00ff00' white='#ffffff' black='#000000'

{
  cat <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<!-- Mirelvon's icon, drawn by scripts/make-icons.sh: a stage with its red
     walls, the lime goal on the right edge and the dot's black trail. -->
<svg xmlns="http://www.w3.org/2000/svg" width="$size" height="$size" viewBox="0 0 $size $size">
  <rect x="0" y="0" width="$size" height="$size" fill="$red"/>
  <rect x="$frame" y="$frame" width="$((size - 2 * frame))" height="$((size - 2 * frame))" fill="$white"/>
  <rect x="$((size - frame))" y="$goal_top" width="$frame" height="$((goal_bottom - goal_top))" fill="$lime"/>
  <rect x="$wall1_x" y="$frame" width="$wall" height="$((wall1_open_top - frame))" fill="$red"/>
  <rect x="$wall2_x" y="$wall2_open_bottom" width="$wall" height="$((size - frame - wall2_open_bottom))" fill="$red"/>
  <path d="M 28 112 C 28 180, 44 208, $((wall1_x + wall / 2)) 208
           S $((wall1_x + wall + 32)) 180, $((wall1_x + wall + 32)) 128
           S $((wall2_x - 8)) 48, $((wall2_x + wall / 2)) 48
           S $((size - frame - 24)) 72, $((size - frame - 24)) 128"
        fill="none" stroke="$black" stroke-width="16" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="$((size - frame - 24))" cy="128" r="18" fill="$black"/>
</svg>
SVG
} >"$out/mirelvon.svg"

for px in 16 32 48 64 128 256; do
  rsvg-convert -w "$px" -h "$px" -o "$out/mirelvon-$px.png" "$out/mirelvon.svg"
done
echo "icons written to $out"
