#!/usr/bin/env bash
# The pace of a stage's ticks, under Wine and on Linux in the same run: each
# game plays the first stage on a private Xvfb, and the moment of every frame
# it puts on the screen is logged (the time readout changes with each tick,
# so every tick shows). Under Wine that is Wine's relay trace of
# gdi32.StretchDIBits with its millisecond time stamps; on Linux a small
# preloaded library that logs each SDL_RenderPresent. The frames of one tick
# come within a few milliseconds; the tick periods are the gaps between the
# first frames of consecutive ticks. A stage ticks at the first clock reading
# past Interval (50 ms): 51 ms a tick at best.
#
# Usage: bench/tick-pace.sh LINUX-GAME WINDOWS-EXE [WINDOWS-EXE...]
#        (MIRELVON_PACE_SECONDS: how long each plays, 8 by default)
set -euo pipefail
linux_game=$(realpath "${1:?usage: tick-pace.sh LINUX-GAME WINDOWS-EXE [WINDOWS-EXE...]}")
shift
[ $# -ge 1 ] || { echo "usage: tick-pace.sh LINUX-GAME WINDOWS-EXE [WINDOWS-EXE...]" >&2; exit 2; }
seconds=${MIRELVON_PACE_SECONDS:-8}
for tool in Xvfb xdotool wine cc python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
loader=wine
[ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64
server=wineserver
command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver64

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-pace.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid="" game_pid=""
cleanup() {
  set +e
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -f "$WINEPREFIX/system.reg" ] && "$server" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The Linux game's frames: SDL_RenderPresent wrapped, the monotonic clock
# logged in microseconds.
cat >"$work/present.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    static FILE* log;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (!log) log = fopen(getenv("MIRELVON_PRESENT_LOG"), "w");
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (log) fprintf(log, "%lld\n", (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000), fflush(log);
    real(renderer);
}
C
cc -shared -fPIC -O2 -o "$work/present.so" "$work/present.c" -ldl

echo "making a Wine prefix for the run"
DISPLAY='' "$loader" wineboot -i </dev/null >/dev/null 2>&1
"$server" -w
"$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
  /d IPAGothic /f </dev/null >/dev/null 2>&1
"$loader" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d gdi32.StretchDIBits /f </dev/null >/dev/null 2>&1

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"

play() { # play NAME COMMAND...: the first stage for $seconds, then the game is ended
  local win="" name=$1
  shift
  "$@" &
  game_pid=$!
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "$name: no window" >&2; exit 1; }
  sleep 1
  xdotool key --window "$win" Return 2>/dev/null
  sleep "$seconds"
  kill -KILL "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

n=0
mkdir -p "$work/linux"
cp "$linux_game" "$work/linux/mirelvon"
HOME="$work/linux" MIRELVON_PRESENT_LOG="$work/linux.log" LD_PRELOAD="$work/present.so" \
  play linux "$work/linux/mirelvon" >"$work/linux.out" 2>&1 || { cat "$work/linux.out"; exit 1; }
for exe in "$@"; do
  n=$((n + 1))
  mkdir -p "$work/win$n"
  cp "$exe" "$work/win$n/mirelvon.exe"
  (cd "$work/win$n" && WINEDEBUG=+timestamp,+relay play "win$n" "$loader" mirelvon.exe \
    2>"$work/win$n.relay" >/dev/null)
  # Seconds with milliseconds, as microseconds.
  awk -F: '/Call gdi32.StretchDIBits/ { split($1, t, "."); printf "%d%03d000\n", t[1], t[2] }' \
    "$work/win$n.relay" >"$work/win$n.log"
done

python3 - "$work" "$n" "$linux_game" "$@" <<'PY'
import statistics, sys
work, n, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def periods(path):
    times = [int(l) for l in open(path) if l.strip()]
    ticks = []
    for t in times:  # the frames of one tick come together
        if not ticks or t - ticks[-1][-1] > 8000:
            ticks.append([t])
        else:
            ticks[-1].append(t)
    starts = [g[0] for g in ticks]
    gaps = [(b - a) / 1000 for a, b in zip(starts, starts[1:])]
    # Only the ticks of the stage: the gaps of about a tick, after the first.
    return [g for g in gaps[1:] if 30 <= g <= 200]
rows = [("linux", periods(f"{work}/linux.log"), names[0])]
rows += [(f"wine {i}", periods(f"{work}/win{i}.log"), names[i]) for i in range(1, n + 1)]
base = statistics.median(rows[0][1]) if rows[0][1] else float("nan")
print(f"{'':8} {'ticks':>5} {'median':>7} {'mean':>7} {'stdev':>6} {'p10':>6} {'p90':>6} {'max':>6}  vs linux  program")
for name, p, path in rows:
    if len(p) < 10:
        print(f"{name:8} too few ticks ({len(p)})  {path}")
        continue
    q = statistics.quantiles(p, n=10)
    med = statistics.median(p)
    print(f"{name:8} {len(p):5} {med:7.2f} {statistics.mean(p):7.2f} {statistics.stdev(p):6.2f} "
          f"{q[0]:6.1f} {q[-1]:6.1f} {max(p):6.1f}  {med - base:+6.2f}   {path}")
PY
