# The play scenario of both real-window runs, sourced by run.sh (the Linux
# program) and wine.sh (the Windows program under Wine) once harness.sh has
# chosen the system, and called once the display runs:
#   play_stage         the title screen with its texts in their places, a
#                      stage as the builder drew it, the trail growing at the
#                      tick rate after "Ready" and "Go!", a wall hit, and a
#                      retry on the very same picture. It starts the game
#                      (folder "play") and leaves it on the retry's stage.
#   play_kept_run      a run that ranks, played by keys in a fresh game on a
#                      ranking of negative scores: an arrow held down (the
#                      keyboard's auto-repeat, under Wine the test's own
#                      presses) into the wall, a retry, the wall again, a
#                      give-up, the name kept, Esc on the title.
#                      The replay kept beside the settings file is proven by
#                      --verify with the ranking's first entry in that file as
#                      its result, and --replay ends on the screen the player
#                      saw last and writes nothing.
#   play_dense_title FUZZ
#                      on a screen of 192 DPI (the caller makes it so), the
#                      window at twice its size, every pixel a 2 x 2 block,
#                      showing play_stage's title within FUZZ (ImageMagick's
#                      -fuzz); closes the game with Esc.
#
# The caller sets how late this system may be (natively a busy machine adds
# little; under Wine, whose process start and first frames are slow, much
# more); ticks never come sooner than due on either:
#   late_ms      how much later than due the first tick may show
#   tick_ms_max  the longest average time between two ticks (Interval 50:
#                a tick every 51 ms when nothing delays it)

F=41 # the playfield's top row in the window, below the header of 41 pixels

