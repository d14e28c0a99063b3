#!/usr/bin/env bash
# Real-window tests of what a player's first minute asks for beyond the
# game's own keys: P stops a stage (the Time readout stands, the playfield is
# covered) and P resumes it; the controller's X does the same; with
# PauseOnFocusLoss=1 another window taking the focus pauses, and without it
# the stage runs on; F1 shows the key card over the title and F1 or Esc gives
# the title back pixel for pixel; F2 on the title chooses the WASD preset,
# tells it for two seconds in the bottom left corner and then leaves the
# title as it was, and D (by its place) then picks the next start stage;
# with Palette=1 walls and goal stay far
# apart under a simulation of protanopia and deuteranopia, and the wall
# pixels lie exactly where Palette=0 puts them for the same --seed.
#
# Usage: pause.sh path/to/mirelvon
#        pause.sh --wine path/to/mirelvon.exe PREFIX
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool xwd convert compare identify xmessage python3 evilwm
if [ "${1:-}" = --wine ]; then
  use_wine_game "${2:?usage: pause.sh --wine path/to/mirelvon.exe PREFIX}" \
    "${3:?usage: pause.sh --wine path/to/mirelvon.exe PREFIX}"
  slow=3
else
  use_linux_game "${1:?usage: pause.sh path/to/mirelvon}"
  slow=1
fi

start_xvfb 96
[ "$harness_system" = wine ] && wine_prefix
start_wm

F=41 # the playfield's top row
field=540x280+0+$F

start_stage() { # start_stage NAME [SETTINGS]: a stage past its start messages
  start_game "$@"
  key Return
  wait_blue_text gone || fail "$1: the start messages never cleared"
}
time_of() { # the Time readout's pixels, as a picture to compare
  convert "$work/$1.png" -crop 110x30+220+5 +repage "$work/$1_time.png"
}
stop_game() {
  kill "$game_pid" 2>/dev/null
  wait_exit 20
}
# The layout under the cover: any floor, wall or goal pixel.
layout_shows() {
  [ $(($(count "$1" "$field" FFFFFF) + $(count "$1" "$field" FF0000) +
    $(count "$1" "$field" 00FF00))) -gt 0 ]
}

# === 1. P stops a stage and covers it; P resumes ===============================
start_stage pause
game_args=()
key Right # the dot drifts faster: the trail shows the time going on
key p
sleep 0.3
shot paused_a
sleep $((1 * slow))
shot paused_b
key Up Up Return Escape # nothing while paused
sleep 0.3
shot paused_c
check "P: the playfield is covered with the pause message in blue" \
  eval '! layout_shows paused_a && ge "$(count paused_a $field 0000FF)" 100'
time_of paused_a
time_of paused_b
check "P: the Time readout stands while paused" same paused_a_time paused_b_time
check "P: arrows, Return and Esc do nothing while paused" same paused_a paused_c
key p
sleep 0.5
shot resumed_a
sleep 0.5
shot resumed_b
time_of resumed_b
check "P again: the stage shows and runs on (the Time readout moves)" \
  eval 'layout_shows resumed_a && ge "$(count resumed_a 2x280+0+$F FF0000)" 560 &&
        ! same paused_a_time resumed_b_time && ! same resumed_a resumed_b'
stop_game

# === 2. the controller's X pauses too ==========================================
mkdir -p "$work/pad"
: >"$work/pad/pad"
pad_file="$work/pad/pad"
[ "$harness_system" = wine ] && pad_file="Z:${pad_file//\//\\}"
game_env=("MIRELVON_TEST_PAD=$pad_file")
start_game pad
printf '%s\n' attach >>"$game_dir/pad"
sleep 0.5
key Return
wait_blue_text gone
printf '%s\n' "press x" >>"$game_dir/pad"
sleep 0.3
printf '%s\n' "release x" >>"$game_dir/pad"
sleep 0.5
shot pad_paused
check "controller: X pauses the stage" \
  eval '! layout_shows pad_paused && ge "$(count pad_paused $field 0000FF)" 100'
stop_game
game_env=()

# === 3. another window takes the focus =========================================
focus_elsewhere() {
  xmessage -geometry 200x50+1000+900 "another window" &
  other_pid=$!
  local other=""
  for _ in $(seq 50); do
    other=$(xdotool search --onlyvisible --classname xmessage 2>/dev/null | head -1)
    [ -n "$other" ] && break
    sleep 0.1
  done
  [ -n "$other" ] || fail "focus: the other window did not show"
  xdotool windowactivate "$other" 2>/dev/null || xdotool windowfocus "$other"
  sleep $((1 * slow))
}
for setting in 0 1; do
  start_stage "focus$setting" "[Window]"$'\r\n'"PauseOnFocusLoss=$setting"$'\r\n'
  focus_elsewhere
  shot "focus${setting}_a"
  sleep 0.5
  shot "focus${setting}_b"
  kill "$other_pid" 2>/dev/null
  wait "$other_pid" 2>/dev/null
  if [ $setting = 1 ]; then
    check "PauseOnFocusLoss=1: focusing another window pauses the stage" \
      eval '! layout_shows focus1_a && same focus1_a focus1_b'
    xdotool windowactivate "$win" 2>/dev/null || xdotool windowfocus "$win"
    sleep 0.5
    shot focus1_back
    check "PauseOnFocusLoss=1: the focus back resumes nothing; the player's key does" \
      eval '! layout_shows focus1_back'
  else
    check "PauseOnFocusLoss=0: the stage runs on behind another window" \
      eval 'layout_shows focus0_a || ge "$(count focus0_a $field 0000FF)" 100' # runs, or ended
    check "PauseOnFocusLoss=0: the picture still changes" eval '! same focus0_a focus0_b'
  fi
  stop_game
