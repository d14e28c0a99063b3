#!/usr/bin/env bash
# Starts the game again and again under the real-window tests' conditions
# (harness.sh: a private Xvfb, a fresh folder per start) and counts the starts
# whose window never showed. Each game that shows its window is closed with
# Esc on the title and must end with status 0. Run on demand, not by ./test.
#
# Usage: starts.sh path/to/mirelvon [number-of-starts (default 200)]
set -uo pipefail

bin=${1:?usage: starts.sh path/to/mirelvon [starts]}
starts=${2:-200}
. "$(dirname "$0")/harness.sh"
need_tools Xvfb xdotool
use_linux_game "$bin"

start_xvfb 96
misses=0
bad_exits=0
slowest=0
for i in $(seq "$starts"); do
  t0=$(date +%s%N)
  if launch_game "start$i"; then
    took=$((($(date +%s%N) - t0) / 1000000))
    [ "$took" -gt "$slowest" ] && slowest=$took
    last_key Escape
    wait_exit 10
    if [ "$status" != 0 ]; then
      echo "start $i: the game ended with status $status after Esc on the title"
      sed 's/^/    /' "$work/start$i/stderr"
      [ "$status" = timeout ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
      game_pid=""
      bad_exits=$((bad_exits + 1))
    fi
  else
    echo "start $i: MISS"
    misses=$((misses + 1))
  fi
  rm -rf "$work/start$i"
done
echo "$starts starts: $misses without a window, $bad_exits ended badly; slowest window $slowest ms"
[ "$misses" -eq 0 ] && [ "$bad_exits" -eq 0 ]
