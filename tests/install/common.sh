# Shared by the install tests: a private Xvfb, finding the game's window,
# screenshots and waiting for the game to end. Sourced; expects $work (a
# temporary folder the caller removes) and sets DISPLAY.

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

xvfb_pid=""
start_xvfb() { # start_xvfb DPI
  local extra
  for extra in "-nolisten unix" ""; do
    rm -f "$work/display"
    # shellcheck disable=SC2086 # $extra is split on purpose
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$1" -nolisten tcp $extra \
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
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# find_window PID: waits up to 30 s for the game's window while PID runs;
# sets win (empty when it never showed).
find_window() {
  win=""
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --name '^Mirelvon for Windows$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$win" ] && sleep 0.3 # let the X server take the first frame
  [ -n "$win" ]
}
key() { xdotool key --window "$win" --delay 20 "$@"; }
# A key that closes the window: its release finds no window any more.
last_key() { xdotool key --window "$win" --delay 20 "$@" 2>/dev/null; }
shot() { xwd -id "$win" -silent | convert xwd:- "$work/$1.png"; }
size_of() { identify -format '%wx%h' "$1"; }
# count SHOT WxH+X+Y RRGGBB: how many pixels of exactly that colour.
count() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" '{ for (i = 2; i <= NF; i++) if ($i == c) { sub(":", "", $1); n += $1 } }
                    END { print n + 0 }'
}
# wait_exit PID [SECONDS]: sets status to PID's exit status, or "timeout".
wait_exit() {
  for _ in $(seq $((${2:-10} * 20))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$1" 2>/dev/null; then
    status=timeout
    return
  fi
  wait "$1"
  status=$?
}
