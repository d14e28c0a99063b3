#!/usr/bin/env bash
# The Windows program's window on the screen under Wine, as tests/window/
# screen.sh checks the Linux one: a 1920 x 1080 Xvfb, fullscreen (F11,
# Alt+Return) as a borderless window over the monitor with the picture at the
# largest whole factor centred on black, + and - stepping the window by whole
# factors, [Window] written only while it differs from the defaults, the keys
# a Windows player may press by chance (a lone Alt, F10, Alt+letters), and a
# virtual controller through the test hook (MIRELVON_TEST_PAD). Each start
# works in a fresh folder with its own copy of the program.
#
# Usage: wine-screen.sh path/to/mirelvon.exe PREFIX-FOLDER
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x
# shellcheck source=tests/window/harness.sh
. "$(dirname "$0")/harness.sh"
need_tools Xvfb xdotool xwd convert compare wine python3
use_wine_game "${1:?usage: wine-screen.sh path/to/mirelvon.exe PREFIX-FOLDER}" \
  "${2:?usage: wine-screen.sh path/to/mirelvon.exe PREFIX-FOLDER}"
start_xvfb 96 1920x1080
wine_prefix

# Each start has its controller command file, $game_dir/pad, named to the
# game by its Windows name (Z: is the Unix root).
start_pad_game() { # start_pad_game NAME [settings-file-contents]
  mkdir -p "$work/$1"
  : >"$work/$1/pad"
  game_env=("MIRELVON_TEST_PAD=Z:${work//\//\\}\\$1\\pad")
  start_game "$@"
}
pad() { printf '%s\n' "$@" >>"$game_dir/pad"; } # one command a line, one line a reading
shot_at_size() { # shot_at_size NAME WxH: waits until the window shows at that size
  for _ in $(seq 50); do
    shot "$1"
    [ "$(size_of "$1")" = "$2" ] && sleep 0.3 && shot "$1" && return 0
    sleep 0.1
  done
  return 1
}
default_plus() { cat "$work/default.ini" && printf "$1"; }

# === 1. a file as a player leaves it who never touched the window ============
start_pad_game plain
shot title
check "window: 540 x 321 at 96 DPI" [ "$(size_of title)" = 540x321 ]
last_key Escape
wait_exit 20
cp "$(settings_file)" "$work/default.ini"
check "window: a default settings file has no [Window] section" \
  eval '[ -s "$work/default.ini" ] && ! grep -q "Window" "$work/default.ini"'

# === 2. fullscreen and back ===================================================
start_pad_game full
key F11
if shot_at_size full1 1920x1080; then
  ok "F11: a borderless window over the whole 1920 x 1080 monitor"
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
# What a Windows player presses by chance: Alt alone, F10, Alt with a letter.
# None of them may take the keys from the game (menu mode) or reach it.
key alt F10 alt+x alt+Down
key Down Return
sleep 0.5
shot after_alt
check "a lone Alt, F10, Alt+X, Alt+Down: the keys still reach the game (Down, Return: a Cross stage)" \
  eval 'ge "$(count after_alt 540x280+0+41 FF0000)" 1000 && ! same after_alt title'
check "Alt+F4 closes the game" eval 'last_key alt+F4; wait_exit 20; [ "$status" = 0 ]'
check "fullscreen and back: the settings file stays byte for byte the default" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 3. fullscreen is remembered ==============================================
start_pad_game remembered
key F11
shot_at_size rem1 1920x1080 >/dev/null
last_key Escape
wait_exit 20
check "Esc in fullscreen: [Window] Fullscreen=1 is written after the rest" \
  cmp -s "$(settings_file)" <(default_plus '\r\n[Window]\r\nFullscreen=1\r\n')
saved=$(cat "$(settings_file)")
start_pad_game remembered2 "$saved"
check "a new start goes fullscreen at once" shot_at_size rem2 1920x1080
key F11
shot_at_size rem3 540x321 >/dev/null
last_key Escape
wait_exit 20
check "back to the window: the section is gone, the file the default again" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 4. the scale keys ========================================================
start_pad_game scale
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
wait_exit 20
check "the chosen factor is written as Scale=2" \
  cmp -s "$(settings_file)" <(default_plus '\r\n[Window]\r\nScale=2\r\n')
saved=$(cat "$(settings_file)")
start_pad_game scale_again "$saved"
check "a new start opens at the chosen factor" eval 'shot s && [ "$(size_of s)" = 1080x642 ]'
key KP_Subtract
shot_at_size s1 540x321 >/dev/null
last_key Escape
wait_exit 20
check "back to the automatic factor: the file is the default again" \
  cmp -s "$(settings_file)" "$work/default.ini"

# === 5. a controller drives a stage ===========================================
start_pad_game pad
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
    # The layout, and so the start row, is random: the trail covers at least
    # every row between the start dot and the band.
    read -r _ start_row _ _ <<<"$(ink ready1 540x280+0+41 000000)"
    check "D-pad up held: the dot flew from row $start_row into the top band and the failure shows" \
      eval 'ge "$(count failed 536x2+2+41 000000)" 1 &&
            ge "$(count failed 540x280+0+41 000000)" $((before + start_row - 43))'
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
pad detach
sleep 0.5
pad attach "press back" "release back"
wait_exit 20
check "plugged in again: Back on the title closes the game (status $status)" [ "$status" = 0 ]

finish "Wine screen tests"
