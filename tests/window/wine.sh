#!/usr/bin/env bash
# Real-window tests of the Windows build: mirelvon.exe runs under Wine on a
# private Xvfb, keys go in through xdotool, and screenshots of the window are
# checked pixel by pixel. Each start works in a fresh folder with its own copy
# of the program (the settings file is written beside it); one of them is
# named in Japanese. Wine keeps its state in a private prefix of the tests.
#
# Usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]
#   quick: only the title, a stage and the settings written by Esc (for the
#   32-bit build, whose Wine half may run emulated and slowly).
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

exe=${1:?usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]}
prefix=${2:?usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]}
quick=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd convert compare python3 wine; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test --cross installs it)"; exit 1; }
done

# The program's processor, from its PE header: the 64-bit loader for x86-64,
# the 32-bit one (plain `wine`, when wine32 is installed) for x86.
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
loader=wine
if [ "$machine" = 8664 ] && [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
server=wineserver
command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver64
# The 32-bit half of Wine is an i386 program: a kernel without 32-bit support
# runs it only through an emulator registered with binfmt_misc. Without
# either, the 32-bit build cannot be tried here at all; that is said, and the
# test counts as skipped (status 77), not passed.
if ! "$loader" --version >/dev/null 2>&1; then
  echo "skip - $loader cannot run on this machine ($("$loader" --version 2>&1 | tail -n1))"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
xvfb_pid=""
game_pid=""
failures=0

cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  # The prefix is the tests' own: its server and helpers go with them.
  [ -n "${DISPLAY:-}" ] && "$server" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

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

# --- the display and the prefix -----------------------------------------------
start_xvfb() {
  local extra
  for extra in "-nolisten unix" ""; do
    rm -f "$work/display"
    # shellcheck disable=SC2086 # $extra is split on purpose
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset $extra \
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
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# The prefix is made once and kept beside the build. Wine has no
# "ＭＳ ゴシック": the tests stand IPAGothic in for it, the way a Wine user
# would (a fontconfig alias is not enough, Wine reads its own registry).
prepare_prefix() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      echo "note - making the Wine prefix $prefix (once)"
      DISPLAY= "$loader" wineboot -i </dev/null >/dev/null 2>&1
      "$server" -w
    fi
  ) 9>"$prefix.lock"
  "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
    /d IPAGothic /f </dev/null >/dev/null 2>&1 || fail "the font replacement could not be registered"
  set_dpi 96
}
# The desktop's DPI as Wine reports it to programs.
set_dpi() {
  "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    </dev/null >/dev/null 2>&1 || fail "the DPI could not be set to $1"
}

