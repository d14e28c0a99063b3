#!/usr/bin/env bash
# Real-window tests of the window on the screen and of game controllers: the
# game runs under a private Xvfb of 1920 x 1080 with a small window manager
# (fullscreen is the window manager's business), keys go in through xdotool,
# a virtual controller through the game's test hook (MIRELVON_TEST_PAD), and
# screenshots are checked pixel by pixel. Leaves nothing running behind it.
#
# Usage: screen.sh path/to/mirelvon
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

bin=${1:?usage: screen.sh path/to/mirelvon}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd convert compare evilwm; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-screen.XXXXXX")
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
xvfb_pid=""
wm_pid=""
game_pid=""
failures=0

cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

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

# --- the display, with a window manager ----------------------------------------
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
evilwm >"$work/wm.log" 2>&1 &
wm_pid=$!
sleep 0.5

# --- the game ------------------------------------------------------------------
# Each start gets a fresh folder with its own copy of the program and a home of
# its own; the controller commands go into $game_dir/pad.
start_game() { # start_game NAME [settings-file-contents]
  local dir="$work/$1"
  mkdir -p "$dir/home"
  cp "$bin" "$dir/mirelvon"
  [ $# -ge 2 ] && printf '%s' "$2" >"$dir/Mirelvon.ini"
  : >"$dir/pad"
  game_dir=$dir
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" MIRELVON_TEST_PAD="$dir/pad" \
    "$dir/mirelvon" >"$dir/stdout" 2>"$dir/stderr" &
  game_pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    fail "$1: the game window did not appear"
    sed 's/^/    /' "$dir/stderr"
    exit 1
  fi
  sleep 0.3
}
wait_exit() {
  for _ in $(seq $((${1:-5} * 20))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    status=timeout
    return
  fi
  wait "$game_pid"
  status=$?
  game_pid=""
}
key() { xdotool key --window "$win" --delay 20 "$@"; }
# A key that closes the window. The window manager gives the game the focus,
# so keys go in as if typed; a release that finds no window any more is sent
# again to the screen, or the key would stay down and repeat into the next game.
last_key() {
  xdotool key --window "$win" --delay 20 "$@" 2>/dev/null
  xdotool keyup "$@" 2>/dev/null
}
pad() { printf '%s\n' "$@" >>"$game_dir/pad"; } # one command a line, one line a poll
shot() { xwd -id "$win" -silent | convert xwd:- "$work/$1.png"; }
size_of() { identify -format '%wx%h' "$work/$1.png"; }
# Waits until the window shows at the given size, then takes the shot.
shot_at_size() { # shot_at_size NAME WxH
  for _ in $(seq 50); do
    shot "$1"
    [ "$(size_of "$1")" = "$2" ] && sleep 0.2 && shot "$1" && return 0
    sleep 0.1
  done
  return 1
}
count() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" '{ for (i = 2; i <= NF; i++) if ($i == c) { sub(":", "", $1); n += $1 } }
                    END { print n + 0 }'
}
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = "0" ]; }
eq() { [ "$1" -eq "$2" ]; }
ge() { [ "$1" -ge "$2" ]; }
# blocks SHOT WxH+X+Y FACTOR NAME: crops the picture out of a shot and checks
# that every pixel of the game is a solid FACTOR x FACTOR block; leaves the
# picture at its own size as NAME.
blocks() {
  local w h
  w=$(echo "$2" | cut -dx -f1)
  h=$(echo "$2" | cut -dx -f2 | cut -d+ -f1)
  convert "$work/$1.png" -crop "$2" +repage "$work/$4_big.png"
  convert "$work/$4_big.png" -sample "$((w / $3))x$((h / $3))!" "$work/$4.png"
  convert "$work/$4.png" -sample "${w}x${h}!" "$work/$4_back.png"
  same "$4_big" "$4_back"
}
wait_blue_text() { # wait_blue_text shown|gone: in the playfield of a window at scale 1
  local n
  for _ in $(seq 60); do
    shot poll
    n=$(count poll 540x280+0+41 0000FF)
    case "$1" in
      shown) [ "$n" -gt 0 ] && return 0 ;;
      gone) [ "$n" -eq 0 ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
settings_file() { echo "$game_dir/Mirelvon.ini"; }

# === 1. a file as a player leaves it who never touched the window ============
start_game plain
shot title
check "window: 540 x 321 at 96 DPI" [ "$(size_of title)" = 540x321 ]
last_key Escape
wait_exit 10
cp "$(settings_file)" "$work/default.ini"
check "window: a default settings file has no [Window] section" \
  eval '! grep -q "Window" "$work/default.ini"'

# === 2. fullscreen and back ===================================================
start_game full
key F11
if shot_at_size full1 1920x1080; then
  ok "F11: fullscreen fills the 1920 x 1080 screen"
  check "fullscreen: the picture at scale 3, every game pixel a solid 3 x 3 block" \
    blocks full1 1620x963+150+58 3 full1_small
  check "fullscreen: the picture is the window's picture, centred" same full1_small title
  check "fullscreen: a black border all round" \
    eval 'eq "$(count full1 1920x58+0+0 000000)" $((1920 * 58)) &&
          eq "$(count full1 1920x59+0+1021 000000)" $((1920 * 59)) &&
          eq "$(count full1 150x963+0+58 000000)" $((150 * 963)) &&
          eq "$(count full1 150x963+1770+58 000000)" $((150 * 963))'
else
  fail "F11: the window did not go fullscreen ($(size_of full1))"
fi
key F11
check "F11 again: back to a 540 x 321 window" shot_at_size back1 540x321
check "F11 again: the same title as before" same back1 title
# Alt+Return switches too and never reaches the game: passed on, it would
# start a run from the title.
key alt+Return
if shot_at_size full2 1920x1080; then
  ok "Alt+Return: fullscreen"
  check "Alt+Return: no run started" same full2 full1
else
  fail "Alt+Return: the window did not go fullscreen"
fi
key alt+Return
check "Alt+Return again: back to the window" shot_at_size back2 540x321
check "Alt+Return again: still the title" same back2 title
last_key Escape
wait_exit 10
check "fullscreen and back: the settings file stays byte for byte the default" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 3. fullscreen is remembered ==============================================
start_game remembered
key F11
shot_at_size rem1 1920x1080 >/dev/null
last_key Escape
wait_exit 10
# the default file with these lines added at its end
default_plus() { cat "$work/default.ini" && printf "$1"; }
check "Esc in fullscreen: [Window] Fullscreen=1 is written after the rest" \
  cmp -s "$(settings_file)" <(default_plus '\r\n[Window]\r\nFullscreen=1\r\n')
saved=$(cat "$(settings_file)")
start_game remembered2 "$saved"
check "a new start goes fullscreen at once" shot_at_size rem2 1920x1080
key F11
shot_at_size rem3 540x321 >/dev/null
last_key Escape
wait_exit 10
check "back to the window: the section is gone, the file the default again" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 4. the scale keys ========================================================
start_game scale
key plus
check "+: the window twice as large" shot_at_size scale2 1080x642
check "+: every game pixel a 2 x 2 block, the same picture" \
  eval 'blocks scale2 1080x642+0+0 2 scale2_small && same scale2_small title'
key plus
check "+ again: three times, 1620 x 963" shot_at_size scale3 1620x963
key plus
sleep 0.5
check "+ once more: 3 is the largest factor that fits 1920 x 1080" \
  eval 'shot scale3b && [ "$(size_of scale3b)" = 1620x963 ]'
key minus minus minus
check "- three times: back to 540 x 321, never smaller" shot_at_size scale1 540x321
key KP_Add
check "keypad +: twice as large" shot_at_size scale2b 1080x642
check "the scale keys never reach the game: still the title" \
  eval 'convert "$work/scale2b.png" -sample 540x321! "$work/scale2b_small.png" && same scale2b_small title'
last_key Escape
wait_exit 10
check "the chosen factor is written as Scale=2" \
  cmp -s "$(settings_file)" <(default_plus '\r\n[Window]\r\nScale=2\r\n')
saved=$(cat "$(settings_file)")
start_game scale_again "$saved"
check "a new start opens at the chosen factor" eval 'shot s && [ "$(size_of s)" = 1080x642 ]'
key minus
shot_at_size s1 540x321 >/dev/null
last_key Escape
wait_exit 10
check "back to the automatic factor: the file is the default again" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 5. a controller drives a stage ===========================================
start_game pad
pad attach "press a" "release a"
sleep 0.5
check "controller A on the title: a stage starts (red walls shown)" \
  eval 'shot ready1 && ge "$(count ready1 540x280+0+41 FF0000)" 1000'
if wait_blue_text gone; then
  before=$(count poll 540x280+0+41 000000)
  # Held up: one press, then repeats, so the dot rises ever faster into the top wall.
  pad "press dpup"
  if wait_blue_text shown; then
    pad "release dpup"
    shot failed
    check "D-pad up held: the dot flew into the top band and the failure shows" \
      eval 'ge "$(count failed 536x2+2+41 000000)" 1 && ge "$(count failed 540x280+0+41 000000)" $((before + 20))'
  else
    pad "release dpup"
    fail "D-pad up held: no message after steering into the top wall"
  fi
else
  fail "controller: the start messages never cleared"
fi
pad "press start" "release start"
sleep 0.5
shot ready2
check "Start after a failure: a retry on the same layout" same ready1 ready2
if wait_blue_text gone; then
  pad "axis lefty -32000"
  if wait_blue_text shown; then
    ok "left stick up: into the top wall again"
  else
    fail "left stick up: no message after steering into the top wall"
  fi
  pad "axis lefty 0"
fi
pad "press b" "release b"
sleep 0.5
shot gaveup
check "B after a failure: given up, back on the title with the ranking panel" \
  eval 'ge "$(count gaveup 1x279+340+41 FFFFFF)" 278 && eq "$(count gaveup 540x321+0+0 FF0000)" 0'
# Unplugged and plugged in again while the game runs.
pad detach
sleep 0.5
pad attach "press back" "release back"
wait_exit 10
check "plugged in again: Back on the title closes the game (status $status)" [ "$status" = 0 ]
grep -q "ERROR: \|runtime error" "$game_dir/stderr" && fail "sanitizer report: $(head -c 2000 "$game_dir/stderr")"

if [ "$failures" -ne 0 ]; then
  echo "$failures screen test(s) failed"
  exit 1
fi
echo "all screen tests passed"
