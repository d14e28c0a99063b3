#!/usr/bin/env bash
# Real-window tests of the Windows build: mirelvon.exe runs under Wine on a
# private Xvfb, keys go in through xdotool, and screenshots of the window are
# checked pixel by pixel. Each start works in a fresh folder with its own copy
# of the program (the settings file is written beside it); one of them is
# named in Japanese. Wine keeps its state in a private prefix of the tests.
#
# Usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]
#   quick: only the play scenario and the settings written by Esc (for the
#   32-bit build, whose Wine half may run emulated and slowly).
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

exe=${1:?usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]}
prefix=${2:?usage: wine.sh path/to/mirelvon.exe PREFIX-FOLDER [quick]}
quick=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool wine xwd convert compare identify python3
use_wine_game "$exe" "$prefix"

# Every line of the file ends in CR LF, as Windows' INI files do.
crlf_file() { [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ]; }
# ini_value FILE SECTION KEY
ini_value() {
  tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '$0 == s { on = 1; next } /^\[/ { on = 0 }
    on && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}

start_xvfb 96
wine_prefix

# === 1. to 5. the title, a stage, the trail, a wall hit and a retry ===========
# Wine is slow to start and to show its first frames: the first tick may
# show seconds late, and a busy machine slows the ticks more than natively.
late_ms=4400 tick_ms_max=200
. "$here/play.sh"
play_stage

# === 6. the close box in the middle of a stage saves ==========================
python3 "$here/close-window.py" "$win"
wait_exit 20
check "close box mid-stage: the program ends normally (status $status)" [ "$status" = 0 ]
if [ -z "$quick" ]; then
  check "close box mid-stage: Mirelvon.ini written beside the exe, CR LF, no unfinished run" \
    eval 'crlf_file "$game_dir/Mirelvon.ini" && [ "$(ini_value "$game_dir/Mirelvon.ini" Score0 Score)" = 0 ]'
fi

# === 7. name entry in a folder named in Japanese, Esc on the title saves ======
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
  # === 7b. a run that ranks, kept as a replay, proven and watched =============
  play_kept_run
fi

if [ -z "$quick" ]; then
  # === 8. a dense screen: the window grows by a whole factor ==================
  wine_dpi 192
  play_dense_title 0%
  wine_dpi 96
fi

if [ -z "$quick" ]; then
  # === 9. the session ends (log off, shut down): the settings are saved =======
  start_game logoff
  "$loader" wineboot --end-session </dev/null >/dev/null 2>&1
  wait_exit 30
  check "log off: the program ends (status $status) with Mirelvon.ini written beside it" \
    eval '[ "$status" != timeout ] && crlf_file "$game_dir/Mirelvon.ini"'
fi

if [ -z "$quick" ]; then
  # === 10. without "ＭＳ ゴシック" the game finds a stand-in by its name =====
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

if [ -z "$quick" ]; then
  # === 11. a file in %APPDATA% does not take a copy's file from beside it ====
  # A copy that could not write beside itself once left a file in the user's
  # folder; a copy in a writable folder keeps its own file all the same.
  user=""
  for u in "$prefix"/drive_c/users/*; do
    [ "${u##*/}" = Public ] || user=${u##*/}
  done
  appdata="$prefix/drive_c/users/$user/AppData/Roaming/Mirelvon"
  mkdir -p "$appdata"
  printf '[Basic]\r\nLastStage=7\r\nLastName=OLD\r\n' >"$appdata/Mirelvon.ini"
  cp "$appdata/Mirelvon.ini" "$work/appdata-before.ini"
  start_game beside
  last_key Escape
  wait_exit 20
  check "%APPDATA% holds a file: the copy writes its own Mirelvon.ini beside itself" \
    eval 'crlf_file "$game_dir/Mirelvon.ini" && [ "$(ini_value "$game_dir/Mirelvon.ini" Basic LastStage)" = 30 ]'
  check "%APPDATA% holds a file: that file is left untouched" \
    cmp -s "$appdata/Mirelvon.ini" "$work/appdata-before.ini"
  rm -rf "$appdata"
fi

if [ -z "$quick" ]; then
  # === 12. a replay opened from Explorer that cannot be read says why in a box
  # A folder under a replay's name: the program has no console to print to.
  mkdir -p "$work/badreplay/D.MRV"
  game_args=(D.MRV)
  if launch_game badreplay; then
    shot badreplay
    check "a folder opened as a replay: a message box shows, not the game" \
      [ "$(size_of badreplay)" != 540x321 ]
    last_key Return
    wait_exit 20
    check "a folder opened as a replay: OK ends the program (status $status)" [ "$status" = 2 ]
  else
    fail "a folder opened as a replay: no message box showed"
  fi
  game_args=()
fi

finish "Wine window tests"
