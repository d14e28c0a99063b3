#!/usr/bin/env bash
# Draws the game's icon: a stage as the player sees it, in the game's own
# colours. White floor inside a red frame, red walls each with one opening,
# the lime goal on the right edge, and the black trail of the dot winding
# through the openings to the dot just short of the goal.
#
# From 32 pixels up the icon is the SVG below, rasterised. The 16 and 24
# pixel icons are drawn pixel by pixel for their size (a scaled-down picture
# turns the trail into grey smoothing there): one wall at 16, two at 24, a
# trail one pixel wide and a dot twice or three times as wide.
#
# Writes packaging/icons/mirelvon.svg, packaging/icons/mirelvon-SIZE.png
# for every size the desktop and the Windows icon ask for, and the pixels of
# the window's icon compiled into the SDL program
# (platform/sdl/WindowIconPixels.inc). Needs rsvg-convert (Debian package
# librsvg2-bin) and ImageMagick's convert. All of it is committed; run this
# again after changing a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
out=packaging/icons
for tool in rsvg-convert convert; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: apt-get install librsvg2-bin imagemagick" >&2
    exit 1
  }
done
mkdir -p "$out"

# The picture on a 256 x 256 grid, its edges on multiples of 16.
size=256
frame=16                          # the red frame band
corner=12                         # the rounding of the outer corners
goal_top=96 goal_bottom=160       # the lime stretch in the right band
wall=32                           # thickness of the inner walls
wall1_x=64 wall1_open_top=176     # first wall: from the top, open at the bottom
wall2_x=160 wall2_open_bottom=80  # second wall: from the bottom, open at the top
red='#ff0000' lime='#00ff00' white='#ffffff' black='#000000'

cat >"$out/mirelvon.svg" <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<!-- Mirelvon's icon, drawn by scripts/make-icons.sh: a stage with its red
     walls, the lime goal on the right edge and the dot's black trail. -->
<svg xmlns="http://www.w3.org/2000/svg" width="$size" height="$size" viewBox="0 0 $size $size">
  <rect x="0" y="0" width="$size" height="$size" rx="$corner" fill="$red"/>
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

# A PNG without time stamps, so that drawing again changes nothing.
# shellcheck disable=SC2054 # one option whose value holds a comma
png_options=(-strip -define png:exclude-chunks=date,time)

# pixels PX: the picture drawn for PX pixels, one character a pixel:
# . transparent, R red (frame and walls), W white floor, K black (trail and
# dot), G lime (the goal).
pixels() {
  case $1 in
    16) cat <<'MAP' ;;
.RRRRRRRRRRRRRR.
RWWWWWRRWWWWWWWR
RWWWWWRRWWWWWWWR
RWWKWWRRWWWWWWWR
RWWKWWRRWWWWWWWR
RWWKWWRRWWWWWWGG
RWWKWWRRWWWWWWGG
RWWKWWRRWWWKKWGG
RWWKWWRRWWWKKWGG
RWWKWWRRWWKWWWGG
RWWKWWRRWKWWWWGG
RWWKWWWWWKWWWWWR
RWWWKWWWKWWWWWWR
RWWWWKKKWWWWWWWR
RWWWWWWWWWWWWWWR
.RRRRRRRRRRRRRR.
MAP
    24) cat <<'MAP' ;;
.RRRRRRRRRRRRRRRRRRRRRR.
RRRRRRRRRRRRRRRRRRRRRRRR
RRWWWWWRRWWWWWWWWWWWWWRR
RRWWWWWRRWWWWWWWWWWWWWRR
RRWWWWWRRWWWKKKKWWWWWWRR
RRWWKWWRRWWKWWWWKWWWWWRR
RRWWKWWRRWKWWWWWWKWWWWRR
RRWWKWWRRWKWWWWWWKWWWWRR
RRWWKWWRRWKWWRRWWKWWWWRR
RRWWKWWRRWKWWRRWWKWWWWGG
RRWWKWWRRWKWWRRWWKWWWWGG
RRWWKWWRRWKWWRRWWKKKWWGG
RRWWKWWRRWKWWRRWWKKKWWGG
RRWWKWWRRWKWWRRWWKKKWWGG
RRWWKWWRRWKWWRRWWWWWWWGG
RRWWKWWRRWKWWRRWWWWWWWRR
RRWWKWWWWWKWWRRWWWWWWWRR
RRWWKWWWWWKWWRRWWWWWWWRR
RRWWWKWWWKWWWRRWWWWWWWRR
RRWWWWKKKWWWWRRWWWWWWWRR
RRWWWWWWWWWWWRRWWWWWWWRR
RRWWWWWWWWWWWRRWWWWWWWRR
RRRRRRRRRRRRRRRRRRRRRRRR
.RRRRRRRRRRRRRRRRRRRRRR.
MAP
  esac
}
# The map as an XPM picture, which ImageMagick turns into the PNG.
draw_pixels() { # draw_pixels PX
  local map rows
  map=$(pixels "$1")
  rows=$(wc -l <<<"$map")
  if [ "$rows" -ne "$1" ] || [ -n "$(awk -v n="$1" 'length($0) != n' <<<"$map")" ]; then
    echo "the $1-pixel map is not $1 x $1" >&2
    exit 1
  fi
  {
    echo '/* XPM */'
    echo 'static char *icon[] = {'
    echo "\"$1 $1 5 1\", \". c None\", \"R c $red\", \"W c $white\", \"K c $black\", \"G c $lime\","
    sed 's/.*/"&",/' <<<"$map"
    echo '};'
  } | convert xpm:- "${png_options[@]}" "PNG32:$out/mirelvon-$1.png"
}

for px in 16 24; do
  draw_pixels "$px"
done
for px in 32 48 64 128 256; do
  rsvg-convert -w "$px" -h "$px" -o "$out/mirelvon-$px.png" "$out/mirelvon.svg"
done

# The window's icon: the sizes window managers ask for, as 32-bit ARGB words
# (alpha in the top byte), rows from the top.
window_sizes=(16 24 32 48 64)
inc=platform/sdl/WindowIconPixels.inc
{
  echo "// The window's icon at ${window_sizes[*]} pixels, made by scripts/make-icons.sh"
  echo "// from packaging/icons/mirelvon-SIZE.png: do not edit. Each picture is its"
  echo "// side followed by its pixels as 0xAARRGGBB, row by row from the top."
  for px in "${window_sizes[@]}"; do
    echo "constexpr std::uint32_t WindowIcon${px}[] = {"
    echo "    $px,"
    convert "$out/mirelvon-$px.png" -depth 8 rgba:- | od -An -v -tx1 -w4 |
      awk '{ printf "%s0x%s%s%s%s,", (NR % 6 == 1 ? "    " : " "), $4, $1, $2, $3
             if (NR % 6 == 0) printf "\n" }
           END { if (NR % 6 != 0) printf "\n" }'
    echo "};"
  done
} >"$inc"
echo "icons written to $out, the window's icon to $inc"