play_stage() {
# === 1. the title screen: texts and their places ==============================
start_game play
shot title
check "title: the window's client area is 540 x 321" [ "$(size_of title)" = 540x321 ]
check "title: header strip with a raised bevel (white top, grey bottom, button face)" \
  eval 'ge "$(count title 540x1+0+0 FFFFFF)" 539 && ge "$(count title 540x1+0+40 A0A0A0)" 539 &&
        ge "$(count title 538x39+1+1 F0F0F0)" 17000'
read -r sl st _ _ <<<"$(ink title 90x30+5+5)"
read -r rl _ _ _ <<<"$(ink title 140x30+220+5)"
read -r cl _ _ _ <<<"$(ink title 150x30+372+5)"
check "title: readouts Stage, Time, Score in black from 8, 224 and 376 ($sl, $rl, $cl; top $st)" \
  eval 'between $sl 8 10 && between $rl 224 226 && between $cl 376 378 && between $st 8 14 &&
        ge "$(count title 500x30+5+5 000000)" 60'
check "title: the ranking panel 200 wide along the right, bevelled, black text, nothing blue" \
  eval 'ge "$(count title 1x279+340+41 FFFFFF)" 278 && ge "$(count title 1x279+539+41 A0A0A0)" 278 &&
        ge "$(count title 160x30+350+45 000000)" 60 && ge "$(count title 170x220+350+80 000000)" 200 &&
        eq "$(count title 200x280+340+41 0000FF)" 0'
# Eight lines of 24 pixels, the first blank: the block is 192 high, its top
# (280 - 192) div 3 = 29 below the playfield's top, its ink from line 2 on
# and down into the last line.
read -r ml mt mr mb <<<"$(ink title 338x278+1+42 0000FF)"
check "title: the blue menu centred in the 340-wide panel ($ml..$mr), from line 2 ($mt..$mb), no playfield" \
  eval 'between $((ml - (340 - mr))) -2 2 && between $mt $((F + 29 + 24)) $((F + 29 + 30)) &&
        between $mb $((F + 29 + 168 + 10)) $((F + 29 + 192)) &&
        ge "$(count title 340x200+0+41 0000FF)" 800 && eq "$(count title 540x321+0+0 FF0000)" 0 &&
        eq "$(count title 540x41+0+0 0000FF)" 0'
# The two lines of the credit label (height -15: lines 15 pixels apart, the
# label 10 pixels from the panel's lower right corner) end in the same column.
read -r c1l _ c1r _ <<<"$(ink title 160x15+170+281)"
read -r c2l _ c2r _ <<<"$(ink title 160x15+170+296)"
check "title: the credit lines right-justified in the lower right corner ($c1r / $c2r)" \
  eval '[ "$c1r" = "$c2r" ] && between $c1r 320 332 && [ $c1l -gt $c2l ] &&
        ge "$(count title 160x30+170+281 000000)" 40'

# === 2. a stage as the builder drew it ========================================
# The pictures of sections 2 to 4 are taken first, and the wall is steered at
# before any is checked: the checks take time of their own on a loaded
# machine, and the dot drifts on meanwhile, towards the wall in the middle.
t0=$(now_ms)
key Return
sleep 0.3
shot ready1
messages_gone=""
if wait_blue_text gone; then
  messages_gone=$((poll_ended - t0))
  messages_began=$((poll_began - t0))
  # A poll that began after the messages ended saw them gone: at the latest
  # the first poll begun after 1.5 s, allowing for the game and the X server.
  messages_allowed=$((1500 + 100 + poll_longest + late_ms))
  timed_shot trail_a
  ta=$shot_ms
  sleep 2
  timed_shot trail_b
  tb=$shot_ms
fi
key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up

red_lime() { echo $(($(count ready1 "$1" FF0000) + $(count ready1 "$1" 00FF00))); }
check "stage: the window stays 540 x 321 with the ranking panel gone" \
  eval '[ "$(size_of ready1)" = 540x321 ] && eq "$(count ready1 200x280+340+41 F0F0F0)" 0'
check "stage: red frame band two pixels wide on all four edges, lime goal on the right only" \
  eval 'eq "$(count ready1 2x280+0+$F FF0000)" 560 && eq "$(red_lime 540x2+0+$F)" 1080 &&
        eq "$(red_lime 540x2+0+$((F + 278)))" 1080 && eq "$(red_lime 2x280+538+$F)" 560 &&
        ge "$(count ready1 2x280+538+$F 00FF00)" 100 && eq "$(count ready1 536x280+0+$F 00FF00)" 0'
check "stage: white floor, one black start dot in column 2, \"Ready\" in blue" \
  eval 'ge "$(count ready1 536x276+2+$((F + 2)) FFFFFF)" 120000 &&
        eq "$(count ready1 540x280+0+$F 000000)" 1 && eq "$(count ready1 1x280+2+$F 000000)" 1 &&
        ge "$(count ready1 540x280+0+$F 0000FF)" 50'

# === 3. the trail grows at the tick rate ======================================
# One pixel a tick while the dot drifts right, a tick at the first clock
# reading past Interval (50 ms) since the last one: never faster than that,
# and later only by what a busy machine adds.
if [ -n "$messages_gone" ]; then
  na=$(count trail_a 540x280+0+$F 000000)
  grown=$(($(count trail_b 540x280+0+$F 000000) - na))
  if [ "$grown" -gt 0 ]; then per_tick=$(((tb - ta) / grown)); else per_tick=999999; fi
  check "play: the trail grew by $grown pixels in $((tb - ta)) ms, a tick every $per_tick ms" \
    between "$per_tick" 45 "$tick_ms_max"
  # No tick before "Ready" and "Go!" are over, and no longer wait.
  check "play: the start messages lasted about 1.5 s (gone after $messages_gone ms)" \
    ge "$messages_gone" 1450
  check "play: the start messages were gone by the first look after 1.5 s ($messages_began ms; allowed $messages_allowed ms)" \
    [ "$messages_began" -le "$messages_allowed" ]
  # The first tick, counted back from the trail's length: 1.5 s after
  # Return, plus the key's way in.
  began=$((ta - (na - 1) * (tb - ta) / (grown > 0 ? grown : 1) - t0))
  check "play: the first tick came about 1.5 s after Return ($began ms)" \
    between "$began" 1350 $((1600 + late_ms))
else
  fail "play: the start messages never cleared"
fi

# === 4. a wall hit shows the failure block ====================================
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

# === 5. a retry restores the layout ===========================================
key Return
# On a loaded machine the first look may come before the game has drawn the
# retry: look again while "Ready" may still show (it shows for a second).
t5=$(now_ms)
shot ready2
until same ready1 ready2 || [ $(($(now_ms) - t5)) -gt 1500 ]; do shot ready2; done
check "retry: the same layout, start dot, readouts and \"Ready\", pixel for pixel" same ready1 ready2
}

