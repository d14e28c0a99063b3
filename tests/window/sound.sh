#!/usr/bin/env bash
# Real-window tests of the game's sound. On Linux, with SDL's file audio
# driver: a stage run into a wall with [Window] Sound=6 leaves sound in the
# file, and a game with the default settings leaves none; with no audio
# device at all the game still starts and plays, and says so in one line at
# most. Under Wine (no audio device in CI) a game with Sound=6 plays through
# a wall silently and closes cleanly.
#
# Usage: sound.sh path/to/mirelvon
#        sound.sh --wine path/to/mirelvon.exe PREFIX
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool xwd convert python3 evilwm
if [ "${1:-}" = --wine ]; then
  use_wine_game "${2:?usage: sound.sh --wine path/to/mirelvon.exe PREFIX}" \
    "${3:?usage: sound.sh --wine path/to/mirelvon.exe PREFIX}"
else
  use_linux_game "${1:?usage: sound.sh path/to/mirelvon}"
fi

start_xvfb 96
[ "$harness_system" = wine ] && wine_prefix
start_wm

loud=$'[Window]\r\nSound=6\r\n'

# A stage started and steered up into the top wall: its "Go!" and the
# wall's crash, then the "Failed" message; Esc twice leaves the game.
wall_run() { # wall_run NAME [SETTINGS]
  start_game "$@"
  key Return
  wait_blue_text gone || fail "$1: the start messages never cleared"
  key Up Up Up Up Up Up Up Up
  wait_blue_text shown || fail "$1: the stage never failed"
  sleep 0.5 # the crash is heard to its end
  key Escape
  sleep 0.3
  last_key Escape
  wait_exit 20
  check "$1: the game played into a wall and closed cleanly" eq "${status:-1}" 0
}
# The loudest sample in a file of signed 16-bit samples (0 when there is none).
peak() {
  python3 - "$1" <<'PY'
import os, struct, sys
p = sys.argv[1]
data = open(p, "rb").read() if os.path.exists(p) else b""
data = data[: len(data) // 2 * 2]
print(max((abs(v) for (v,) in struct.iter_unpack("<h", data)), default=0))
PY
}

if [ "$harness_system" = linux ]; then
  game_env=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/loud.raw")
  wall_run loud "$loud"
  check "Sound=6: the wall left sound in the driver's file (peak $(peak "$work/loud.raw"))" \
    ge "$(peak "$work/loud.raw")" 3000

  game_env=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/quiet.raw")
  wall_run quiet
  check "default settings: the game is silent (peak $(peak "$work/quiet.raw"))" \
    eq "$(peak "$work/quiet.raw")" 0

  for driver in dummy no-such-driver; do
    game_env=(SDL_AUDIODRIVER=$driver)
    wall_run "$driver" "$loud"
    lines=$(grep -c -i sound "$game_dir/stderr")
    check "SDL_AUDIODRIVER=$driver: at most one line about the sound ($lines)" \
      eval '[ "$lines" -le 1 ] && [ "$(wc -l <"$game_dir/stderr")" -eq "$lines" ]'
  done
else
  wall_run wine "$loud"
fi

finish "sound"
