# Shared by the install tests: the real-window harness (tests/window/
# harness.sh: a private Xvfb, the game's window found, keys, screenshots,
# pixel counts and checks), with the install tests' own way of waiting for a
# game they started themselves. Sourced after the caller has made $work (a
# temporary folder it removes) and set its own EXIT trap.
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../window" && pwd)/harness.sh"
# Until the caller sets its own trap, a skip or failure here leaves no folder.
trap 'rm -rf "$work"' EXIT
need_tools Xvfb xdotool xwd convert identify

# find_window PID: waits up to 30 s for the game's window while PID runs,
# then lets the X server take the first frame.
find_window() { wait_window "$1" 30 && sleep 0.3; }
# wait_exit PID [SECONDS]: sets status to PID's exit status, or "timeout".
wait_exit() { wait_pid "$1" "${2:-10}"; }
