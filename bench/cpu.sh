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
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game=$build/mirelvon
floor=$build/sdl_floor
seconds=${MIRELVON_CPU_SECONDS:-10}
for f in "$game" "$floor"; do
  [ -x "$f" ] || { echo "missing $f: build the release preset first" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-cpu.XXXXXX")
xvfb_pid=""
app_pid=""
floor_pid=""
cleanup() {
  set +e
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$floor_pid" ] && kill -KILL "$floor_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: the short-lived xdotool clients must not make the server reset
# (and drop a client's half-made connection) whenever the last one leaves.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# CPU time of a process in nanoseconds, all its threads: the scheduler's own
# count where the kernel keeps it, else user + system time in clock ticks.
cpu_ns() {
  local total=0 t v
  if [ -r "/proc/$1/schedstat" ]; then
    for t in /proc/"$1"/task/*/schedstat; do
      read -r v _ <"$t" && total=$((total + v))
    done
  else
    local hz
    hz=$(getconf CLK_TCK)
    read -r -a v <"/proc/$1/stat"
    total=$(((v[13] + v[14]) * 1000000000 / hz))
  fi
  echo "$total"
}
now_ns() { date +%s%N; }

# measure PID...: the share of one core (in hundredths of a percent) each
# process uses over the same $seconds seconds.
measure() {
  local p t0 t1 before=() out=()
  for p in "$@"; do before+=("$(cpu_ns "$p")"); done
  t0=$(now_ns)
  sleep "$seconds"
  t1=$(now_ns)
  local i=0
  for p in "$@"; do
    out+=($((($(cpu_ns "$p") - before[i]) * 10000 / (t1 - t0))))
    i=$((i + 1))
  done
  echo "${out[@]}"
}
pct() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }
ratio() { # ratio A B: A / B with two decimals
  if [ "$2" -le 0 ]; then echo "n/a"; else printf '%d.%02d' $(($1 / $2)) $(($1 * 100 / $2 % 100)); fi
}
window_of() {
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || { echo "the window \"$1\" did not appear" >&2; exit 2; }
  echo "$w"
}
stop_app() {
  kill -TERM "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

echo "CPU over $seconds s per figure, as a share of one core"

# The floor runs beside the game through both measurements, so that both are
# taken over the same seconds and any drift of the machine hits them alike.
"$floor" &
floor_pid=$!
window_of '^SDL floor$' >/dev/null

report() { # report LABEL GAME FLOOR
  printf '  %-34s game %6s %%   floor %6s %%   ratio to floor %s\n' "$1" "$(pct "$2")" \
    "$(pct "$3")" "$(ratio "$2" "$3")"
}

# measure_game NAME [controller]: the title screen and then a stage, each
# measured beside the floor; sets title_cpu, play_cpu and play_floor. With
# "controller", a virtual game controller is plugged in through the game's
# test hook (MIRELVON_TEST_PAD) before the measurement: the game then reads
# it every 16 ms, as it would a real one.
measure_game() {
  # A copy of the game of its own with a long stage time, so the settings of
  # the user are neither read nor written and the stage does not end by time.
  local dir="$work/$1" label=""
  mkdir -p "$dir/home"
  cp "$game" "$dir/mirelvon"
  printf '[Basic]\r\nGameTime=180\r\n' >"$dir/Mirelvon.ini"
  local hook=()
  if [ "${2:-}" = controller ]; then
    echo attach >"$dir/pad"
    hook=("MIRELVON_TEST_PAD=$dir/pad")
    label=", controller"
  fi
  env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "${hook[@]}" \
    "$dir/mirelvon" >"$dir/out" 2>&1 &
  app_pid=$!
  win=$(window_of '^Mirelvon for Windows$')
  sleep 1

  local title_floor
  read -r title_cpu title_floor < <(measure "$app_pid" "$floor_pid")
  report "title screen$label:" "$title_cpu" "$title_floor"

  # Stage 1 of the Normal layout: its one wall stands in the middle, which the
  # dot, drifting right at one pixel a tick from the left edge, reaches only
  # after some 13 seconds of play.
  xdotool key --window "$win" Return
  sleep 2 # "Ready" and "Go!"
  read -r play_cpu play_floor < <(measure "$app_pid" "$floor_pid")
  report "playing a stage$label:" "$play_cpu" "$play_floor"
  stop_app
}

# Without a controller the game looks for one every two seconds.
measure_game keyboard
title_plain=$title_cpu play_plain=$play_cpu floor_plain=$play_floor
measure_game pad controller
title_pad=$title_cpu play_pad=$play_cpu floor_pad=$play_floor
kill -TERM "$floor_pid" 2>/dev/null
wait "$floor_pid" 2>/dev/null || true
floor_pid=""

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
