# The conditions every real-window test runs under, sourced by run.sh and
# starts.sh: a private Xvfb, a temporary folder, a game kept away from the
# machine's desktop session, and the start of the game up to its window.
# The caller sets `bin` (the game binary) before sourcing this.
#
# Nothing here retries: a start that shows no window is a failure to find.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in Xvfb xdotool xwd convert compare; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-window.XXXXXX")
# Keep the game away from any desktop session of the machine: a private
# runtime folder, and no session bus (otherwise D-Bus would start a bus of
# its own for every new X display, a helper process that comes and goes
# beside the game).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
xvfb_pid=""
game_pid=""
failures=0

cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Under AddressSanitizer, leaks inside the system's X, font and SDL libraries
# are not the game's; the game's own allocations are still checked.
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

# --- the display ---------------------------------------------------------------
start_xvfb() { # start_xvfb DPI
  # -noreset: the server stays as it is when its last client leaves. Without
  # it, the short-lived xdotool clients that look for the window make the
  # server reset while the game is still connecting, and the reset drops the
  # game's half-made connection.
  # Xvfb refuses "-nolisten unix" on some builds; then try again listening locally.
  local extra
  for extra in "-nolisten unix" ""; do
    rm -f "$work/display"
    # shellcheck disable=SC2086 # $extra is split on purpose
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$1" -nolisten tcp -noreset $extra \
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
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# --- the game ------------------------------------------------------------------
# Each start gets a fresh folder with its own copy of the program, and a home
# of its own, so no settings file of the user's is read or written.
# launch_game NAME [settings-file-contents]: starts the game and waits for its
# window (or a message box: it bears the same title); sets game_dir, game_pid
# and win. Fails, saying what the game did, when no window shows. GAME_STDERR
# sends the game's stderr elsewhere than "$game_dir/stderr".
launch_game() {
  local dir="$work/$1"
  mkdir -p "$dir/home"
  cp "$bin" "$dir/mirelvon"
  [ $# -ge 2 ] && printf '%s' "$2" >"$dir/Mirelvon.ini"
  game_dir=$dir
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "$dir/mirelvon" \
    >"$dir/stdout" 2>"${GAME_STDERR:-$dir/stderr}" &
  game_pid=$!
  win=""
  # Up to 20 s: a loaded machine can be slow to start an X client, and the
  # loop ends as soon as the window shows or the game exits.
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1)
    [ -n "$win" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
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
# Waits up to $1 seconds for the game to exit; sets status to its exit
# status, or to "timeout".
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
# A key that closes the window: its release finds no window any more, so it
# is released again without one. Otherwise the server (which keeps its state
# between clients) would hold the key down, and its auto-repeat would press
# it in the next game's window.
last_key() {
  xdotool key --window "$win" --delay 20 "$@" 2>/dev/null
  xdotool keyup "$@" 2>/dev/null
}
