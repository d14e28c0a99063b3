#!/usr/bin/env bash
# The browser's page in headless Chromium against the Linux game: the Linux
# game's screens and saved files are taken first (tests/window/screens.sh),
# then the page plays the same runs (page_test.py) and every screen and file
# is compared. Needs Debian's chromium and python3-websocket.
#
# Usage: tests/web/run.sh WEBDIR LINUX_MIRELVON [OUTDIR]
set -euo pipefail
web=$(realpath "${1:?usage: run.sh WEBDIR LINUX_MIRELVON [OUTDIR]}")
linux=$(realpath "${2:?usage: run.sh WEBDIR LINUX_MIRELVON [OUTDIR]}")
here=$(cd "$(dirname "$0")" && pwd)
for f in index.html page.js mirelvon.js mirelvon.wasm glyphs.bin; do
  [ -f "$web/$f" ] || { echo "FAIL - $web/$f is missing"; exit 1; }
done
[ -x /usr/bin/chromium ] || { echo "FAIL - /usr/bin/chromium is missing (./test --cross installs it)"; exit 1; }
/usr/bin/python3 -c 'import websocket' 2>/dev/null ||
  { echo "FAIL - python3-websocket is missing (./test --cross installs it)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-web.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=${3:-$work/browser}
echo "--- the Linux game's screens"
"$here/../window/screens.sh" "$linux" "$work/linux" >"$work/screens.log" 2>&1 ||
  { cat "$work/screens.log"; echo "FAIL - the Linux game's screens could not be taken"; exit 1; }
# One replay, one verdict: the Linux program's here, the Windows program's
# in its ctest (cmake/ProgramAnswer.cmake), the page's in page_test.py, all
# letter for letter the committed one.
echo "--- one replay verified by the Linux program"
verdict_of=$here/../replays/normal-retry-clear
if "$linux" --verify "$verdict_of.mrv" | cmp -s - "$verdict_of.verdict"; then
  echo "ok   - the Linux program's verdict on normal-retry-clear.mrv is the committed one"
else
  "$linux" --verify "$verdict_of.mrv" | sed 's/^/    /'
  echo "FAIL - the Linux program's verdict on normal-retry-clear.mrv is not the committed one"
  exit 1
fi
echo "--- the page in headless Chromium"
# The Linux program checks the links the page makes (--verify LINK).
MIRELVON_LINUX="$linux" /usr/bin/python3 "$here/page_test.py" "$web" "$work/linux" "$out"
