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
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/windows-x64}
game=$build/mirelvon.exe
floor=$build/win32_floor.exe
seconds=${MIRELVON_CPU_SECONDS:-10}
for f in "$game" "$floor"; do
  [ -f "$f" ] || { echo "missing $f: build a Windows preset first" >&2; exit 2; }
done
for tool in Xvfb xdotool wine; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test --cross installs it)" >&2; exit 2; }
done
pe=$(od -An -tu4 -j60 -N4 "$game" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$game" | tr -d ' ')
loader=wine
if [ "$machine" = 8664 ] && [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
server=wineserver
command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver64

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-cpu-wine.XXXXXX")
export WINEPREFIX=$build/wine-bench-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
app_pid=""
floor_pid=""
cleanup() {
  set +e
  local p
  for p in $app_pid $floor_pid; do
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  "$server" -k 2>/dev/null # the benchmark's own prefix
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX (once)"
  DISPLAY= "$loader" wineboot -i </dev/null >/dev/null 2>&1
  "$server" -w
fi
"$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
  /d IPAGothic /f </dev/null >/dev/null 2>&1

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# CPU time of a process in nanoseconds, all its threads.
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
window_of() { # a Wine program's first start can take a minute
  local w=""
  for _ in $(seq 1200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || { echo "the window \"$1\" did not appear" >&2; exit 2; }
  echo "$w"
}

echo "CPU under Wine ($loader) over $seconds s per figure, as a share of one core"

# The process started is the program's own: Wine's loader becomes it.
mkdir -p "$work/floor" "$work/game"
cp "$floor" "$work/floor/win32_floor.exe"
"$loader" "$work/floor/win32_floor.exe" >/dev/null 2>&1 &
floor_pid=$!
window_of '^Win32 floor$' >/dev/null

# A copy of the game of its own with a long stage time, so the stage does not
# end by time while it is measured.
cp "$game" "$work/game/mirelvon.exe"
printf '[Basic]\r\nGameTime=180\r\n' >"$work/game/Mirelvon.ini"
"$loader" "$work/game/mirelvon.exe" >/dev/null 2>&1 &
app_pid=$!
win=$(window_of '^Mirelvon for Windows$')
sleep 2

report() { # report LABEL GAME FLOOR
  printf '  %-24s game %6s %%   floor %6s %%   ratio to floor %s\n' "$1" "$(pct "$2")" \
    "$(pct "$3")" "$(ratio "$2" "$3")"
}

read -r title_cpu title_floor < <(measure "$app_pid" "$floor_pid")
report "title screen:" "$title_cpu" "$title_floor"

# Stage 1 of the Normal layout: the dot drifts right from the left edge and
# meets the middle wall only after some 13 seconds of play.
xdotool key --window "$win" Return 2>/dev/null
sleep 2 # "Ready" and "Go!"
read -r play_cpu play_floor < <(measure "$app_pid" "$floor_pid")
report "playing a stage:" "$play_cpu" "$play_floor"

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
