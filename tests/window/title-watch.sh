#!/usr/bin/env bash
# The ranking's runs watched from the title, in the real window: a run that
# ranks (seed 38's first stage lies open straight ahead, and the final stage
# is 1), then 1 on the title plays it back (its stage, its trail growing)
# and Esc brings back the title the run left, pixel for pixel. In a second
# start the watched run comes back to the title by itself at its end, 2 (no
# run kept for that entry) does nothing, and the settings file the game
# writes on its way out is byte for byte the one the first start wrote; so
# it is after the close box and (on Linux) a SIGTERM while a run is watched.
#
# Usage: title-watch.sh path/to/mirelvon
#        title-watch.sh --wine path/to/mirelvon.exe PREFIX-FOLDER
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

usage="usage: title-watch.sh path/to/mirelvon | --wine path/to/mirelvon.exe PREFIX-FOLDER"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool xwd convert compare python3
slow=1 # how many times longer the waits are
if [ "${1:-}" = --wine ]; then
  use_wine_game "${2:?$usage}" "${3:?$usage}"
  slow=4
  start_xvfb 96
  wine_prefix
else
  use_linux_game "${1:?$usage}"
  start_xvfb 96
fi

field=540x280+0+41
nap() { sleep "$(awk -v t="$1" -v s="$slow" 'BEGIN { print t * s }')"; }
reds() { count "$1" "$field" FF0000; }
blacks() { count "$1" "$field" 000000; }
# watching SHOT: waits up to 5 s (Wine: 20 s) for the watched run's stage
# (its red walls and no blue message left on it), taking SHOT the while.
watching() {
  for _ in $(seq $((50 * slow))); do
    shot "$1"
    [ "$(reds "$1")" -gt 1000 ] && [ "$(count "$1" "$field" 0000FF)" -eq 0 ] && return 0
    sleep 0.1
  done
  return 1
}
# back_on SHOT TITLE [SECONDS]: waits for the window to show TITLE again.
back_on() {
  for _ in $(seq $((${3:-3} * 10 * slow))); do
    shot "$1"
    same "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}
# A game in the folder "watch" (its settings file and replays beside it).
again() {
  game_args=(--seed 38)
  launch_game watch || { fail "$1: the game window did not appear"; finish "title watch tests"; exit 1; }
  sleep $((slow > 1 ? 2 : 1))
}
quit_on_title() { # quit_on_title WHAT: Esc on the title, the game ends normally
  last_key Escape
  wait_exit $((10 * slow))
  check "$1: Esc on the title ends the game (status $status)" [ "$status" = 0 ]
}

# === 1. a run that ranks, then 1 on the title ===================================
game_args=(--seed 38)
start_game watch $'[Basic]\r\nLastStage=1\r\n'
key Return
wait_blue_text shown && wait_blue_text gone
key Right Right Right Right Right
wait_blue_text shown # the final stage cleared
key Return
nap 0.3
key Return # the name offered
nap 0.5
shot after_run
check "the run cleared the final stage and ranked: back on the title, no playfield" \
  eval '[ "$(reds after_run)" -eq 0 ] && [ "$(count after_run 340x200+0+41 0000FF)" -gt 800 ]'
key 1
watching watch_a
nap 0.5
shot watch_b
# Esc before the checks, which take their time: the run is short.
key Escape
back_on back_a after_run
check "1 on the title plays the run back: its stage, red walls and lime goal" \
  eval '[ "$(reds watch_a)" -gt 1000 ] && [ "$(count watch_a 2x280+538+41 00FF00)" -gt 50 ]'
check "the watched run's trail grows ($(blacks watch_a) then $(blacks watch_b) black pixels)" \
  [ "$(blacks watch_b)" -gt "$(blacks watch_a)" ]
check "Esc: the title the run left comes back, pixel for pixel" same back_a after_run
quit_on_title "first start"
ini=$game_dir/Mirelvon.ini
cp "$ini" "$work/first.ini"
check "the first start wrote its ranked run: final stage 1, a named entry" \
  eval 'tr -d "\r" <"$ini" | grep -qx "LastStage=1" && tr -d "\r" <"$ini" | grep -A2 -x "\[Score0\]" | grep -q "^Name=..."'
check "the ranked run is kept as a replay" eval '[ -n "$(ls "$game_dir"/replays/*.mrv 2>/dev/null)" ]'

# === 2. watched to its end; 2 has no run =========================================
again "second start"
shot title
key 2
nap 0.5
shot after_2
check "2 (an entry without a kept run) does nothing" same after_2 title
key 1
watching end_a
check "1 plays the run back again" [ "$(reds end_a)" -gt 1000 ]
# The run takes some 5 s, its last screen stays 3 s.
back_on end_b title 15
check "at the run's end the title comes back by itself, pixel for pixel" same end_b title
quit_on_title "second start"
check "the settings file is byte for byte the first start's" cmp -s "$ini" "$work/first.ini"

# === 3. the close box and SIGTERM while a run is watched ==========================
again "close box"
key 1
watching closing
python3 "$here/close-window.py" "$win"
wait_exit $((10 * slow))
check "close box while watching: the game ends normally (status $status)" [ "$status" = 0 ]
check "close box while watching: the settings file as it was" cmp -s "$ini" "$work/first.ini"

if [ "$harness_system" = linux ]; then
  again "SIGTERM"
  key 1
  watching signal
  kill -TERM "$game_pid"
  wait_exit 10
  check "SIGTERM while watching: the game ends normally (status $status)" [ "$status" = 0 ]
  check "SIGTERM while watching: the settings file as it was" cmp -s "$ini" "$work/first.ini"
  check "no sanitizer report" eval '! grep -q "ERROR: \|runtime error" "$game_dir/stderr"'
fi

finish "title watch tests"
