#!/usr/bin/env bash
# The installed tree: cmake --install into a DESTDIR under the prefix /usr,
# then the exact file list, the desktop entry and the AppStream metainfo
# through their validators (pedantic), the release and its date against
# packaging/releases.txt, the icons' sizes, the manual page (man --warnings,
# its sections, keys and options), and the installed game itself
# under Xvfb: as an installed copy it keeps a new settings file in the
# player's folder even where it could write beside itself (root can), while a
# file beside it still wins, and a copy of the program moved out of the tree
# keeps its file beside itself.
#
# The screenshots taken here, of the title and of a stage in play, are the
# ones the metainfo shows; with MIRELVON_UPDATE_SCREENSHOT=1 they replace
# packaging/screenshots/title.png and play.png.
#
# Usage: tree.sh BUILD-DIR SOURCE-DIR
set -uo pipefail
build=${1:?usage: tree.sh BUILD-DIR SOURCE-DIR}
src=${2:?usage: tree.sh BUILD-DIR SOURCE-DIR}
here=$(cd "$(dirname "$0")" && pwd)
id=org.mirelvon.Mirelvon
for tool in desktop-file-validate appstreamcli man identify; do # and the harness's, in common.sh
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
# The Debian copyright file and changelog are the package's alone
# (tests/install/package.sh); every installation has the licence.
expected="usr/games/mirelvon
usr/share/applications/$id.desktop
usr/share/doc/mirelvon/LICENSE"
for px in 128 16 24 256 32 48 64; do
  expected+=$'\n'"usr/share/icons/hicolor/${px}x$px/apps/$id.png"
done
expected+="
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man6/mirelvon.6.gz
usr/share/metainfo/$id.metainfo.xml
usr/share/mime/packages/$id.xml
usr/share/mirelvon/installed"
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
  eval '[ "$(entry Icon)" = "$id" ] && [ "$(entry Exec)" = "mirelvon %f" ]'
check "desktop entry: it opens replay files, the type the tree declares" \
  eval '[ "$(entry MimeType)" = "application/x-mirelvon-replay;" ] &&
        grep -q "<mime-type type=\"application/x-mirelvon-replay\">" "$root/usr/share/mime/packages/$id.xml"'
check "desktop entry: an arcade game" [ "$(entry Categories)" = "Game;ArcadeGame;" ]

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
# A software centre hides a game with no content rating, so its absence is
# an error here and not the validator's mere warning.
validate "metainfo: appstreamcli validate --pedantic passes, a content rating required" \
  appstreamcli validate --pedantic --no-net --override=content-rating-missing=error "$metainfo"
