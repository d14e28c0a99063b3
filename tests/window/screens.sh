#!/usr/bin/env bash
# Screenshots of every screen of the game, taken the same way every time so
# that two builds can be compared pixel for pixel: the game's clock moves
# only when this script moves it, its random source has a fixed seed, and the
# settings file beside the program is prepared (a ranking with an "&" in a
# name, a last name with one). The Linux program gets its clock and seed
# through FixedTimeAndSeed.c (preloaded); the Windows program, run under Wine,
# through FixedTimeAndSeedWin.c (a winmm.dll beside it).
# Beside the screenshots go each run's settings file as laid (NAME-laid.ini)
# and as the game saved it (NAME-saved.ini), and the runs it kept
# (NAME-replays/), so another front end (the browser's tests) can play the
# same runs from the same file and open the runs the game wrote.
#
# Usage: screens.sh PROGRAM OUTDIR [WINE-PREFIX]
#            takes the screenshots of PROGRAM (the Linux program, or a .exe
#            run under Wine in WINE-PREFIX, by default a new one of its own)
#        screens.sh --compare DIR_A DIR_B
#            compares two sets, exactly
#        screens.sh --builds OLD NEW [WINE-PREFIX]
#            takes the screenshots of two builds of the same system and
#            compares them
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

if [ "${1:-}" = "--builds" ]; then
  old=${2:?usage: screens.sh --builds OLD NEW [WINE-PREFIX]}
  new=${3:?usage: screens.sh --builds OLD NEW [WINE-PREFIX]}
  sets=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-screen-sets.XXXXXX")
  trap 'rm -rf "$sets"' EXIT
  # Both builds under Wine share one prefix, made once.
  wine_prefix=${4:-$sets/wine-prefix}
  "$0" "$old" "$sets/old" "$wine_prefix" || exit 1
  "$0" "$new" "$sets/new" "$wine_prefix" || exit 1
  "$0" --compare "$sets/old" "$sets/new"
  exit
fi

program=${1:?usage: screens.sh PROGRAM OUTDIR [WINE-PREFIX]}
out=${2:?usage: screens.sh PROGRAM OUTDIR [WINE-PREFIX]}
mkdir -p "$out"
out=$(realpath "$out")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool xwd convert compare
start_xvfb 96

# The game reads its clock from a file this script writes; its seed is 38.
if [ "${program##*.}" = exe ]; then
  use_wine_game "$program" "${3:-$work/wine-prefix}"
  need_tools python3
  wine_prefix
  case $wine_bits in
    64) cc=x86_64-w64-mingw32-gcc ;;
    *) cc=i686-w64-mingw32-gcc ;;
  esac
  need_tools "$cc"
  "$cc" -shared -O1 -o "$work/winmm.dll" "$here/FixedTimeAndSeedWin.c" -Wl,--kill-at ||
    { echo "FAIL - the Windows clock and seed did not build"; exit 1; }
  game_files=("$work/winmm.dll")
  game_env=("MIRELVON_CLOCK_FILE=Z:$work/clock" MIRELVON_SEED=38
            "WINEDLLOVERRIDES=$WINEDLLOVERRIDES;winmm=n")
else
  use_linux_game "$program"
  need_tools cc
  cc -shared -fPIC -O1 -o "$work/fixed.so" "$here/FixedTimeAndSeed.c" -ldl ||
    { echo "FAIL - the preload did not build"; exit 1; }
  game_env=("MIRELVON_CLOCK_FILE=$work/clock" MIRELVON_SEED=38 "LD_PRELOAD=$work/fixed.so")
fi
fail() {
  echo "FAIL - $*"
  exit 1
}

# The clock the game reads, in milliseconds.
clock=1000
set_clock() {
  clock=$1
  echo "$clock" >"$work/clock.tmp" && mv "$work/clock.tmp" "$work/clock"
}
# Seed 38 builds a first stage whose start row runs straight through the
# wall's opening into the goal, so holding Right clears it.
screens_game() { # screens_game NAME SETTINGS
  set_clock 1000
  printf '%s' "$2" >"$out/$1-laid.ini"
  screens_name=$1
  start_game "$1" "$2"
  settle
}
stop_game() {
  kill -TERM "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
  cp "$(settings_file)" "$out/$screens_name-saved.ini" 2>/dev/null
  # The runs the game kept beside it, for the page to open.
  local replays
  replays="$(dirname "$(settings_file)")/replays"
  if [ -d "$replays" ]; then
    rm -rf "$out/$screens_name-replays"
    cp -r "$replays" "$out/$screens_name-replays"
  fi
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
# A key that changes the picture (Return, name entry keys).
shown_key() { changes key "$@"; }
# Keys that only change the dot's speed: nothing to see until the next tick,
# which the game runs after these events.
speed_keys() { key "$@"; }
shot() { xwd -id "$win" -silent | convert xwd:- "$out/$1.png"; }
# Moves the game's clock on by $1 ms and wakes the game with a key it
# ignores (Shift), so it looks at its clock at once.
clock_on() {
  set_clock $((clock + $1))
  key shift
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
screens_game run "$(settings 30)"
shot 01-title
shown_key Return
shot 02-ready
advance 1000
shot 03-go
advance 500
for _ in $(seq 12); do tick; done
shot 04-trail
speed_keys Up Up Up Up Up Up Up Up
tick_until_message 40
shot 05-failed
shown_key Return
shot 06-retry-ready
through_start
speed_keys Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right \
  Right Right Right Right Right Right Right Right Right Right Right Right Right Right
tick_until_message 40
shot 07-cleared
stop_game

# --- a run of one stage: all cleared, name entry, the title again --------------
screens_game last "$(settings 1)"
shown_key Return
through_start
speed_keys Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right \
  Right Right Right Right Right Right Right Right Right Right Right Right Right Right
tick_until_message 40
shot 08-all-cleared
shown_key Return
shot 09-name-entry
shown_key Right
shown_key Down
shot 10-name-edited
shown_key Return
shot 11-title-new-entry
stop_game

# --- a challenge's link: seed 38 and the 30-stage run's settings, though the
# file says LastStage=1 and the program's own seed is another ----------------
saved_env=("${game_env[@]}")
game_env=("${game_env[@]/MIRELVON_SEED=38/MIRELVON_SEED=7}")
game_args=(--seed 'https://example.org/mirelvon/#challenge=AQEAAAEePAAyAAAAJgAAAAAAAAB0JBRK')
screens_game challenge "$(settings 1)"
shown_key Return
shot 12-challenge-ready
stop_game
game_args=()
game_env=("${saved_env[@]}")
echo "screens written to $out"
