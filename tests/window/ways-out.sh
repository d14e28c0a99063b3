#!/usr/bin/env bash
# The ways out that do not pass through the game's own loop, in the real
# window under Xvfb: SIGTERM, SIGINT and SIGHUP while a message box is up
# (the box about an unreadable file at start-up, the box about a save that
# failed at the end) end the game within a second, saving first when a save
# is still due, and take the box with them; one that comes while the save
# waits for another copy's lock ends the game when that save is done; a lost display with stderr on a
# broken pipe still saves and never ends the game through SIGPIPE.
#
# Usage: ways-out.sh path/to/mirelvon
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x

bin=${1:?usage: ways-out.sh path/to/mirelvon}
. "$(dirname "$0")/harness.sh"
use_linux_game "$bin"

# The shown windows with the game's title: its own, or a message box. SDL's
# box gives its name in UTF-8 only, which xdotool's search does not match.
shown_ids() {
  xwininfo -root -tree | awk '/"Mirelvon for Windows"/ { print $1 }' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
  done
}
shown() { [ -n "$(shown_ids)" ]; }
# Starts the game as launch_game does, and waits up to 20 s for a box. A
# background job of a script starts with SIGINT ignored (and the game keeps
# an ignored signal ignored): here it starts with SIGINT as a terminal gives it.
launch_boxed() { # launch_boxed NAME
  game_dir="$work/$1"
  mkdir -p "$game_dir/home"
  cp "$bin" "$game_dir/mirelvon"
  HOME="$game_dir/home" XDG_CONFIG_HOME="$game_dir/home/.config" \
    env --default-signal=INT "$game_dir/mirelvon" \
    >"$game_dir/stdout" 2>"$game_dir/stderr" &
  game_pid=$!
  for _ in $(seq 200); do
    shown && return 0
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
# Sends a signal and waits up to a second for the game to end.
end_by() { # end_by SIGNAL
  kill -s "$1" "$game_pid"
  wait_exit 1
}

start_xvfb 96

# --- a signal while the start-up box is up ----------------------------------------
# Mirelvon.ini is a folder: the game says it cannot read it, in a box, before
# its window opens. The save the signal runs is refused (the folder is left
# as it was), and says so on stderr.
for sig in TERM INT HUP; do
  mkdir -p "$work/startbox-$sig/Mirelvon.ini"
  if ! launch_boxed "startbox-$sig"; then
    fail "SIG$sig at the start-up box: no box showed"
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
    continue
  fi
  sleep 0.3
  end_by "$sig"
  if [ "$status" = timeout ]; then
    fail "SIG$sig at the start-up box: the game still ran after a second"
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
  else
    check "SIG$sig at the start-up box: the game ended with status 1 (the save was refused)" \
      [ "$status" = 1 ]
    check "SIG$sig at the start-up box: the save ran and said why it could not write" \
      grep -q "left as it was" "$game_dir/stderr"
  fi
  sleep 0.3
  check "SIG$sig at the start-up box: the box went with the game" eval '! shown'
done

# --- a signal while the box of a failed save is up ---------------------------------
# A read-only file: Esc on the title saves, the save is refused, a box says
# so. The save was done already: the game just ends.
launch_game exitbox "[Basic]
LastStage=12
" || fail "the exit-box game did not start"
if [ -n "$game_pid" ]; then
  chmod 0444 "$game_dir/Mirelvon.ini"
  sleep 0.3
  last_key Escape
  for _ in $(seq 100); do
    grep -q "read-only" "$game_dir/stderr" && shown && break
    sleep 0.1
  done
  check "Esc with a read-only file: the game shows why it could not save, in a box" \
    eval 'grep -q "read-only" "$game_dir/stderr" && shown' 
  sleep 0.3
  end_by TERM
  check "SIGTERM at the save-error box: the game ended within a second, status 1" \
    [ "$status" = 1 ]
  [ "$status" = timeout ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  game_pid=""
  sleep 0.3
  check "SIGTERM at the save-error box: the box went with the game" eval '! shown'
  check "SIGTERM at the save-error box: the read-only file is as it was" \
    [ "$(cat "$game_dir/Mirelvon.ini")" = "$(printf '[Basic]\nLastStage=12')" ]
fi

# --- a signal while the save waits for another copy's lock -------------------------
# Another copy holds the lock all the save's wait long (10 s): the save keeps
# the run aside in a pending file and would say so in a box. The signal that
# came during the wait still ends the game as soon as the save is done, with
# no box waiting for a click.
for sig in TERM HUP; do
  launch_game "lockwait-$sig" "[Basic]
LastStage=12
" || { fail "the lock-wait game (SIG$sig) did not start"; continue; }
  flock "$game_dir/Mirelvon.ini.lock" sleep 30 &
  locker=$!
  sleep 0.3
  last_key Escape
  sleep 1
  kill -s "$sig" "$game_pid"
  wait_exit 14
  check "SIG$sig while the save waits for the lock: the game ended when the wait did (status $status)" \
    [ "$status" = 1 ]
  [ "$status" = timeout ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  game_pid=""
  check "SIG$sig while the save waits for the lock: the run was kept in a pending file" \
    eval 'ls "$game_dir"/Mirelvon.ini.*.pending >/dev/null 2>&1'
  check "SIG$sig while the save waits for the lock: it said why it ended" \
    grep -q "ended by SIG$sig" "$game_dir/stderr"
  sleep 0.3
  check "SIG$sig while the save waits for the lock: no box stayed" eval '! shown'
  kill "$locker" 2>/dev/null
  wait "$locker" 2>/dev/null
done

# --- the display lost, stderr a broken pipe ----------------------------------------
# The reader of stderr's pipe opens it and goes away at once: the game's
# first message would raise SIGPIPE. The save comes before any message.
mkdir -p "$work/brokenpipe"
mkfifo "$work/brokenpipe/pipe"
(exec 3<"$work/brokenpipe/pipe") &
reader=$!
if GAME_STDERR="$work/brokenpipe/pipe" launch_game brokenpipe "[Basic]
LastStage=12
"; then
  wait "$reader" 2>/dev/null
  sleep 0.3
  stop_xvfb
  wait_exit 10
  check "the display lost with stderr a broken pipe: no SIGPIPE (status $status)" \
    [ "$status" != 141 ] && [ "$status" != timeout ]
  check "the display lost with stderr a broken pipe: the settings were saved" \
    grep -q "^\[Head\]" "$game_dir/Mirelvon.ini"
  [ "$status" = timeout ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  game_pid=""
else
  fail "the broken-pipe game did not start"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
