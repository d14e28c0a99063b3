# The one harness of every real-window script (tests, install tests,
# benchmarks): a private Xvfb, the game started the Linux way or under Wine,
# its window found, keys pressed and released, screenshots, pixel counts.
# Sourced with bash; nothing here retries: a start that shows no window is a
# failure to find.
#
# Sourcing it makes $work (a temporary folder, removed on exit unless
# WINDOW_TEST_KEEP is set), keeps the game away from the machine's desktop
# session (a private runtime folder, no session bus) and sets an EXIT trap
# that ends what the harness started. A caller that made $work itself before
# sourcing keeps that folder, its environment and its own trap (it calls
# stop_xvfb and kills its game there).
#
# The tools, the display and the window
#   need_tools TOOL...         exits 77 (skipped) when Xvfb, xdotool or wine is
#                              missing, 1 when any other tool is
#   start_xvfb [DPI] [WxH]     a private X server (96 DPI, 1280x1024 by
#                              default), started with -noreset; sets DISPLAY
#   stop_xvfb
#   start_wm                   a small window manager (evilwm) on it
#   wait_window PID [SECONDS] [TITLE-REGEX]
#                              waits (30 s by default) while PID runs for a
#                              visible window, the game's by default; sets win
#   key KEY...                 presses and releases each key in $win
#   last_key KEY...            a key that closes the window: released again
#                              without a window, so the server holds no key down
#   wait_pid PID [SECONDS]     sets status to PID's exit status, or "timeout"
#   now_ms
#
# The game (one system per script: use_linux_game or use_wine_game first)
#   use_linux_game BIN         the Linux program; sets bin
#   use_wine_game EXE PREFIX   the Windows program under Wine in the prefix
#                              PREFIX; exits 77 when Wine cannot run it; sets
#                              exe, loader, server. Call wine_prefix once Xvfb runs.
#   wine_prefix                makes the prefix (once) and sets it up for the
#                              game: IPAGothic standing in for "ＭＳ ゴシック", 96 DPI
#   wine_dpi DPI               the desktop's DPI as Wine reports it
#   launch_game NAME [SETTINGS]
#                              a copy of the program in $work/NAME (with the
#                              settings file's text beside it when given),
#                              started with ${game_env[@]} in its environment
#                              and ${game_args[@]} as its arguments, and the files ${game_files[@]} beside it; waits
#                              for its window; sets game_dir, game_pid, win.
#                              Returns 1, saying what happened, when no window shows
#   start_game NAME [SETTINGS] launch_game, or a failure that ends the script
#   wait_exit [SECONDS]        waits for the game; sets status, clears game_pid
#   settings_file              the game's settings file, where the system keeps it
#
# Screenshots and pixels (a SHOT is $work/SHOT.png)
#   shot SHOT                  the window's client area
#   timed_shot SHOT            the same, and shot_ms: the middle of the grab
#   size_of SHOT-or-FILE       WxH
#   count SHOT WxH+X+Y RRGGBB  pixels of exactly that colour in the box
#   ink SHOT WxH+X+Y [RRGGBB]  left, top, right, bottom (exclusive, window
#                              coordinates) of what is drawn on the background
#                              in that box, or of the pixels of that colour
#   same SHOT SHOT             pixel for pixel the same
#   blocks SHOT WxH+X+Y FACTOR SMALL
#                              every pixel of the box a solid FACTOR x FACTOR
#                              block; leaves the box at its own size as SMALL
#   wait_blue_text shown|gone  until the playfield shows blue message text or
#                              none; notes poll_began, poll_ended, poll_longest
#
# Checks
#   ok TEXT / fail TEXT        a passed or failed check; failures counts them
#   check TEXT COMMAND...      ok or fail as COMMAND succeeds
#   eq A B / ge A B / between X LOW HIGH
#   finish NAME                the summary line, and the script's exit status

harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
xvfb_pid=""
wm_pid=""
game_pid=""
game_dir=""
win=""
game_env=()
game_args=()
game_files=()
harness_system=""
key_delay=20