# The game keys of a replay file (0 Return, 1 Esc, 2 Left, 3 Up, 4 Right,
# 5 Down), one a line.
replay_keys() {
  python3 - "$1" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
i = 12
i += 1 + b[i] + 3 + 2 + 4 + 8  # version text, mode, stages, GameTime, Interval, seed
def var():
    global i
    v = s = 0
    while True:
        c = b[i]; i += 1; v |= (c & 0x7F) << s; s += 7
        if c < 0x80: return v
while b[i] not in (0x00, 0x30, 0x31):
    code = b[i]; i += 1; var()
    if 0x10 <= code <= 0x15: print(code - 0x10)
    elif code == 0x20: i += 1; var(); i += 4
    elif code == 0x21: var()
    else: n = var(); i += n  # a later event: its length and bytes
PY
}
# The program's answer to an option, as the player's terminal shows it.
program_answer() {
  if [ "$harness_system" = wine ]; then
    "$loader" "$exe" "$@" </dev/null 2>/dev/null | tr -d '\r'
  else
    "$bin" "$@" </dev/null 2>/dev/null
  fi
}
# An arrow held down until the stage's message shows; adds to held_presses
# the presses the window was given. On Linux the keyboard's own auto-repeat
# presses it again and again: the window takes the focus, so the keys come
# as the keyboard's (a key sent to a window never repeats), and xev, watching
# the window beside the game, counts every press the X server delivered, so
# the game's count is checked against what it was given. The server's
# auto-repeat does not always run for a key held through XTEST: in about one
# game in five under Wine, and once in a CI run on Linux, it gave the first
# press and no repeat for the rest of that game. So under Wine the test
# presses the key itself at the keyboard's pace, and on Linux it does so too
# when no repeat came within a second (and says so); the game counts every
# key-down either way.
held_presses=0 held_unrepeated=0
hold_until_message() { # hold_until_message KEY KEYSYM-HEX
  xdotool windowfocus --sync "$win" 2>/dev/null
  local presser="" watcher="" shown log="$work/held-$RANDOM.xev"
  press_at_keyboard_pace() {
    (while :; do xdotool key "$1" 2>/dev/null; sleep 0.04; done) &
    presser=$!
  }
  delivered() {
    awk -v sym="(keysym 0x$1," '/^KeyPress/ { p = 1; next } /^Key/ { p = 0 }
      p && index($0, sym) { n++; p = 0 } END { print n + 0 }' "$log"
  }
  if [ "$harness_system" = wine ]; then
    press_at_keyboard_pace "$1"
  else
    xev -id "$win" -event keyboard >"$log" 2>/dev/null &
    watcher=$!
    sleep 0.5 # xev has chosen the window's key events
    xdotool keydown "$1" 2>/dev/null
    sleep 1.2 # the keyboard repeats after 660 ms, 25 times a second
    if [ "$(delivered "$2")" -le 1 ]; then
      xdotool keyup "$1" 2>/dev/null
      echo "note - the X server did not repeat the held $1: the test presses it at the keyboard's pace"
      held_unrepeated=1
      press_at_keyboard_pace "$1"
    fi
  fi
  wait_blue_text shown
  shown=$?
  if [ -n "$presser" ]; then
    kill "$presser" 2>/dev/null
    wait "$presser" 2>/dev/null
  else
    xdotool keyup "$1" 2>/dev/null
  fi
  if [ -n "$watcher" ]; then
    sleep 0.3 # the last events reach xev
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    held_presses=$((held_presses + $(delivered "$2")))
  fi
  return $shown
}

