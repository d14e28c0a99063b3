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
. "$(dirname "$0")/harness.sh"

# A start whose window never shows fails, and the rest cannot run.
start_game() { # start_game NAME [settings-file-contents]
  if ! launch_game "$@"; then
    fail "$1: the game window did not appear"
    exit 1
  fi
  sleep 0.3 # let the X server take the first frame
}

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
# Notes when the last poll began and ended, and how long the longest took.
wait_blue_text() {
  local n
  poll_longest=0
  for _ in $(seq 60); do
    poll_began=$(now_ms)
    shot poll
    n=$(count poll 540x280+0+41 0000FF)
    poll_ended=$(now_ms)
    [ $((poll_ended - poll_began)) -gt "$poll_longest" ] && poll_longest=$((poll_ended - poll_began))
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
# The pictures of sections 2 to 4 are taken first, and the wall is steered at
# before any is checked: the checks take time of their own on a loaded
# machine, and the dot drifts on meanwhile, towards the wall in the middle.
t0=$(now_ms)
key Return
sleep 0.3
shot ready1
messages_gone=""
if wait_no_message; then
  messages_gone=$((poll_ended - t0))
  # A poll that began after the messages ended saw them gone: at the latest
  # the first poll begun after 1.5 s, allowing for the game and the X server.
  messages_allowed=$((1500 + 100 + poll_longest + 400))
  messages_began=$((poll_began - t0))
  ta=$(now_ms)
  shot trail_a
  sleep 2
  tb=$(now_ms)
  shot trail_b
fi
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up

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
if [ -n "$messages_gone" ]; then
  grown=$(($(count trail_b 540x280+0+$F 000000) - $(count trail_a 540x280+0+$F 000000)))
  expected=$(((tb - ta) / 51)) # one pixel per tick, a tick every Interval + 1 ms
  check "play: the trail grew by $grown pixels in $((tb - ta)) ms (about $expected ticks)" \
    between "$grown" $((expected * 3 / 4)) $((expected * 5 / 4))
  # No tick before "Ready" and "Go!" are over, and no longer wait: the bounds
  # allow only for the time the screenshots themselves take.
  check "play: the start messages lasted about 1.5 s (gone after $messages_gone ms)" \
    ge "$messages_gone" 1450
  check "play: the start messages were gone by the first look after 1.5 s ($messages_began ms; allowed $messages_allowed ms)" \
    [ "$messages_began" -le "$messages_allowed" ]
else
  fail "play: the start messages never cleared"
fi

# === 4. a wall hit shows the failure block ====================================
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
# On a loaded machine the first look may come before the game has drawn the
# retry: look again while "Ready" may still show (it shows for a second).
t5=$(now_ms)
shot ready2
until same ready1 ready2 || [ $(($(now_ms) - t5)) -gt 1500 ]; do shot ready2; done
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

# === 10. every way out saves: a hangup, the window killed, the X server gone ==
# Each game starts on a file with a final stage and a stage time out of range,
# which the game corrects when it reads the file; finding them corrected in
# the file, with every ranking section, shows the game saved on its way out.
stale=$'[Basic]\r\nLastStage=500\r\nGameTime=3\r\n'
saved_afresh() {
  local f="$1/Mirelvon.ini"
  [ -s "$f" ] && tr -d '\r' <"$f" | grep -qx 'LastStage=50' &&
    tr -d '\r' <"$f" | grep -qx 'GameTime=60' && grep -q '^\[Score4\]' "$f"
}
no_sanitizer_report() { ! grep -q "ERROR: \|runtime error" "$1/stderr"; }
mid_stage() {
  key Return
  sleep 2
}
start_xvfb 96

start_game sighup "$stale"
mid_stage
kill -HUP "$game_pid"
wait_exit 10
check "SIGHUP mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
check "SIGHUP mid-stage: the settings file is saved afresh" saved_afresh "$game_dir"
check "SIGHUP mid-stage: no sanitizer report" no_sanitizer_report "$game_dir"

start_game windowkill "$stale"
mid_stage
xdotool windowkill "$win"
wait_exit 10
# Xlib ends the program with status 1 once its connection is gone.
check "window killed by another client: the program ends (status $status)" [ "$status" = 1 ]
check "window killed by another client: the settings file is saved afresh" \
  saved_afresh "$game_dir"
check "window killed by another client: the loss is reported" \
  grep -q "the connection to the display was lost" "$game_dir/stderr"
check "window killed by another client: no sanitizer report" no_sanitizer_report "$game_dir"

start_game serverkill "$stale"
mid_stage
stop_xvfb
wait_exit 10
check "X server ended mid-stage: the program ends (status $status)" [ "$status" = 1 ]
check "X server ended mid-stage: the settings file is saved afresh" saved_afresh "$game_dir"
check "X server ended mid-stage: no sanitizer report" no_sanitizer_report "$game_dir"

# === 11. no display: a clear message and status 1, never an invisible window ==
# A display number no server holds: no lock file and no socket, named or
# abstract.
dead=""
for n in $(seq 900 999); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] ||
    grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null || { dead=$n && break; }
done
dir="$work/nodisplay"
mkdir -p "$dir/home"
cp "$bin" "$dir/mirelvon"
t0=$(now_ms)
HOME="$dir/home" DISPLAY=":$dead" "$dir/mirelvon" >"$dir/stdout" 2>"$dir/stderr" &
game_pid=$!
wait_exit 10
took=$(($(now_ms) - t0))
check "DISPLAY=:$dead (no server): the program ends with status 1 (status $status)" \
  [ "$status" = 1 ]
check "DISPLAY=:$dead (no server): it gives up within a few seconds ($took ms)" \
  between "$took" 1500 6000
check "DISPLAY=:$dead (no server): one line on stderr says so and names DISPLAY" \
  grep -qx "Mirelvon: no display could be reached (DISPLAY=:$dead); the game needs a window." \
  "$dir/stderr"
check "DISPLAY=:$dead (no server): no sanitizer report" no_sanitizer_report "$dir"

if [ "$failures" -ne 0 ]; then
  echo "$failures window test(s) failed"
  exit 1
fi
echo "all window tests passed"
