#!/usr/bin/env bash
# Runs a Windows test program under Wine in a private prefix (made once, beside
# the build), the way ctest starts a cross-built program.
# Usage: wine-run.sh 32|64 PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
bits=$1 prefix=$(realpath -m "$2")
shift 2
if [ "$bits" = 32 ] && ! "$(dirname "$0")/can-run-x86-32.sh"; then
  echo "wine-run.sh: this machine cannot execute 32-bit x86 programs, so 32-bit Wine cannot start" >&2
  exit 1
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# With the 32-bit Wine installed, `wine` is the 32-bit loader; a 64-bit
# program starts straight from the 64-bit one.
loader=wine
if [ "$bits" = 64 ] && [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
server=wineserver
command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver64

# Tests run in parallel: the first one makes the prefix and starts the
# server, the others wait. The server is started here with its output
# nowhere, and stays ten minutes for the next test (a shorter stay ran out
# while the window tests, another prefix, held the run for minutes, and a
# test that started just then met the server on its way out: "recvmsg:
# Connection reset by peer"). The first program of a server's life starts
# Wine's own helpers (services.exe and the rest), which keep its output
# handles as long as the server lives; a program of no output starts them
# here, or a caller reading the test's output (ctest, or cmake listing the
# suites) would wait the server's ten minutes for the end of it.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    "$server" -w
  fi
  # Neither may keep the lock (fd 9) for the server's life.
  if "$server" -p600 </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec "$loader" "$@"
