#!/usr/bin/env bash
# The Windows program's CPU use under Wine against a floor measured in the
# same run: a minimal Win32 program that only presents a 540 x 321 frame with
# GDI every 51 ms (bench/Win32Floor.cpp), running beside the game under the
# same Wine on a private Xvfb. Ten seconds with the game on its title screen,
# ten seconds with it playing a stage. Only the game's own process is counted
# (and the floor's): Wine's helper processes (wineserver, services, explorer
# and the rest) serve both alike and are nobody's figure.
#
# Usage: bench/cpu-wine.sh [build-folder]   (default: build/windows-x64; build
#        it with cmake --preset windows-x64 && cmake --build --preset windows-x64)
#
# Works from any shell: the build folder may be relative, and no DISPLAY is
# needed (the harness runs every Wine program of the benchmark on its Xvfb).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows-x64}")
game=$build/mirelvon.exe
floor=$build/win32_floor.exe
seconds=${MIRELVON_CPU_SECONDS:-10}
for f in "$game" "$floor"; do
  [ -f "$f" ] || { echo "missing $f: build a Windows preset first" >&2; exit 2; }
done
. "$root/tests/window/harness.sh"
need_tools Xvfb xdotool wine
. "$root/bench/cpu-measure.sh"
use_wine_game "$game" "$build/wine-bench-prefix"
# The prefix's session must be one on the harness's display, or the
# programs' windows never show: the display first, then the prefix.
start_xvfb 96 1024x768
wine_prefix

echo "CPU under Wine ($loader) over $seconds s per figure, as a share of one core"

# The process started is the program's own: Wine's loader becomes it.
mkdir -p "$work/floor"
cp "$floor" "$work/floor/win32_floor.exe"
(cd "$work/floor" && exec "$loader" "$work/floor/win32_floor.exe" >"$work/floor/log" 2>&1) &
floor_pid=$!
harness_pids+=("$floor_pid")
wait_window "$floor_pid" 120 '^Win32 floor$' || { echo "the floor's window did not appear" >&2; exit 2; }

measure_game game

# Targets: the title next to nothing (under 0.5 % of one core), playing
# within 1.5 times the floor.
status=0
if [ $((play_cpu * 2)) -le $((play_floor * 3)) ] && [ "$title_cpu" -lt 50 ]; then
  echo "target met: title under 0.5 % of one core, playing within 1.5 x the floor"
else
  echo "target MISSED: title should stay under 0.5 % of one core, playing within 1.5 x the floor"
  status=1
fi
exit $status
