#!/usr/bin/env bash
# Screenshots of every screen of the game, taken the same way every time so
# that two builds can be compared pixel for pixel: the game's clock moves
# only when this script moves it, its random source has a fixed seed (both
# through FixedTimeAndSeed.c, preloaded), and the settings file beside the
# binary is prepared (a ranking with an "&" in a name, a last name with one).
# Beside the screenshots go each run's settings file as laid (NAME-laid.ini)
# and as the game saved it (NAME-saved.ini), so another front end (the
# browser's tests) can play the same runs from the same file.
#
# Usage: screens.sh path/to/mirelvon OUTDIR      takes the screenshots
#        screens.sh --compare DIR_A DIR_B        compares two sets, exactly
set -uo pipefail

if [ "${1:-}" = "--compare" ]; then
  a=${2:?usage: screens.sh --compare DIR_A DIR_B}
  b=${3:?usage: screens.sh --compare DIR_A DIR_B}
  differ=0
  n=0
  for f in "$a"/*.png; do
    name=$(basename "$f")
    n=$((n + 1))
    if [ ! -f "$b/$name" ]; then
      echo "missing in $b: $name"
      differ=$((differ + 1))
      continue
    fi
    ae=$(compare -metric AE "$f" "$b/$name" null: 2>&1)
    if [ "$ae" = 0 ]; then
      echo "same   $name"
    else
      echo "DIFFER $name: $ae pixels"
      differ=$((differ + 1))
    fi
  done
  echo "$n screens compared, $differ differ"
  [ "$n" -gt 0 ] && [ "$differ" -eq 0 ]
  exit
fi

bin=$(realpath "${1:?usage: screens.sh path/to/mirelvon OUTDIR}")
out=${2:?usage: screens.sh path/to/mirelvon OUTDIR}
mkdir -p "$out"
out=$(realpath "$out")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd convert compare cc; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-screens.XXXXXX")
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL - $*"
  exit 1
}

cc -shared -fPIC -O1 -o "$work/fixed.so" "$here/FixedTimeAndSeed.c" -ldl || fail "the preload did not build"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# The clock the game reads, in milliseconds.
clock=1000
set_clock() {
  clock=$1
  echo "$clock" >"$work/clock.tmp" && mv "$work/clock.tmp" "$work/clock"
}
# Seed 38 builds a first stage whose start row runs straight through the
# wall's opening into the goal, so holding Right clears it.
start_game() { # start_game NAME SETTINGS
  local dir="$work/$1" attempt
  mkdir -p "$dir/home"
  cp "$bin" "$dir/mirelvon"
  printf '%s' "$2" >"$dir/Mirelvon.ini"
  printf '%s' "$2" >"$out/$1-laid.ini"
  game_name=$1
  # As in run.sh: now and then the window of a start never shows; try once more.
  for attempt in 1 2; do
    set_clock 1000
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" MIRELVON_CLOCK_FILE="$work/clock" \
      MIRELVON_SEED=38 LD_PRELOAD="$work/fixed.so" "$dir/mirelvon" >"$dir/stdout" 2>"$dir/stderr" &
    game_pid=$!
    win=""
    for _ in $(seq 600); do
      win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1)
      [ -n "$win" ] && break
      kill -0 "$game_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$win" ] && break
    echo "note - $1: attempt $attempt: the window did not show"
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  done
  [ -n "$win" ] || fail "$1: the game window did not appear: $(cat "$dir/stderr")"
  settle
}
stop_game() {
  kill -TERM "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
  cp "$work/$game_name/Mirelvon.ini" "$out/$game_name-saved.ini" 2>/dev/null
}
# The window's pixels as a short fingerprint.
look() { xwd -id "$win" -silent | md5sum | cut -c1-32; }
# Waits until the window shows the same picture twice in a row.
settle() {
  local prev="" cur
  for _ in $(seq 100); do
    cur=$(look)
    [ "$cur" = "$prev" ] && return 0
    prev=$cur
    sleep 0.2
  done
  fail "the window never stopped changing"
}
# Runs a command that changes the picture, waits for the change, then for
# the picture to settle.
changes() {
  local before
  before=$(look)
  "$@"
  for _ in $(seq 200); do
    [ "$(look)" != "$before" ] && break
    sleep 0.1
  done
  settle
}
press() { xdotool key --window "$win" --delay 30 "$@"; }
# A key that changes the picture (Return, name entry keys).
key() { changes press "$@"; }
# Keys that only change the dot's speed: nothing to see until the next tick,
# which the game runs after these events.
speed_keys() { press "$@"; }
shot() { xwd -id "$win" -silent | convert xwd:- "$out/$1.png"; }
# Moves the game's clock on by $1 ms and wakes the game with a key it
# ignores (Shift), so it looks at its clock at once.
clock_on() {
  set_clock $((clock + $1))
  press shift
}
advance() { changes clock_on "$1"; }
# One tick (Interval 50: a tick needs 51 ms); each one shows a new time.
tick() { advance 51; }
blue_in_field() {
  shot poll
  convert "$out/poll.png" -crop 540x280+0+41 +repage -format %c histogram:info:- |
    awk '/#0000FF/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
  rm -f "$out/poll.png"
}
# Ticks until a message shows over the playfield (at most $1 ticks).
tick_until_message() {
  for _ in $(seq "$1"); do
    tick
    [ "$(blue_in_field)" -gt 0 ] && return 0
  done
  fail "no message after $1 ticks"
}
# Through "Ready" (1000 ms) and "Go!" (500 ms) to the first tick.
through_start() {
  advance 1000
  advance 500
}

settings() { # settings LASTSTAGE
  printf '[Head]\r\nName=Mirelvon File\r\nVersion=1.03\r\n'
  printf '[Basic]\r\nLastStage=%s\r\nGameTime=60\r\nLastName=A%%C\r\nInterval=50\r\n' "$1"
  local i=0
  for entry in "1234567 A&B 3 9 2" "5000 XYZ 1 4 1" "800 && 1 2 0" "300 Q 2 2 4" "100 ZZ 1 1 7"; do
    read -r score name first last mode <<<"$entry"
    printf '[Score%d]\r\nScore=%s\r\nName=%s\r\nStartStage=%s\r\nLastStage=%s\r\nMode=%s\r\n' \
      "$i" "$score" "$name" "$first" "$last" "$mode"
    i=$((i + 1))
  done
}

# --- a run of 30 stages: title, start messages, trail, failure, clear ------------
start_game run "$(settings 30)"
shot 01-title
key Return
shot 02-ready
advance 1000
shot 03-go
advance 500
for _ in $(seq 12); do tick; done
shot 04-trail
speed_keys Up Up Up Up Up Up Up Up
tick_until_message 40
shot 05-failed
key Return
shot 06-retry-ready
through_start
speed_keys Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right \
  Right Right Right Right Right Right Right Right Right Right Right Right Right Right
tick_until_message 40
shot 07-cleared
stop_game

# --- a run of one stage: all cleared, name entry, the title again --------------
start_game last "$(settings 1)"
key Return
through_start
speed_keys Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right \
  Right Right Right Right Right Right Right Right Right Right Right Right Right Right
tick_until_message 40
shot 08-all-cleared
key Return
shot 09-name-entry
key Right
key Down
shot 10-name-edited
key Return
shot 11-title-new-entry
stop_game
echo "screens written to $out"
