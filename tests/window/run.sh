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
. "$here/harness.sh"
need_tools Xvfb xdotool xev xwd convert compare identify
use_linux_game "$bin"

no_sanitizer_report() { ! grep -q "ERROR: \|runtime error" "$1/stderr"; }

start_xvfb 96

# === 1. to 5. the title, a stage, the trail, a wall hit and a retry ===========
# A busy machine may show the first tick a few hundred milliseconds late, and
# ticks at three quarters of their rate.
late_ms=400 tick_ms_max=68
. "$here/play.sh"
play_stage

# === 6. giving up and Esc on the title end the program, settings written ======
wait_blue_text gone
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
wait_blue_text shown
sleep 0.3
key Escape
sleep 0.5
shot title2
check "give up: back on the title with the ranking panel" \
  eval 'ge "$(count title2 1x279+340+41 FFFFFF)" 278 && eq "$(count title2 540x321+0+0 FF0000)" 0'
last_key Escape
wait_exit 10
check "Esc on the title: the program ends normally (status $status)" [ "$status" = 0 ]
check "Esc on the title: the settings file is written" [ -s "$(settings_file)" ]
check "Esc on the title: no sanitizer report" no_sanitizer_report "$game_dir"

# === 6b. a run that ranks, kept as a replay, proven and watched ===============
play_kept_run

# === 7. SIGTERM in the middle of a stage saves and exits ======================
start_game sigterm
key Return
sleep 2
kill -TERM "$game_pid"
wait_exit 10
check "SIGTERM mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
check "SIGTERM mid-stage: the settings file is written" [ -s "$(settings_file)" ]

# === 8. a missing font gives a clear message, not a crash =====================
dir="$work/nofont"
mkdir -p "$dir/home"
cp "$bin" "$dir/mirelvon"
cat >"$dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$dir/cache</cachedir></fontconfig>
EOF
# The message box runs in a child process of the game: waits for it, then
# closes it; box is its process id, or empty when none came.
close_box() {
  box=""
  for _ in $(seq 100); do
    box=$(ps -o pid= --ppid "$game_pid" 2>/dev/null | head -n1 | tr -d ' ')
    [ -n "$box" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$box" ] && sleep 0.5 && kill -KILL "$box" 2>/dev/null
  wait_exit 10
}
HOME="$dir/home" FONTCONFIG_FILE="$dir/fonts.conf" "$dir/mirelvon" >"$dir/stdout" 2>"$dir/stderr" &
game_pid=$!
close_box
check "missing font: a message box was shown" [ -n "$box" ]
check "missing font: the program stops with status 1, not a crash (status $status)" [ "$status" = 1 ]
check "missing font: the message names the missing font" grep -q "No font for the game was found" "$dir/stderr"

# === 8b. a replay a file manager opens that cannot be read says so in a box ===
mkdir -p "$dir/D.MRV"
HOME="$dir/home" "$bin" "$dir/D.MRV" >"$dir/stdout" 2>"$dir/stderr" &
game_pid=$!
close_box
check "a folder opened as a replay: a message box was shown" [ -n "$box" ]
check "a folder opened as a replay: status 2 (status $status)" [ "$status" = 2 ]
check "a folder opened as a replay: the message says why" grep -q 'cannot read ".*D\.MRV": ' "$dir/stderr"
stop_xvfb

# === 9. a dense screen: the window grows by a whole factor ====================
start_xvfb 192
# The edges of text are blended after scaling, which may round one step apart.
play_dense_title 2%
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

finish "window tests"