version=$(sed -n 's/^project(Mirelvon VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
# The newest release in packaging/releases.txt, where its date comes from.
release_date=$(sed -n "s/^${version//./\\.} \([0-9-]*\)\$/\1/p" "$src/packaging/releases.txt")
check "metainfo: its id and release $version of $release_date, described" \
  eval 'grep -q "<id>$id</id>" "$metainfo" && [ -n "$release_date" ] &&
        grep -A1 "<release version=\"$version\" date=\"$release_date\">" "$metainfo" | grep -q "<description>"'
check "metainfo: keyboard and gamepad" \
  eval 'grep -q "<control>keyboard</control>" "$metainfo" && grep -q "<control>gamepad</control>" "$metainfo"'
for picture in title play; do
  shipped=$src/packaging/screenshots/$picture.png
  check "metainfo: the $picture screenshot's size in it is the picture's ($(size_of "$shipped"))" \
    grep -q "width=\"$(size_of "$shipped" | cut -dx -f1)\" height=\"$(size_of "$shipped" | cut -dx -f2)\">.*/$picture.png<" \
    "$metainfo"
done

for px in 16 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${px}x$px/apps/$id.png
  check "icon: ${px}x$px is that size" [ "$(size_of "$png")" = "${px}x$px" ]
done
check "icon: the scalable one is an SVG" grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
manpage=$root/usr/share/man/man6/mirelvon.6.gz
check "manual page: formats without warnings (groff -ww)" \
  eval '[ -z "$(zcat "$manpage" | groff -man -Tutf8 -ww -z 2>&1)" ]'
check "manual page: man --warnings finds nothing" \
  eval '[ -z "$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)" ]'
check "manual page: of version $version, dated $release_date" \
  eval 'zcat "$manpage" | grep -qx "\.TH MIRELVON 6 $release_date \"Mirelvon $version\" \"Games\""'
# Every section a reader looks for, every key and both options.
for section in OPTIONS KEYS CONTROLLER ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO"; do
  check "manual page: has $section" eval 'zcat "$manpage" | grep -qx "\.SH $section"'
done
man_text=$(zcat "$manpage" | MANWIDTH=200 man -l - 2>/dev/null)
for word in Return Esc F11 Alt+Return keypad "Name entry" --help --version XDG_CONFIG_HOME HOME \
  DISPLAY SDL_VIDEODRIVER Mirelvon.ini.lock .config/mirelvon/Mirelvon.ini --replay --verify \
  FILE.mrv replays/ "1 to 5"; do
  check "manual page: tells of $word" grep -qF -- "$word" <<<"$man_text"
done

# === the installed game ======================================================
# The options the manual page tells of, without any display.
check "installed: --version prints the version, without a display" \
  eval '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/mirelvon" --version)" = "Mirelvon $version" ]'
check "installed: --help prints a usage, without a display" \
  eval 'env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/mirelvon" --help | grep -q "^Usage: mirelvon"'
# Each start gets a home of its own; the game's folder is writable here, as it
# is for root in a real installation.
run_game() { # run_game NAME PROGRAM [SHOT [PLAY]]: starts it, takes SHOT of
  # the title, runs PLAY (which ends on the title again), then Esc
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
  [ $# -ge 4 ] && "$4"
  last_key Escape
  wait_exit "$game_pid" 10
  # A game left running would take the next one's keys: its window has the same name.
  if [ "$status" = timeout ]; then
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  fi
  game_pid=""
  check "$name: Esc on the title ends the game normally (status $status)" [ "$status" = 0 ]
  grep -q "ERROR: \|runtime error" "$work/$name/stderr" &&
    fail "$name: sanitizer report: $(head -c 2000 "$work/$name/stderr")"
}
bindir=$root/usr/games
user_file() { echo "$work/$1/home/.config/mirelvon/Mirelvon.ini"; }

# wait_blue SHOT shown|gone: waits up to 6 s for the playfield's blue
# message text to show or to go, taking SHOT the while.
wait_blue() {
  local n
  for _ in $(seq 60); do
    shot "$1"
    n=$(count "$1" 1080x560+0+82 0000FF)
    if [ "$2" = shown ]; then [ "$n" -gt 0 ] && return 0; else [ "$n" -eq 0 ] && return 0; fi
    sleep 0.1
  done
  return 1
}
# Stage 2 of the Normal mode in play, its trail drawn: from the title one
# stage on, start, steer, and shoot before the dot reaches the first wall;
# then thrust it into the frame and give up, back to the title. The dot
# starts at a random height: it swerves away from the nearer edge first.
play() {
  local y away back
  key Right Return
  wait_blue start shown && wait_blue start gone
  shot start
  # The dot's row (in the window's pixels) on the left edge of the field.
  y=$(convert "$work/start.png" -crop 2x560+4+82 +repage txt:- |
    awk -F'[,:]' '/#000000/ { print $2; exit }')
  if [ "${y:-0}" -gt 280 ]; then away=Up back=Down; else away=Down back=Up; fi
  key Right "$away"
  sleep 0.8
  key "$back" "$back"
  sleep 0.8
  key "$away"
  sleep 0.6
  shot play
  key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
  wait_blue failed shown || fail "installed: no failure message after the dot hit the frame"
  key Escape
  wait_blue title shown
}

# The screenshots are taken on a dense screen: the window at twice its size.
start_xvfb 192
run_game installed "$bindir/mirelvon" title play
check "installed: the new settings file is in the player's folder" \
  grep -q '^Name=Mirelvon File' "$(user_file installed)"
check "installed: nothing was written beside the program" \
  [ "$(ls -A "$bindir")" = mirelvon ]
check "installed: the title is shown at twice its size ($(size_of "$work/title.png"))" \
  [ "$(size_of "$work/title.png")" = 1080x642 ]
check "installed: the title's blue message block and black ranking text" \
  eval '[ "$(count title 680x400+0+82 0000FF)" -gt 3000 ] &&
        [ "$(count title 340x440+700+160 000000)" -gt 800 ]'
if [ -f "$work/play.png" ]; then
  play_pixels="red $(count play 1080x560+0+82 FF0000), lime $(count play 4x560+1076+82 00FF00)"
  play_pixels+=", trail $(count play 1072x552+4+86 000000), message $(count play 1080x560+0+82 0000FF)"
fi
check "installed: a stage in play at twice its size: red walls, the lime goal, a black trail, no message (${play_pixels:-no picture})" \
  eval '[ "$(size_of "$work/play.png")" = 1080x642 ] &&
        [ "$(count play 1080x560+0+82 FF0000)" -gt 4000 ] && [ "$(count play 4x560+1076+82 00FF00)" -gt 100 ] &&
        [ "$(count play 1072x552+4+86 000000)" -gt 200 ] && [ "$(count play 1080x560+0+82 0000FF)" -eq 0 ]'
if [ -n "${MIRELVON_UPDATE_SCREENSHOT:-}" ]; then
  for picture in title play; do
    # without time stamps: the same picture taken again changes no byte
    convert "$work/$picture.png" -strip -define png:exclude-chunks=date,time \
      "$src/packaging/screenshots/$picture.png"
    echo "note - packaging/screenshots/$picture.png updated"
  done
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