done

# === 4. F1 shows the key card; F1 or Esc gives the title back ==================
start_game card
shot card_title
for closer in F1 Escape; do
  key F1
  sleep 0.3
  shot "card_$closer"
  key "$closer"
  sleep 0.3
  shot "card_after_$closer"
  check "F1 on the title shows the key card (closed with $closer)" \
    eval '! same card_title card_$closer && ge "$(count card_$closer 540x321+0+0 0000FF)" 10 &&
          ge "$(count card_$closer 540x321+0+0 000000)" 400'
  check "$closer closes the card: the title pixel for pixel as before, the game still running" \
    eval 'same card_title card_after_$closer && kill -0 $game_pid'
done
stop_game

# === 5. F2 on the title: the WASD preset, told for two seconds ================
start_game keys
shot keys_title
key F2
sleep 0.3
shot keys_note
sleep $((3 * slow))
shot keys_gone
key d
sleep 0.3
shot keys_d
# The note's corner: left of the maker's lines, under the title's block.
corner=170x30+0+$((F + 280 - 30))
check "F2 on the title: the preset's note shows in the bottom left corner" \
  eval 'eq "$(count keys_title $corner 000000)" 0 && ge "$(count keys_note $corner 000000)" 20'
check "F2's note goes after two seconds: the title pixel for pixel as before" same keys_title keys_gone
convert "$work/keys_gone.png" -crop 100x30+0+5 +repage "$work/keys_gone_stage.png"
convert "$work/keys_d.png" -crop 100x30+0+5 +repage "$work/keys_d_stage.png"
check "with WASD, D on the title is Right: the start stage changes" \
  eval '! same keys_gone_stage keys_d_stage'
stop_game

# === 6. Palette=1: the picture's colours alone ==================================
game_args=(--seed 38)
for palette in 0 1; do
  start_game "palette$palette" "[Window]"$'\r\n'"Palette=$palette"$'\r\n'
  key Return
  sleep 0.3
  shot "palette$palette"
  stop_game
done
game_args=()
# Where a colour lies, as a black-and-white mask.
mask() { convert "$work/$1.png" -fill black +opaque "#$2" -fill white -opaque "#$2" "$work/$3.png"; }
mask palette0 FF0000 walls0
mask palette1 D55E00 walls1
mask palette0 00FF00 goal0
mask palette1 0072B2 goal1
check "Palette=1: walls and goal in new colours, no red or lime left" \
  eval 'ge "$(count palette1 $field D55E00)" 1000 && ge "$(count palette1 $field 0072B2)" 100 &&
        eq "$(count palette1 $field FF0000)" 0 && eq "$(count palette1 $field 00FF00)" 0'
check "Palette=1: the wall pixels lie exactly where Palette=0 puts them, the goal's too" \
  eval 'same walls0 walls1 && same goal0 goal1'
# The colours as the screen shows them, under a simulation of full
# protanopia and deuteranopia (Machado et al. 2009, on linear RGB).
seen_apart() { # seen_apart SHOT X Y X Y: the smaller distance of two pixels under either
  local a b
  a=$(convert "$work/$1.png" -format '%[hex:p{'"$2,$3"'}]' info:)
  b=$(convert "$work/$1.png" -format '%[hex:p{'"$4,$5"'}]' info:)
  python3 - "$a" "$b" <<'EOF'
import math, sys
M = {"protan": [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
     "deutan": [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]]}
lin = lambda c: c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
enc = lambda c: 255 * (c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055)
def seen(h, m):
    l = [lin(int(h[i:i + 2], 16) / 255) for i in (0, 2, 4)]
    return [enc(min(1, max(0, sum(m[r][k] * l[k] for k in range(3))))) for r in range(3)]
print(int(min(math.dist(seen(sys.argv[1], m), seen(sys.argv[2], m)) for m in M.values())))
EOF
}
# A goal pixel: the right band's first lime row.
read -r _ goal_y _ _ <<<"$(ink palette0 2x280+538+$F 00FF00)"
apart1=$(seen_apart palette1 0 $F 539 "$goal_y")
apart0=$(seen_apart palette0 0 $F 539 "$goal_y")
check "Palette=1: wall and goal $apart1 apart for a protanope or deuteranope (the game's own: $apart0)" \
  eval 'ge "$apart1" 150 && [ "$apart1" -gt "$apart0" ]'

finish "pause, key card and palette"