# --- the game ------------------------------------------------------------------
start_game() { # start_game FOLDER-NAME [settings-file-contents]
  local dir="$work/$1"
  mkdir -p "$dir"
  cp "$exe" "$dir/mirelvon.exe"
  [ $# -ge 2 ] && printf '%s' "$2" >"$dir/Mirelvon.ini"
  game_dir=$dir
  (cd "$dir" && exec "$loader" "$dir/mirelvon.exe" >"$dir/stdout" 2>"$dir/stderr") &
  game_pid=$!
  win=""
  # Up to two minutes: Wine starts its own helpers first, emulated ones slowly.
  for _ in $(seq 1200); do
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
  sleep 0.5 # let the first frame reach the X server
}
wait_exit() { # wait_exit SECONDS: sets status to the exit status, or "timeout"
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
# (xdotool warns on every key that nothing has the focus: no window manager.)
key() { xdotool key --window "$win" --delay 30 "$@" 2>/dev/null; }
last_key() { xdotool key --window "$win" --delay 30 "$@" 2>/dev/null; }
shot() { xwd -id "$win" -silent | convert xwd:- "$work/$1.png"; }
# A screenshot and the moment it was taken (shot_ms): the middle of the grab.
timed_shot() {
  local t0
  t0=$(now_ms)
  xwd -id "$win" -silent >"$work/$1.xwd"
  shot_ms=$(((t0 + $(now_ms)) / 2))
  convert "xwd:$work/$1.xwd" "$work/$1.png"
  rm -f "$work/$1.xwd"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- pixels --------------------------------------------------------------------
count() { # count SHOT WxH+X+Y RRGGBB: how many pixels of exactly that colour
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" '{ for (i = 2; i <= NF; i++) if ($i == c) { sub(":", "", $1); n += $1 } }
                    END { print n + 0 }'
}
# ink SHOT WxH+X+Y [RRGGBB]: left, top, right and bottom (exclusive, window
# coordinates) of what is drawn on the background in that box, or of the
# pixels of that colour.
ink() {
  local x y only=()
  x=$(echo "$2" | cut -d+ -f2)
  y=$(echo "$2" | cut -d+ -f3)
  [ $# -ge 3 ] && only=(-fill white +opaque "#$3")
  convert "$work/$1.png" -crop "$2" +repage "${only[@]}" -trim -format '%X %Y %w %h' info: |
    awk -v x="$x" -v y="$y" '{ print x + $1, y + $2, x + $1 + $3, y + $2 + $4 }'
}
size_of() { identify -format '%wx%h' "$work/$1.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = "0" ]; }
eq() { [ "$1" -eq "$2" ]; }
ge() { [ "$1" -ge "$2" ]; }
between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
wait_blue_text() { # wait_blue_text shown|gone: the message over the playfield
  local n
  for _ in $(seq 100); do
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
# Every line of the file ends in CR LF, as Windows' INI files do.
crlf_file() { [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ]; }
# ini_value FILE SECTION KEY
ini_value() {
  tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '$0 == s { on = 1; next } /^\[/ { on = 0 }
    on && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}

F=41 # the playfield's top row in the window, below the header

start_xvfb
prepare_prefix

# === 1. the title screen: texts and their places ==============================
start_game title
shot title
check "title: the window's client area is 540 x 321" [ "$(size_of title)" = 540x321 ]
check "title: header strip with a raised bevel (white top, grey bottom, button face)" \
  eval 'ge "$(count title 540x1+0+0 FFFFFF)" 539 && ge "$(count title 540x1+0+40 A0A0A0)" 539 &&
        ge "$(count title 538x39+1+1 F0F0F0)" 17000'
read -r sl st _ _ <<<"$(ink title 90x30+5+5)"
read -r rl _ _ _ <<<"$(ink title 140x30+220+5)"
read -r cl _ _ _ <<<"$(ink title 150x30+372+5)"
check "title: readouts Stage, Time, Score start at 8, 224 and 376 ($sl, $rl, $cl; top $st)" \
  eval 'between $sl 8 10 && between $rl 224 226 && between $cl 376 378 && between $st 8 14 &&
        ge "$(count title 500x30+5+5 000000)" 60'
check "title: the ranking panel 200 wide along the right, bevelled, black text" \
  eval 'ge "$(count title 1x279+340+41 FFFFFF)" 278 && ge "$(count title 1x279+539+41 A0A0A0)" 278 &&
        ge "$(count title 160x30+350+45 000000)" 60 && ge "$(count title 170x220+350+80 000000)" 200'
# Eight lines of 24 pixels, the first blank: the block is 192 high, its top
# (280 - 192) div 3 = 29 below the playfield's top, its ink from line 2 on
# and down into the last line.
read -r ml mt mr mb <<<"$(ink title 338x278+1+42 0000FF)"
check "title: the blue menu centred in the 340-wide panel ($ml..$mr), from line 2 ($mt..$mb)" \
  eval 'between $((ml - (340 - mr))) -2 2 && between $mt $((F + 29 + 24)) $((F + 29 + 30)) &&
        between $mb $((F + 29 + 168 + 10)) $((F + 29 + 192)) &&
        ge "$(count title 340x200+0+41 0000FF)" 800 && eq "$(count title 540x321+0+0 FF0000)" 0'
read -r c1l _ c1r _ <<<"$(ink title 160x15+170+281)"
read -r c2l _ c2r _ <<<"$(ink title 160x15+170+296)"
check "title: the credit lines right-justified in the lower right corner ($c1r / $c2r)" \
  eval '[ "$c1r" = "$c2r" ] && between $c1r 320 332 && [ $c1l -gt $c2l ]'

# === 2. a stage as the builder drew it ========================================
t0=$(now_ms)
key Return
sleep 0.3
shot ready1
red_lime() { echo $(($(count ready1 "$1" FF0000) + $(count ready1 "$1" 00FF00))); }
check "stage: the window stays 540 x 321 with the ranking panel gone" \
  eval '[ "$(size_of ready1)" = 540x321 ] && eq "$(count ready1 200x280+340+41 F0F0F0)" 0'
check "stage: red frame band two pixels wide on all four edges, lime goal on the right" \
  eval 'eq "$(count ready1 2x280+0+$F FF0000)" 560 && eq "$(red_lime 540x2+0+$F)" 1080 &&
        eq "$(red_lime 540x2+0+$((F + 278)))" 1080 && eq "$(red_lime 2x280+538+$F)" 560 &&
        ge "$(count ready1 2x280+538+$F 00FF00)" 100 && eq "$(count ready1 536x280+0+$F 00FF00)" 0'
check "stage: white floor, one black start dot in column 2, \"Ready\" in blue" \
  eval 'ge "$(count ready1 536x276+2+$((F + 2)) FFFFFF)" 120000 &&
        eq "$(count ready1 540x280+0+$F 000000)" 1 && eq "$(count ready1 1x280+2+$F 000000)" 1 &&
        ge "$(count ready1 540x280+0+$F 0000FF)" 50'

# === 3. the trail grows at the tick rate ======================================
# One pixel a tick while the dot drifts right, a tick at the first clock
# reading past Interval (50 ms) since the last one. Ticks never come faster
# than that; they come later when the machine is busy, as the next one is
# counted from the moment the late one ran, so only the speed limit is held
# tight, and the lower bound just asks that the game kept ticking.
if wait_blue_text gone; then
  timed_shot trail_a
  ta=$shot_ms
  sleep 2
  timed_shot trail_b
  tb=$shot_ms
  na=$(count trail_a 540x280+0+$F 000000)
  grown=$(($(count trail_b 540x280+0+$F 000000) - na))
  if [ "$grown" -gt 0 ]; then per_tick=$(((tb - ta) / grown)); else per_tick=999999; fi
  check "play: the trail grew by $grown pixels in $((tb - ta)) ms, a tick every $per_tick ms" \
    between "$per_tick" 45 200
  # The first tick came when "Ready" and "Go!" were over, 1.5 s after Return
  # (counted back from the trail's length), plus the key's way in.
  began=$((ta - (na - 1) * (tb - ta) / (grown > 0 ? grown : 1) - t0))
  check "play: the first tick came about 1.5 s after Return ($began ms)" between "$began" 1350 6000
else
  fail "play: the start messages never cleared"
fi

if [ -z "$quick" ]; then
  # === 4. a wall hit, and a retry on the very same picture ====================
  key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
  if wait_blue_text shown; then
    sleep 0.3
    shot failed_a
    sleep 0.5
    shot failed_b
    check "wall hit: the dot stopped in the top band, its impact pixel black" \
      ge "$(count failed_a 536x2+2+$F 000000)" 1
    check "wall hit: the failure message in blue, and nothing moves any more" \
      eval 'ge "$(count failed_a 540x280+0+$F 0000FF)" 200 && same failed_a failed_b'
  else
    fail "wall hit: no message after steering into the top wall"
  fi
  key Return
  sleep 0.3
  shot ready2
  check "retry: the same layout, start dot, readouts and \"Ready\", pixel for pixel" same ready1 ready2

  # === 5. the close box in the middle of a stage saves ========================
  python3 "$here/close-window.py" "$win"
  wait_exit 20
  check "close box mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
  check "close box mid-stage: Mirelvon.ini written beside the exe, CR LF, no unfinished run" \
    eval 'crlf_file "$game_dir/Mirelvon.ini" && [ "$(ini_value "$game_dir/Mirelvon.ini" Score0 Score)" = 0 ]'
fi

if [ -n "$quick" ]; then
  # The first game is closed here as the full run does in section 5, so that
  # the next one is the only window the keys can reach.
  python3 "$here/close-window.py" "$win"
  wait_exit 20
  check "close box mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
fi

# === 6. name entry in a folder named in Japanese, Esc on the title saves ======
# A ranking of negative scores: giving up at once with 0 points ranks first.
ranks=""
for n in 0 1 2 3 4; do
  ranks+=$'\r\n'"[Score$n]"$'\r\n'"Score=-$((n + 1))"$'\r\nName=X&Y\r\nStartStage=1\r\nLastStage=1\r\nMode=0\r\n'
done
start_game "ゲーム フォルダ" $'[Basic]\r\nLastStage=30\r\nGameTime=60\r\nLastName=AAA\r\nInterval=50\r\n'"$ranks"
key Return
wait_blue_text gone
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
wait_blue_text shown
sleep 0.3
if [ -z "$quick" ]; then
  key Escape
  sleep 0.8
  shot name
  check "name entry: the name panel with blue name and caret, no playfield" \
    eval 'ge "$(count name 330x270+5+45 0000FF)" 100 && eq "$(count name 340x280+0+$F FF0000)" 0 &&
          eq "$(count name 540x321+0+0 00FF00)" 0'
  check "name entry: the new entry red at the top of the ranking, the others black" \
    eval 'ge "$(count name 180x40+350+80 FF0000)" 30 && eq "$(count name 180x170+350+125 FF0000)" 0 &&
          ge "$(count name 180x170+350+125 000000)" 100'
  key Down Right Right Up
  sleep 0.5
  shot name2
  check "name entry: the keys change the name on screen" eval '! same name name2'
  key Return
  sleep 0.8
  shot title2
  check "name entry: Return goes back to the title, the ranking all black again" \
    eval 'eq "$(count title2 200x280+340+41 FF0000)" 0 && ge "$(count title2 340x200+0+41 0000FF)" 800'
  last_key Escape
  wait_exit 20
  ini="$game_dir/Mirelvon.ini"
  check "Esc on the title: the program ends normally (status $status)" [ "$status" = 0 ]
  check "Esc on the title: Mirelvon.ini in the Japanese-named folder, CR LF line ends" crlf_file "$ini"
  # Down turns the first A into B; Up at the third place turns A into "@".
  check "the entered name is kept as the last name and in first place (BA@, score 0)" \
    eval '[ "$(ini_value "$ini" Basic LastName)" = BA@ ] && [ "$(ini_value "$ini" Score0 Name)" = BA@ ] &&
          [ "$(ini_value "$ini" Score0 Score)" = 0 ] && [ "$(ini_value "$ini" Score1 Score)" = -1 ]'
else
  key Escape
  sleep 1
  key Return
  sleep 0.5
  last_key Escape
  wait_exit 60
  check "Esc on the title: the program ends normally (status $status)" [ "$status" = 0 ]
  # The file the test laid there has no [Head]: one that has it was saved.
  check "Esc on the title: Mirelvon.ini saved in the Japanese-named folder, CR LF line ends" \
    eval 'crlf_file "$game_dir/Mirelvon.ini" &&
          [ "$(ini_value "$game_dir/Mirelvon.ini" Head Name)" = "Mirelvon File" ]'
fi

if [ -z "$quick" ]; then
  # === 7. a dense screen: the window grows by a whole factor ==================
  set_dpi 192
  start_game hidpi
  shot hidpi
  check "192 DPI: the window is 1080 x 642" [ "$(size_of hidpi)" = 1080x642 ]
  convert "$work/hidpi.png" -sample 540x321 "$work/hidpi_small.png"
  convert "$work/hidpi_small.png" -sample 1080x642 "$work/hidpi_blocks.png"
  check "192 DPI: nearest-neighbour scaling, every pixel a 2 x 2 block" same hidpi hidpi_blocks
  check "192 DPI: the same title as at 96 DPI, pixel for pixel" same hidpi_small title
  last_key Escape
  wait_exit 20
  set_dpi 96
fi

if [ -z "$quick" ]; then
  # === 8. the session ends (log off, shut down): the settings are saved =======
  start_game logoff
  "$loader" wineboot --end-session </dev/null >/dev/null 2>&1
  wait_exit 30
  check "log off: the program ends (status $status) with Mirelvon.ini written beside it" \
    eval '[ "$status" != timeout ] && crlf_file "$game_dir/Mirelvon.ini"'
fi

if [ -z "$quick" ]; then
  # === 9. without "ＭＳ ゴシック" the game finds a stand-in by its name =====
  # GDI would quietly answer the missing face with a font that has neither
  # Latin letters nor arrows; the game sees the face it really got and asks
  # for the next name on its list, which here is IPAGothic itself.
  "$loader" reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /f \
    </dev/null >/dev/null 2>&1
  start_game nofont
  shot nofont
  last_key Escape
  wait_exit 20
  check "no \"ＭＳ ゴシック\": the title drawn in the stand-in, pixel for pixel as before" same nofont title
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures Wine window test(s) failed"
  exit 1
fi
echo "all Wine window tests passed"