ok() { echo "ok   - $*"; }
fail() {
  echo "FAIL - $*"
  failures=$((failures + 1))
}
check() { # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
eq() { [ "$1" -eq "$2" ]; }
ge() { [ "$1" -ge "$2" ]; }
between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
finish() { # finish NAME: "all NAME passed" and 0, or the count of failures and 1
  if [ "$failures" -ne 0 ]; then
    echo "$failures $1 failed"
    exit 1
  fi
  echo "all $1 passed"
  exit 0
}

# A machine without an X server for tests, or without Wine, cannot run these
# at all: that is a skip (ctest's SKIP_RETURN_CODE 77), not a pass. Any other
# missing tool is a fault of the set-up.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && continue
    case "$tool" in
      Xvfb | xdotool | wine)
        echo "skip - missing tool: $tool (./test installs it)"
        exit 77
        ;;
      *)
        echo "FAIL - missing tool: $tool (./test installs it)"
        exit 1
        ;;
    esac
  done
}

if [ -z "${work:-}" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-window.XXXXXX")
  # Keep the game away from any desktop session of the machine: a private
  # runtime folder, and no session bus (otherwise D-Bus would start a bus of
  # its own for every new X display, a helper process that comes and goes
  # beside the game).
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
  harness_pids=() # more processes of the caller's to end on exit
  harness_cleanup() {
    local p
    for p in $game_pid "${harness_pids[@]}"; do
      kill -KILL "$p" 2>/dev/null
      wait "$p" 2>/dev/null
    done
    # The prefix is the script's own: its server and helpers go with it.
    [ "$harness_system" = wine ] && [ -n "$xvfb_pid" ] && "$server" -k 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "screenshots kept in $work"; else rm -rf "$work"; fi
  }
  trap harness_cleanup EXIT
fi

# Under AddressSanitizer, leaks inside the system's X, font and SDL libraries
# are not the game's; the game's own allocations are still checked.
export LSAN_OPTIONS="suppressions=$harness_dir/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# --- the display ---------------------------------------------------------------
start_xvfb() { # start_xvfb [DPI] [WxH]
  # -noreset: the server stays as it is when its last client leaves. Without
  # it, the short-lived xdotool clients that look for the window make the
  # server reset while the game is still connecting, and the reset drops the
  # game's half-made connection.
  # Xvfb refuses "-nolisten unix" on some builds; then try again listening locally.
  local extra
  for extra in "-nolisten unix" ""; do
    rm -f "$work/display"
    # shellcheck disable=SC2086 # $extra is split on purpose
    Xvfb -displayfd 3 -screen 0 "${2:-1280x1024}x24" -dpi "${1:-96}" -nolisten tcp -noreset $extra \
      3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      sleep 0.05
    done
    [ -s "$work/display" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  [ -s "$work/display" ] || { echo "FAIL - Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
stop_xvfb() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  wm_pid=""
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  return 0
}
# Fullscreen is the window manager's business: a small one that gives the
# game the focus.
start_wm() {
  evilwm >"$work/wm.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
}

wait_window() { # wait_window PID [SECONDS] [TITLE-REGEX]
  local tries=$((${2:-30} * 10))
  win=""
  for _ in $(seq "$tries"); do
    win=$(xdotool search --onlyvisible --name "${3:-^Mirelvon for Windows\$}" 2>/dev/null | head -n1)
    [ -n "$win" ] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# xdotool's key presses and releases each key in turn. (Without a window
# manager it warns on every key that nothing has the focus: not shown.)
key() { xdotool key --window "$win" --delay "$key_delay" "$@" 2>/dev/null; }
# A key that closes the window: its release finds no window any more, so it
# is released again without one. Otherwise the server (which keeps its state
# between clients) would hold the key down, and its auto-repeat would press
# it in the next game's window.
last_key() {
  xdotool key --window "$win" --delay "$key_delay" "$@" 2>/dev/null
  xdotool keyup "$@" 2>/dev/null
  return 0
}
wait_pid() { # wait_pid PID [SECONDS]: sets status to its exit status, or "timeout"
  for _ in $(seq $((${2:-10} * 20))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$1" 2>/dev/null; then
    status=timeout
    return 0
  fi
  wait "$1"
  status=$?
  return 0
}

# --- the game ------------------------------------------------------------------
use_linux_game() { # use_linux_game BIN
  bin=$(realpath "$1")
  harness_system=linux
  window_wait=20 # a loaded machine can be slow to start an X client
}

use_wine_game() { # use_wine_game EXE PREFIX
  need_tools wine
  exe=$(realpath "$1")
  prefix=$(realpath -m "$2")
  harness_system=wine
  key_delay=30
  window_wait=120 # Wine starts its own helpers first, emulated ones slowly
  # The program's processor, from its PE header: the 64-bit loader for
  # x86-64, the 32-bit one (plain `wine`, when wine32 is installed) for x86.
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
  loader=wine
  wine_bits=32
  if [ "$machine" = 8664 ]; then
    wine_bits=64
    [ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64
  fi
  server=wineserver
  command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver64
  # The 32-bit half of Wine is an i386 program: a kernel without 32-bit
  # support runs it only through an emulator registered with binfmt_misc.
  # Without either, the 32-bit build cannot be tried here at all.
  if ! "$loader" --version >/dev/null 2>&1; then
    echo "skip - $loader cannot run on this machine ($("$loader" --version 2>&1 | tail -n1))"
    exit 77
  fi
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# The prefix is made once and kept. Making it runs without a display, and
# its session is over before anything else starts: a later program must
# join a session on the harness's Xvfb, or its window never shows. Wine has
# no "ＭＳ ゴシック": IPAGothic stands in for it, the way a Wine user would
# set it up (a fontconfig alias is not enough, Wine reads its own registry).
wine_prefix() {
  [ -n "$xvfb_pid" ] || { echo "FAIL - wine_prefix needs the harness's Xvfb running"; exit 1; }
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      echo "note - making the Wine prefix $prefix (once)"
      DISPLAY= "$loader" wineboot -i </dev/null >/dev/null 2>&1
      DISPLAY= "$server" -w
    fi
  ) 9>"$prefix.lock"
  # A session of this prefix left from elsewhere may know another display.
  "$server" -k 2>/dev/null
  "$server" -w 2>/dev/null
  "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
    /d IPAGothic /f </dev/null >/dev/null 2>&1 || fail "the font replacement could not be registered"
  wine_dpi 96
}
wine_dpi() { # wine_dpi DPI
  "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    </dev/null >/dev/null 2>&1 || fail "the DPI could not be set to $1"
}

# Each start gets a fresh folder with its own copy of the program (so the
# settings file is written there) and, on Linux, a home of its own, so no
# settings file of the user's is read or written.
launch_game() { # launch_game NAME [settings-file-contents]
  local dir="$work/$1" f
  mkdir -p "$dir/home"
  [ $# -ge 2 ] && printf '%s' "$2" >"$dir/Mirelvon.ini"
  for f in "${game_files[@]}"; do cp "$f" "$dir/"; done
  game_dir=$dir
  if [ "$harness_system" = wine ]; then
    cp "$exe" "$dir/mirelvon.exe"
    # The process started is the program's own: Wine's loader becomes it.
    (cd "$dir" && exec env "${game_env[@]}" "$loader" "$dir/mirelvon.exe" "${game_args[@]}" \
      >"$dir/stdout" 2>"${GAME_STDERR:-$dir/stderr}") &
  else
    cp "$bin" "$dir/mirelvon"
    env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "${game_env[@]}" "$dir/mirelvon" "${game_args[@]}" \
      >"$dir/stdout" 2>"${GAME_STDERR:-$dir/stderr}" &
  fi
  game_pid=$!
  if wait_window "$game_pid" "$window_wait"; then
    return 0
  fi
  if kill -0 "$game_pid" 2>/dev/null; then
    echo "    $1: the game runs but its window did not show"
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  else
    wait "$game_pid"
    echo "    $1: the game ended with status $? before its window showed"
  fi
  game_pid=""
  sed 's/^/    /' "$dir/stderr"
  return 1
}
# A start whose window never shows fails, and the rest cannot run.
start_game() { # start_game NAME [settings-file-contents]
  if ! launch_game "$@"; then
    fail "$1: the game window did not appear"
    exit 1
  fi
  # let the first frame reach the X server
  if [ "$harness_system" = wine ]; then sleep 0.5; else sleep 0.3; fi
}
wait_exit() { # wait_exit [SECONDS]
  wait_pid "$game_pid" "${1:-5}"
  [ "$status" = timeout ] || game_pid=""
  return 0
}
# The Windows program keeps its file beside itself; the Linux one beside
# itself when it finds one there, else in the player's folder.
settings_file() {
  if [ "$harness_system" = linux ] && [ ! -s "$game_dir/Mirelvon.ini" ]; then
    echo "$game_dir/home/.config/mirelvon/Mirelvon.ini"
  else
    echo "$game_dir/Mirelvon.ini"
  fi
}

# --- screenshots and pixels ----------------------------------------------------
shot() { xwd -id "$win" -silent | convert xwd:- "$work/$1.png"; }
timed_shot() {
  local t0
  t0=$(now_ms)
  xwd -id "$win" -silent >"$work/$1.xwd"
  shot_ms=$(((t0 + $(now_ms)) / 2))
  convert "xwd:$work/$1.xwd" "$work/$1.png"
  rm -f "$work/$1.xwd"
}
size_of() {
  local f=$1
  [ -f "$f" ] || f="$work/$1.png"
  identify -format '%wx%h' "$f"
}
count() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" '{ for (i = 2; i <= NF; i++) if ($i == c) { sub(":", "", $1); n += $1 } }
                    END { print n + 0 }'
}
ink() {
  local x y only=()
  x=$(echo "$2" | cut -d+ -f2)
  y=$(echo "$2" | cut -d+ -f3)
  [ $# -ge 3 ] && only=(-fill white +opaque "#$3")
  convert "$work/$1.png" -crop "$2" +repage "${only[@]}" -trim -format '%X %Y %w %h' info: |
    awk -v x="$x" -v y="$y" '{ print x + $1, y + $2, x + $1 + $3, y + $2 + $4 }'
}
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = "0" ]; }
same_crops() { # same_crops A B GEOMETRY...: the two screens agree in every box
  local a=$1 b=$2 g
  shift 2
  for g in "$@"; do
    convert "$work/$a.png" -crop "$g" +repage "$work/crop_a.png"
    convert "$work/$b.png" -crop "$g" +repage "$work/crop_b.png"
    [ "$(compare -metric AE "$work/crop_a.png" "$work/crop_b.png" null: 2>&1)" = "0" ] || return 1
  done
}
blocks() {
  local w h
  w=$(echo "$2" | cut -dx -f1)
  h=$(echo "$2" | cut -dx -f2 | cut -d+ -f1)
  convert "$work/$1.png" -crop "$2" +repage "$work/$4_big.png"
  convert "$work/$4_big.png" -sample "$((w / $3))x$((h / $3))!" "$work/$4.png"
  convert "$work/$4.png" -sample "${w}x${h}!" "$work/$4_back.png"
  same "$4_big" "$4_back"
}
wait_blue_text() {
  local n
  poll_longest=0
  for _ in $(seq 100); do
    poll_began=$(now_ms)
    shot poll
    n=$(count poll 540x280+0+41 0000FF)
    poll_ended=$(now_ms)
    [ $((poll_ended - poll_began)) -gt "$poll_longest" ] && poll_longest=$((poll_ended - poll_began))
    case "$1" in
      shown) [ "$n" -gt 0 ] && return 0 ;;
      gone) [ "$n" -eq 0 ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
