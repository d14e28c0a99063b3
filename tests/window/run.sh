#!/usr/bin/env bash
# Real-window tests: the game binary runs under a private Xvfb, keys go in
# through xdotool, and screenshots of the window are checked pixel by pixel.
# Each run works in its own temporary folder (a copy of the binary, so the
# settings file is written there) and on its own display, and leaves nothing
# running behind it.
#
# Usage: run.sh path/to/mirelvon
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

bin=${1:?usage: run.sh path/to/mirelvon}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd convert compare; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-window.XXXXXX")
# Keep the game away from any desktop session of the machine: a private
# runtime folder, and no session bus (otherwise D-Bus would start a bus of
# its own for every new X display, a helper process that comes and goes
# beside the game).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
xvfb_pid=""
game_pid=""
failures=0

cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Under AddressSanitizer, leaks inside the system's X, font and SDL libraries
# are not the game's; the game's own allocations are still checked.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

ok() { echo "ok   - $*"; }
fail() {
  echo "FAIL - $*"
  failures=$((failures + 1))
}
check() { # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# --- the display ---------------------------------------------------------------
start_xvfb() { # start_xvfb DPI
  # Xvfb refuses "-nolisten unix" on some builds; then try again listening locally.
  local extra
  for extra in "-nolisten unix" ""; do
    rm -f "$work/display"
    # shellcheck disable=SC2086 # $extra is split on purpose
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$1" -nolisten tcp $extra \
      3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      sleep 0.05
    done
    [ -s "$work/display" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# --- the game ------------------------------------------------------------------
# Each start gets a fresh folder with its own copy of the program, and a home
# of its own, so no settings file of the user's is read or written.
start_game() { # start_game NAME [settings-file-contents]
  local dir="$work/$1"
  mkdir -p "$dir/home"
  cp "$bin" "$dir/mirelvon"
  [ $# -ge 2 ] && printf '%s' "$2" >"$dir/Mirelvon.ini"
  game_dir=$dir
  # Now and then (a few runs in a hundred, not yet understood) the game runs
  # its loop but its window never shows to xdotool. Such a start is reported
  # and tried once more, so the other checks still run.
  local attempt
  for attempt in 1 2; do
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "$dir/mirelvon" \
      >"$dir/stdout" 2>"$dir/stderr" &
    game_pid=$!
    win=""
    # Up to 20 s: a loaded machine can be slow to start an X client, and the
    # loop ends as soon as the window shows or the game exits.
    for _ in $(seq 200); do
      win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1)
      [ -n "$win" ] && break
      kill -0 "$game_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$win" ] && break
    if kill -0 "$game_pid" 2>/dev/null; then
      echo "note - $1: attempt $attempt: the game runs but its window did not show"
      kill -KILL "$game_pid" 2>/dev/null
    else
      wait "$game_pid"
      echo "note - $1: attempt $attempt: the game ended with status $? before its window showed"
    fi
    wait "$game_pid" 2>/dev/null
    sed 's/^/    /' "$dir/stderr"
  done
  if [ -z "$win" ]; then
    fail "$1: the game window did not appear"
    exit 1
  fi
  sleep 0.3 # let the X server take the first frame
}
# Waits up to $1 seconds for the game to exit; sets status to its exit
# status, or to "timeout".
wait_exit() {
  for _ in $(seq $((${1:-5} * 20))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    status=timeout
    return
  fi
  wait "$game_pid"
  status=$?
  game_pid=""
}
key() { xdotool key --window "$win" --delay 20 "$@"; }
# A key that closes the window: its release finds no window any more.
last_key() { xdotool key --window "$win" --delay 20 "$@" 2>/dev/null; }
shot() { xwd -id "$win" -silent | convert xwd:- "$work/$1.png"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- pixels --------------------------------------------------------------------
# count SHOT WxH+X+Y RRGGBB: how many pixels of exactly that colour.
count() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" '{ for (i = 2; i <= NF; i++) if ($i == c) { sub(":", "", $1); n += $1 } }
                    END { print n + 0 }'
}
# ink_columns SHOT WxH+X+Y: the first and one past the last column (window
# coordinates) of anything drawn on the background in that box.
ink_columns() {
  local x
  x=$(echo "$2" | cut -d+ -f2)
  convert "$work/$1.png" -crop "$2" +repage -trim -format '%X %w' info: |
    awk -v x="$x" '{ print x + $1, x + $1 + $2 }'
}
size_of() { identify -format '%wx%h' "$work/$1.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = "0" ]; }
eq() { [ "$1" -eq "$2" ]; }
ge() { [ "$1" -ge "$2" ]; }
between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
# Waits until the playfield shows blue message text ("shown") or none
# ("gone": the start messages are over).
wait_blue_text() {
  local n
  for _ in $(seq 60); do
    shot poll
    n=$(count poll 540x280+0+41 0000FF)
    case "$1" in
      shown) [ "$n" -gt 0 ] && return 0 ;;
      gone) [ "$n" -eq 0 ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
wait_no_message() { wait_blue_text gone; }
wait_message() { wait_blue_text shown; }
settings_written() { [ -s "$1/Mirelvon.ini" ] || [ -s "$1/home/.config/mirelvon/Mirelvon.ini" ]; }

# Field rows and columns in window coordinates: the playfield starts below
# the header of 41 pixels.
F=41

start_xvfb 96

# === 1. the title screen =======================================================
start_game play
shot title
check "title: the window's client area is 540 x 321" [ "$(size_of title)" = 540x321 ]
check "title: header strip with a raised bevel (white top, grey bottom, button face)" \
  eval 'ge "$(count title 540x1+0+0 FFFFFF)" 539 && ge "$(count title 540x1+0+40 A0A0A0)" 539 &&
        ge "$(count title 538x39+1+1 F0F0F0)" 18000'
check "title: the header readouts are black text" ge "$(count title 200x24+8+8 000000)" 40
check "title: the ranking panel 200 wide along the right, bevelled, with black text" \
  eval 'ge "$(count title 1x279+340+41 FFFFFF)" 278 && ge "$(count title 1x279+539+41 A0A0A0)" 278 &&
        ge "$(count title 160x30+350+45 000000)" 60 && ge "$(count title 170x220+350+80 000000)" 200 &&
        eq "$(count title 200x280+340+41 0000FF)" 0'
check "title: the blue message block in the playfield panel, no playfield shown" \
  eval 'ge "$(count title 340x200+0+41 0000FF)" 800 && eq "$(count title 540x321+0+0 FF0000)" 0 &&
        eq "$(count title 540x41+0+0 0000FF)" 0'
# The two lines of the credit label (height -15: lines 15 pixels apart, the
# label 10 pixels from the panel's lower right corner) end in the same column.
credit1=$(ink_columns title 160x15+170+281)
credit2=$(ink_columns title 160x15+170+296)
check "title: the credit label right-justified in the lower right corner ($credit1 / $credit2)" \
  eval '[ "${credit1#* }" = "${credit2#* }" ] && between "${credit1#* }" 320 330 &&
        [ "${credit1% *}" -gt "${credit2% *}" ] && ge "$(count title 160x30+170+281 000000)" 40'

# === 2. a stage as the builder drew it ========================================
t0=$(now_ms)
key Return
sleep 0.3
shot ready1
red_lime() { echo $(($(count ready1 "$1" FF0000) + $(count ready1 "$1" 00FF00))); }
check "stage: the window stays 540 x 321 with the ranking panel gone" \
  eval '[ "$(size_of ready1)" = 540x321 ] && eq "$(count ready1 200x280+340+41 F0F0F0)" 0'
check "stage: red frame band two pixels wide on all four edges" \
  eval 'eq "$(count ready1 2x280+0+$F FF0000)" 560 && eq "$(red_lime 540x2+0+$F)" 1080 &&
        eq "$(red_lime 540x2+0+$((F + 278)))" 1080 && eq "$(red_lime 2x280+538+$F)" 560'
check "stage: lime goal on the right edge and nowhere else" \
  eval 'ge "$(count ready1 2x280+538+$F 00FF00)" 100 && eq "$(count ready1 536x280+0+$F 00FF00)" 0'
check "stage: white floor" ge "$(count ready1 536x276+2+$((F + 2)) FFFFFF)" 120000
check "stage: one black start dot, in column 2" \
  eval 'eq "$(count ready1 540x280+0+$F 000000)" 1 && eq "$(count ready1 1x280+2+$F 000000)" 1'
check "stage: \"Ready\" in blue over the playfield" ge "$(count ready1 540x280+0+$F 0000FF)" 50

# === 3. the trail grows at the tick rate ======================================
if wait_no_message; then
  ta=$(now_ms)
  shot trail_a
  sleep 2
  tb=$(now_ms)
  shot trail_b
  grown=$(($(count trail_b 540x280+0+$F 000000) - $(count trail_a 540x280+0+$F 000000)))
  expected=$(((tb - ta) / 51)) # one pixel per tick, a tick every Interval + 1 ms
  check "play: the trail grew by $grown pixels in $((tb - ta)) ms (about $expected ticks)" \
    between "$grown" $((expected * 3 / 4)) $((expected * 5 / 4))
  # No tick before "Ready" and "Go!" are over; the upper bound only allows
  # for the time the screenshots themselves take.
  check "play: the start messages lasted about 1.5 s ($((ta - t0)) ms)" between $((ta - t0)) 1450 3500
else
  fail "play: the start messages never cleared"
fi

# === 4. a wall hit shows the failure block ====================================
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
if wait_message; then
  sleep 0.3
  shot failed_a
  sleep 0.5
  shot failed_b
  check "wall hit: the dot stopped in the top band, its impact pixel black" \
    ge "$(count failed_a 536x2+2+$F 000000)" 1
  check "wall hit: the failure message in blue, and nothing moves any more" \
    eval 'ge "$(count failed_a 540x280+0+$F 0000FF)" 200 && same failed_a failed_b'
else
  fail "wall hit: no message after steering into the top wall"
fi

# === 5. a retry restores the layout ===========================================
key Return
sleep 0.3
shot ready2
check "retry: the same layout, start dot, readouts and \"Ready\" as the first attempt" same ready1 ready2

# === 6. giving up and Esc on the title end the program, settings written ======
wait_no_message
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
wait_message
key Escape
sleep 0.5
shot title2
check "give up: back on the title with the ranking panel" \
  eval 'ge "$(count title2 1x279+340+41 FFFFFF)" 278 && eq "$(count title2 540x321+0+0 FF0000)" 0'
last_key Escape
wait_exit 10
check "Esc on the title: the program ends normally (status $status)" [ "$status" = 0 ]
check "Esc on the title: the settings file is written" settings_written "$game_dir"
grep -q "ERROR: \|runtime error" "$game_dir/stderr" && fail "sanitizer report: $(head -c 2000 "$game_dir/stderr")"

# === 7. SIGTERM in the middle of a stage saves and exits ======================
start_game sigterm
key Return
sleep 2
kill -TERM "$game_pid"
wait_exit 10
check "SIGTERM mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
check "SIGTERM mid-stage: the settings file is written" settings_written "$game_dir"

# === 8. a missing font gives a clear message, not a crash =====================
dir="$work/nofont"
mkdir -p "$dir/home"
cp "$bin" "$dir/mirelvon"
cat >"$dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$dir/cache</cachedir></fontconfig>
EOF
HOME="$dir/home" FONTCONFIG_FILE="$dir/fonts.conf" "$dir/mirelvon" >"$dir/stdout" 2>"$dir/stderr" &
game_pid=$!
# The message box runs in a child process of the game; close it.
box=""
for _ in $(seq 100); do
  box=$(ps -o pid= --ppid "$game_pid" 2>/dev/null | head -n1 | tr -d ' ')
  [ -n "$box" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$box" ] && sleep 0.5 && kill -KILL "$box" 2>/dev/null
wait_exit 10
check "missing font: a message box was shown" [ -n "$box" ]
check "missing font: the program stops with status 1, not a crash (status $status)" [ "$status" = 1 ]
check "missing font: the message names the missing font" grep -q "No font for the game was found" "$dir/stderr"
stop_xvfb

# === 9. a dense screen: the window grows by a whole factor ====================
start_xvfb 192
start_game hidpi
shot hidpi
check "192 DPI: the window is 1080 x 642" [ "$(size_of hidpi)" = 1080x642 ]
convert "$work/hidpi.png" -sample 540x321 "$work/hidpi_small.png"
convert "$work/hidpi_small.png" -sample 1080x642 "$work/hidpi_blocks.png"
check "192 DPI: nearest-neighbour scaling, every pixel a 2 x 2 block" same hidpi hidpi_blocks
# The edges of text are blended after scaling, which may round one step apart.
check "192 DPI: the same title as at 96 DPI" \
  [ "$(compare -fuzz 2% -metric AE "$work/hidpi_small.png" "$work/title.png" null: 2>&1)" = 0 ]
last_key Escape
wait_exit 10
stop_xvfb

if [ "$failures" -ne 0 ]; then
  echo "$failures window test(s) failed"
  exit 1
fi
echo "all window tests passed"