play_kept_run() {
local ranks="" n
for n in 0 1 2 3 4; do
  ranks+=$'\r\n'"[Score$n]"$'\r\n'"Score=-$((n + 1))"$'\r\nName=X\r\nStartStage=1\r\nLastStage=1\r\nMode=0\r\n'
done
start_game kept $'[Basic]\r\nLastStage=30\r\nGameTime=60\r\nLastName=KEP\r\nInterval=50\r\n'"$ranks"
key Return
wait_blue_text gone
held_presses=0 held_unrepeated=0
hold_until_message Up ff52 || fail "kept run: no message after holding Up into the wall"
key Return # the retry
wait_blue_text gone
hold_until_message Up ff52 || fail "kept run: no message after the retry's held Up"
sleep 0.3
shot kept_end # the last screen of the run, which watching it ends on
key Escape    # gives up; 0 points rank first
sleep 0.8
key Return    # the name as it stands
sleep 0.8
last_key Escape
wait_exit 30
check "kept run: the program ends normally (status $status)" [ "$status" = 0 ]
local ini folder replay entry verdict ups
ini=$(settings_file)
folder=$(dirname "$ini")
replay=$(ls "$folder"/replays/*.mrv 2>/dev/null | head -n1)
check "kept run: its replay is kept beside the settings file" [ -n "$replay" ]
[ -n "$replay" ] || return 0
ups=$(replay_keys "$replay" | grep -cx 3)
[ "$held_unrepeated" = 1 ] ||
  check "kept run: the held arrow pressed again and again ($ups Up key-downs in the replay)" ge "$ups" 6
# On Linux xev saw what the X server gave the window: the game kept each one.
[ "$harness_system" = wine ] ||
  check "kept run: every press the window was given counted ($ups of $held_presses)" [ "$ups" = "$held_presses" ]
# The ranking's first entry as --verify names a run: "Normal 1-1 0".
entry=$(tr -d '\r' <"$ini" | awk '/^\[/ { on = ($0 == "[Score0]") } on && /=/ { split($0, kv, "="); v[kv[1]] = kv[2] }
  END { split("Normal Cross Maze Random", m, " "); printf "%s %s-%s %s", m[v["Mode"] + 1], v["StartStage"], v["LastStage"], v["Score"] }')
verdict=$(program_answer --verify "$replay")
check "kept run: --verify proves it, its result the ranking's first entry ($entry)" \
  [ "$verdict" = "claimed:      $entry (gave up)"$'\n'"played again: $entry (gave up)"$'\n'"verified" ]
[ "$verdict" = "claimed:      $entry (gave up)"$'\n'"played again: $entry (gave up)"$'\n'"verified" ] ||
  echo "$verdict" | sed 's/^/    /'
tr -d '\r' <"$ini" | grep -qx "Name=KEP" || fail "kept run: the name was not kept in the ranking"

# Watching it: at its own pace it takes as long as it was played; its last
# outcome screen then stays.
cp "$replay" "$work/kept.mrv"
game_args=(--replay "$work/kept.mrv")
if launch_game watch; then
  for _ in $(seq 120); do
    sleep 0.5
    shot watch_end
    same_crops watch_end kept_end 150x280+0+41 150x280+390+41 &&
      [ "$(count watch_end 240x280+150+41 0000FF)" -gt 0 ] && break
  done
  # The screen the player saw, but for the header's "Watching" (between the
  # stage and the time) and the message's keys: only Esc acts on a watch.
  check "--replay ends on the screen the player saw, but for the mark and the keys" \
    same_crops watch_end kept_end 104x41+0+0 316x41+224+0 150x280+0+41 150x280+390+41
  check "--replay marks the header as a watch (blue only there)" \
    eval '[ "$(count watch_end 100x41+104+0 0000FF)" -gt 20 ] && [ "$(count kept_end 100x41+104+0 0000FF)" -eq 0 ]'
  last_key Escape
  wait_exit 20
  check "--replay: Esc ends it normally (status $status)" [ "$status" = 0 ]
  check "--replay writes nothing, beside the program or in the player's folder" \
    eval '[ -z "$(find "$game_dir" -mindepth 1 ! -name mirelvon ! -name mirelvon.exe ! -name stdout ! -name stderr ! -path "$game_dir/home")" ]'
else
  fail "--replay: the window did not show"
fi
# Watched with the player's picture saved: twice the size, the colour-blind
# palette (vermilion walls, no red), as the player's own game shows.
game_args=(--replay "$work/kept.mrv")
if launch_game watch_own $'[Window]\r\nScale=2\r\nPalette=1\r\n'; then
  for _ in $(seq 40); do # its title, then its stage
    sleep 0.5
    shot watch_own
    [ "$(count watch_own 1080x560+0+82 D55E00)" -gt 1000 ] && break
  done
  check "--replay opens at the player's saved scale ($(size_of watch_own))" [ "$(size_of watch_own)" = 1080x642 ]
  check "--replay shows the player's palette" \
    eval '[ "$(count watch_own 1080x560+0+82 D55E00)" -gt 1000 ] && [ "$(count watch_own 1080x560+0+82 FF0000)" -eq 0 ]'
  last_key Escape
  wait_exit 20
  printf '[Window]\r\nScale=2\r\nPalette=1\r\n' >"$work/own.ini"
  check "--replay with the player's picture writes nothing to the settings file" \
    cmp -s "$work/own.ini" "$game_dir/Mirelvon.ini"
else
  fail "--replay with the player's settings: the window did not show"
fi
game_args=()
}

play_dense_title() { # play_dense_title FUZZ
  start_game hidpi
  shot hidpi
  check "192 DPI: the window is 1080 x 642" [ "$(size_of hidpi)" = 1080x642 ]
  check "192 DPI: nearest-neighbour scaling, every pixel a 2 x 2 block" \
    blocks hidpi 1080x642+0+0 2 hidpi_small
  check "192 DPI: the same title as at 96 DPI (within $1)" \
    [ "$(compare -fuzz "$1" -metric AE "$work/hidpi_small.png" "$work/title.png" null: 2>&1)" = 0 ]
  last_key Escape
  wait_exit 20
}
