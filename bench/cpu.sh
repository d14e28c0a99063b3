#!/usr/bin/env bash
# The game's CPU use against a floor measured in the same run: a minimal SDL2
# program that only presents a 540 x 321 texture every 51 ms (bench/SdlFloor.cpp).
# Everything runs under a private Xvfb, the floor beside the game: ten seconds
# with the game on its title screen, ten seconds with the game playing a
# stage, then both again with a (virtual) game controller plugged in. Prints
# each figure as a share of one core, and the game's ratio to the floor.
#
# Usage: bench/cpu.sh [build-folder]    (default: build/release; build it with
#        cmake --preset release && cmake --build --preset release)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
game=$build/mirelvon
floor=$build/sdl_floor
seconds=${MIRELVON_CPU_SECONDS:-10}
for f in "$game" "$floor"; do
  [ -x "$f" ] || { echo "missing $f: build the release preset first" >&2; exit 2; }
done
. "$root/tests/window/harness.sh"
need_tools Xvfb xdotool
. "$root/bench/cpu-measure.sh"
use_linux_game "$game"
start_xvfb 96 1024x768

echo "CPU over $seconds s per figure, as a share of one core"

# The floor runs beside the game through both measurements, so that both are
# taken over the same seconds and any drift of the machine hits them alike.
"$floor" >"$work/floor.log" 2>&1 &
floor_pid=$!
harness_pids+=("$floor_pid")
wait_window "$floor_pid" 10 '^SDL floor$' || { echo "the floor's window did not appear" >&2; exit 2; }

# With "controller", a virtual game controller is plugged in through the
# game's test hook (MIRELVON_TEST_PAD) before the measurement: the game then
# reads it every 16 ms, as it would a real one. Without one it looks for one
# every two seconds.
game_env=()
measure_game keyboard
title_plain=$title_cpu play_plain=$play_cpu floor_plain=$play_floor
mkdir -p "$work/pad"
echo attach >"$work/pad/pad"
game_env=("MIRELVON_TEST_PAD=$work/pad/pad")
measure_game pad ", controller"
title_pad=$title_cpu play_pad=$play_cpu floor_pad=$play_floor
kill -TERM "$floor_pid" 2>/dev/null
wait "$floor_pid" 2>/dev/null

# Targets: playing within 1.5 times the floor and under 5 % of one core, with
# and without a controller; the title screen without a controller near 0.
status=0
for run in "plain $play_plain $floor_plain" "pad $play_pad $floor_pad"; do
  read -r name cpu fl <<<"$run"
  if [ $((cpu * 2)) -gt $((fl * 3)) ] || [ "$cpu" -ge 500 ]; then
    echo "target MISSED ($name): playing should stay within 1.5 x the floor and under 5 % of one core"
    status=1
  fi
done
if [ "$title_plain" -ge 10 ]; then
  echo "target MISSED: the title screen without a controller should stay under 0.1 % of one core"
  status=1
fi
[ $status -eq 0 ] && echo "targets met: playing within 1.5 x the floor and under 5 % of one core, with and without a controller; the title near 0"
echo "  (the title with a controller: $(pct "$title_pad") % of one core)"
exit $status
