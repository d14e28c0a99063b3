#!/usr/bin/env bash
# The installed tree: cmake --install into a DESTDIR under the prefix /usr,
# then the exact file list, the desktop entry and the AppStream metainfo
# through their validators, the icons' sizes, and the installed game itself
# under Xvfb: as an installed copy it keeps a new settings file in the
# player's folder even where it could write beside itself (root can), while a
# file beside it still wins, and a copy of the program moved out of the tree
# keeps its file beside itself.
#
# The title screenshot taken here is the one the metainfo shows; with
# MIRELVON_UPDATE_SCREENSHOT=1 it replaces packaging/screenshots/title.png.
#
# Usage: tree.sh BUILD-DIR SOURCE-DIR
set -uo pipefail
build=${1:?usage: tree.sh BUILD-DIR SOURCE-DIR}
src=${2:?usage: tree.sh BUILD-DIR SOURCE-DIR}
here=$(cd "$(dirname "$0")" && pwd)
id=org.mirelvon.Mirelvon
for tool in desktop-file-validate appstreamcli; do # and the harness's, in common.sh
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-install.XXXXXX")
game_pid=""
failures=0
. "$here/common.sh"
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export LSAN_OPTIONS="suppressions=$src/tests/window/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# === the tree ================================================================
root=$work/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL - cmake --install"
  exit 1
fi
expected="usr/games/mirelvon
usr/share/applications/$id.desktop
usr/share/doc/mirelvon/changelog.gz
usr/share/doc/mirelvon/copyright"
for px in 128 16 256 32 48 64; do
  expected+=$'\n'"usr/share/icons/hicolor/${px}x$px/apps/$id.png"
done
expected+="
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man6/mirelvon.6.gz
usr/share/metainfo/$id.metainfo.xml
usr/share/mirelvon/installed
usr/share/mirelvon/title.png"
got=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
expected=$(echo "$expected" | LC_ALL=C sort)
check "tree: exactly the expected files" [ "$got" = "$expected" ]
[ "$got" = "$expected" ] || diff <(echo "$expected") <(echo "$got") | sed 's/^/    /'
check "tree: the program is executable" [ -x "$root/usr/games/mirelvon" ]

# validate NAME COMMAND...: a validator passes; what it says is shown.
validate() {
  local what=$1
  shift
  "$@" >"$work/validator.log" 2>&1
  check "$what" [ $? -eq 0 ]
  grep -v '^$' "$work/validator.log" | sed 's/^/    /'
}
validate "desktop entry: desktop-file-validate passes" \
  desktop-file-validate "$root/usr/share/applications/$id.desktop"
entry() { sed -n "s/^$1=//p" "$root/usr/share/applications/$id.desktop"; }
check "desktop entry: its icon is the installed one and it starts the program by name" \
  eval '[ "$(entry Icon)" = "$id" ] && [ "$(entry Exec)" = mirelvon ]'
check "desktop entry: an arcade game" [ "$(entry Categories)" = "Game;ArcadeGame;" ]

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
validate "metainfo: appstreamcli validate passes" appstreamcli validate --no-net "$metainfo"
version=$(sed -n 's/^project(Mirelvon VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
check "metainfo: its id and release $version" \
  eval 'grep -q "<id>$id</id>" "$metainfo" && grep -q "<release version=\"$version\"" "$metainfo"'
shipped=$root/usr/share/mirelvon/title.png
check "metainfo: the screenshot's size in it is the shipped picture's ($(size_of "$shipped"))" \
  grep -q "width=\"$(size_of "$shipped" | cut -dx -f1)\" height=\"$(size_of "$shipped" | cut -dx -f2)\"" \
  "$metainfo"

for px in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${px}x$px/apps/$id.png
  check "icon: ${px}x$px is that size" [ "$(size_of "$png")" = "${px}x$px" ]
done
check "icon: the scalable one is an SVG" grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
check "manual page: formats without warnings" \
  eval '[ -z "$(zcat "$root/usr/share/man/man6/mirelvon.6.gz" | groff -man -Tutf8 -ww -z 2>&1)" ]'

# === the installed game ======================================================
# Each start gets a home of its own; the game's folder is writable here, as it
# is for root in a real installation.
run_game() { # run_game NAME PROGRAM [shot]: starts it, Esc on the title
  local name=$1 program=$2
  mkdir -p "$work/$name/home"
  env -u XDG_CONFIG_HOME HOME="$work/$name/home" "$program" \
    >"$work/$name/stdout" 2>"$work/$name/stderr" &
  game_pid=$!
  if ! find_window "$game_pid"; then
    fail "$name: the game window did not appear"
    sed 's/^/    /' "$work/$name/stderr"
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
    return
  fi
  [ $# -ge 3 ] && shot "$3"
  last_key Escape
  wait_exit "$game_pid" 10
  game_pid=""
  check "$name: Esc on the title ends the game normally (status $status)" [ "$status" = 0 ]
  grep -q "ERROR: \|runtime error" "$work/$name/stderr" &&
    fail "$name: sanitizer report: $(head -c 2000 "$work/$name/stderr")"
}
bindir=$root/usr/games
user_file() { echo "$work/$1/home/.config/mirelvon/Mirelvon.ini"; }

# The screenshot is taken on a dense screen: the window at twice its size.
start_xvfb 192
run_game installed "$bindir/mirelvon" title
check "installed: the new settings file is in the player's folder" \
  grep -q '^Name=Mirelvon File' "$(user_file installed)"
check "installed: nothing was written beside the program" \
  [ "$(ls -A "$bindir")" = mirelvon ]
check "installed: the title is shown at twice its size ($(size_of "$work/title.png"))" \
  [ "$(size_of "$work/title.png")" = 1080x642 ]
check "installed: the title's blue message block and black ranking text" \
  eval '[ "$(count title 680x400+0+82 0000FF)" -gt 3000 ] &&
        [ "$(count title 340x440+700+160 000000)" -gt 800 ]'
if [ -n "${MIRELVON_UPDATE_SCREENSHOT:-}" ]; then
  cp "$work/title.png" "$src/packaging/screenshots/title.png"
  echo "note - packaging/screenshots/title.png updated"
fi

printf '[Basic]\r\nLastName=XYZ\r\n' >"$bindir/Mirelvon.ini"
run_game beside "$bindir/mirelvon"
check "beside: a file beside the installed program is read and saved there" \
  eval 'grep -q "^LastName=XYZ" "$bindir/Mirelvon.ini" && grep -q "^Name=Mirelvon File" "$bindir/Mirelvon.ini"'
check "beside: no file in the player's folder" [ ! -e "$work/beside/home/.config" ]
rm -f "$bindir/Mirelvon.ini"

mkdir -p "$work/portable"
cp "$bindir/mirelvon" "$work/portable/mirelvon"
run_game portable "$work/portable/mirelvon"
check "portable: a copy outside the installed tree keeps its file beside itself" \
  eval 'grep -q "^Name=Mirelvon File" "$work/portable/Mirelvon.ini" && [ ! -e "$work/portable/home/.config" ]'
stop_xvfb

if [ "$failures" -ne 0 ]; then
  echo "$failures install test(s) failed"
  exit 1
fi
echo "all install tests passed"
