#!/usr/bin/env bash
# A dense screen too small for the doubled window: at 192 DPI the game would
# grow by 2, but 1080 x 642 does not fit 800 x 600, so the window stays at
# its own size rather than hang off the screen.
#
# Usage: dense-small.sh path/to/mirelvon
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
need_tools Xvfb xdotool xwd convert identify
use_linux_game "${1:?usage: dense-small.sh path/to/mirelvon}"
start_xvfb 192 800x600
start_game dense
shot title
check "192 DPI on 800 x 600: the window stays 540 x 321" [ "$(size_of title)" = 540x321 ]
last_key Escape
wait_exit 10
check "192 DPI on 800 x 600: Esc on the title ends the game (status $status)" [ "$status" = 0 ]
finish "dense small screen tests"
