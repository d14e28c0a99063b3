#!/usr/bin/env bash
# The Debian package end to end, on this machine (as root; CI runs as root):
# builds it, checks its control fields, its documents, its program's
# hardening (hardening-check) and the whole package against Debian's policy
# (lintian, pedantic tags included), installs it with apt-get, starts the
# installed game from the PATH under Xvfb as an ordinary user, plays into a
# stage and back, quits, and finds that user's settings file in
# ~/.config/mirelvon; then opens the run it kept as a file manager would
# (its MIME type, the menu entry that opens it, xdg-open) and watches it. Then the same as root, whose settings must not land in
# /usr/games either. Finally removes the package (and the test user when this
# script made it), leaving the machine as it was.
#
# Usage: tests/install/package.sh [BUILD-DIR]   (see scripts/package-deb.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
user=mirelvon-test
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root (it installs the package into this machine)"
  exit 1
fi
for tool in Xvfb xdotool xwd convert identify runuser useradd lintian hardening-check \
  dpkg-parsechangelog readelf xdg-mime xdg-open mimetype update-mime-database; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (./test installs it)"; exit 1; }
done
if dpkg-query -W -f='${Status}' mirelvon 2>/dev/null | grep -q 'ok installed'; then
  echo "package test: a mirelvon package is installed already; remove it first"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvon-package.XXXXXX")
chmod 755 "$work"
game_pid=""
made_user=""
installed=""
failures=0
. "$here/common.sh"
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 remove --purge -y -qq mirelvon >/dev/null 2>&1 ||
      dpkg --purge mirelvon >/dev/null 2>&1
  fi
  if [ -n "$made_user" ]; then
    userdel -r "$user" 2>/dev/null
  else
    rm -rf "$(getent passwd "$user" | cut -d: -f6)/.config/mirelvon"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# === the package =============================================================
deb=$("$src/scripts/package-deb.sh" "${1:-$src/build/package}" 2>"$work/package.log" | tail -n1)
if [ ! -f "$deb" ]; then
  tail -n 30 "$work/package.log"
  echo "FAIL - the package was not made"
  exit 1
fi
deb=$(realpath "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(Mirelvon VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
echo "     $(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(field Installed-Size) KiB"
echo "     Depends: $(field Depends)"
check "package: mirelvon $version, section games" \
  eval '[ "$(field Package)" = mirelvon ] && [ "$(field Version)" = "$version" ] &&
        [ "$(field Section)" = games ]'
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for p in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libx11-6 fonts-ipafont-gothic; do
  check "package: depends on $p" grep -qx "$p" <<<"$depends"
done

# --- its documents: Debian's copyright file and changelog, not LICENSE --------
contents=$work/contents
dpkg-deb -x "$deb" "$contents"
doc=$contents/usr/share/doc/mirelvon
check "package: its documents are the copyright file and the changelog" \
  [ "$(ls "$doc" 2>/dev/null | tr '\n' ' ')" = "changelog.gz copyright " ]
check "package: nothing in its data folder but the marker of an installed game" \
  [ "$(ls "$contents/usr/share/mirelvon" 2>/dev/null)" = installed ]
# The licence's text in the copyright file (its lines indented by one space,
# "." for an empty line) is LICENSE's, word for word.
license_in_copyright=$(awk '/^License: MIT$/ { text = 1; next } text && /^ / { print; next } { text = 0 }' \
  "$doc/copyright" | sed 's/^ //; s/^\.$//')
license_text=$(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE")
check "package: the copyright file's MIT licence is LICENSE's text" \
  eval '[ -n "$license_text" ] && [ "$license_in_copyright" = "$license_text" ]'
check "package: the copyright file's holder is LICENSE's, and it names its Source" \
  eval 'grep -qx "Copyright: $(sed -n "s/^Copyright (c) //p" "$src/LICENSE")" "$doc/copyright" &&
        grep -q "^Source: ." "$doc/copyright"'
# The changelog's newest entry is this version, of the date packaging/releases.txt gives it.
release_date=$(sed -n "s/^${version//./\\.} \([0-9-]*\)\$/\1/p" "$src/packaging/releases.txt")
zcat "$doc/changelog.gz" >"$work/changelog"
check "package: the changelog's newest entry is $version of $release_date" \
  eval '[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] && [ -n "$release_date" ] &&
        [ "$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)" = "$release_date" ]'

# --- hardening: the distribution's flags reached the program ------------------
# Control-flow protection needs every object linked in to be marked, the C
# library's start files included; where a program built with the flag here
# is not marked (Debian 12's start files are not), that line cannot pass for
# any program and is left out.
hardening_options=()
printf 'int main(void) { return 0; }\n' >"$work/marked.c"
if ! { cc -fcf-protection -o "$work/marked" "$work/marked.c" 2>/dev/null &&
  readelf -n "$work/marked" | grep -q 'x86 feature: IBT, SHSTK'; }; then
  hardening_options+=(--nocfprotection)
  echo "     hardening-check: control-flow protection left out: this system's C start files are not marked for it"
fi
hardening-check "${hardening_options[@]}" "$contents/usr/games/mirelvon" >"$work/hardening.log" 2>&1
hardening_status=$?
sed 's/^/     /' "$work/hardening.log"
check "package: hardening-check passes the packaged program" [ "$hardening_status" -eq 0 ]
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  check "package: hardening: $feature" grep -q "^ $feature: yes" "$work/hardening.log"
done

# --- lintian, every tag shown ---------------------------------------------------
# Tags let pass, each with its reason:
allowed_tags=(
  # The maintainer's address is a placeholder (mirelvon.invalid) until the
  # game has a public home; a lintian that knows the reserved name tags it.
  bogus-mail-host
)
lintian -EvIL +pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
sed 's/^/     lintian: /' "$work/lintian.log"
# One false finding let pass by its words, not its tag: the compiler keeps
# the message text " (process " as 8-byte immediates, " (proces" and "s ",
# which lintian's spelling check reads as the misspelling "proces".
tags=$(grep -v 'spelling-error-in-binary proces process ' "$work/lintian.log" |
  sed -n 's/^[EWIPXO]: [^ ]*: \([^ ]*\).*/\1/p' | sort -u)
unexpected=$(grep -vxF -f <(printf '%s\n' "${allowed_tags[@]}") <<<"$tags")
check "package: lintian ran (status $lintian_status)" [ "$lintian_status" -ne 2 ]
check "package: lintian -EvIL +pedantic gives no tag but the allowed ones${unexpected:+ (got: $(tr "\n" " " <<<"$unexpected"))}" \
  [ -z "$unexpected" ]

# === installed with apt-get ==================================================
installed=yes
if ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  echo "FAIL - apt-get install $deb"
  exit 1
fi
check "installed: the program is /usr/games/mirelvon" [ -x /usr/games/mirelvon ]

if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$user" || { echo "FAIL - useradd $user"; exit 1; }
  made_user=yes
fi
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.config/mirelvon"
check "user: a login shell finds the game on the PATH" \
  [ "$(runuser -l "$user" -c 'command -v mirelvon')" = /usr/games/mirelvon ]

start_xvfb 96
runtime=$work/runtime-user
mkdir -m 700 "$runtime"
chown "$user" "$runtime"
# A login shell of the user's own, with the system's PATH; only the display
# and a private runtime folder come from here.
runuser -l "$user" -c "DISPLAY=$DISPLAY XDG_RUNTIME_DIR=$runtime \
  DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/no-bus exec mirelvon" \
  >"$work/user.out" 2>&1 &
runner=$!
found=no
find_window "$runner" && found=yes
# runuser waits for the game, its child; that is the process to end if need be.
game_pid=$(ps -o pid= --ppid "$runner" | tr -d ' ' | head -n1)
if [ $found = yes ]; then
  shot title
  check "user: the title screen" [ "$(count title 340x200+0+41 0000FF)" -gt 800 ]
  key Return
  sleep 0.5
  shot stage
  check "user: a stage with its red walls and lime goal" \
    eval '[ "$(count stage 540x280+0+41 FF0000)" -gt 1000 ] && [ "$(count stage 2x280+538+41 00FF00)" -gt 50 ]'
  sleep 1.5
  key Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
  sleep 3 # into the top wall: the failure message
  key Escape
  sleep 0.5
  last_key Escape
  wait_exit "$runner" 15
  check "user: Esc after giving up and on the title ends the game (status $status)" [ "$status" = 0 ]
  [ "$status" = 0 ] || sed 's/^/    /' "$work/user.out"
  [ "$status" = 0 ] && game_pid=""
else
  fail "user: the game window did not appear"
  sed 's/^/    /' "$work/user.out"
fi
ini=$home/.config/mirelvon/Mirelvon.ini
check "user: the settings file is in ~/.config/mirelvon, the user's own" \
  eval '[ "$(stat -c %U "$ini" 2>/dev/null)" = "$user" ] && grep -q "^Name=Mirelvon File" "$ini"'
check "user: nothing written beside the program" [ ! -e /usr/games/Mirelvon.ini ]

# --- a replay file opens with a double-click ------------------------------------
# The file manager's way, as xdg-open takes it: the file's type from the
# system's MIME database, the menu entry that opens that type, its Exec line.
replay=$(ls "$home/.config/mirelvon/replays/"*.mrv 2>/dev/null | head -n1)
check "user: the run given up is kept as a replay" [ -n "$replay" ]
cp "$src/tests/replays/normal-gave-up.mrv" "$work/a-run-without-its-ending"
chmod 644 "$work/a-run-without-its-ending"
as_user() { runuser -u "$user" -- env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" "$@"; }
check "mime: xdg-mime query filetype knows a kept run as application/x-mirelvon-replay" \
  eval '[ -n "$replay" ] && [ "$(as_user xdg-mime query filetype "$replay")" = application/x-mirelvon-replay ]'
check "mime: and a replay by its first bytes, whatever its name" \
  [ "$(as_user xdg-mime query filetype "$work/a-run-without-its-ending")" = application/x-mirelvon-replay ]
check "mime: the game's menu entry is the one that opens replays" \
  [ "$(as_user xdg-mime query default application/x-mirelvon-replay)" = org.mirelvon.Mirelvon.desktop ]
if [ -n "$replay" ]; then
  cp "$ini" "$work/ini-before-watching"
  runuser -l "$user" -c "DISPLAY=$DISPLAY XDG_RUNTIME_DIR=$runtime \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/no-bus exec xdg-open '$replay'" \
    >"$work/open.out" 2>&1 &
  runner=$!
  if find_window "$runner"; then
    game_pid=$(pgrep -u "$user" -x mirelvon | head -n1)
    sleep 1.5 # past the start messages of the run's first stage
    shot opened
    check "open: xdg-open on the kept run watches it: its stage with red walls and lime goal" \
      eval '[ "$(count opened 540x280+0+41 FF0000)" -gt 1000 ] && [ "$(count opened 2x280+538+41 00FF00)" -gt 50 ]'
    last_key Escape
    wait_exit "$runner" 15
    check "open: Esc stops watching and ends the game (status $status)" [ "$status" = 0 ]
    [ "$status" = 0 ] && game_pid=""
    [ "$status" = 0 ] || sed 's/^/    /' "$work/open.out"
    check "open: watching left the settings file as it was" cmp -s "$ini" "$work/ini-before-watching"
  else
    fail "open: xdg-open on a replay showed no game window"
    sed 's/^/    /' "$work/open.out"
  fi
fi

# Root could write into /usr/games, but the installed game knows better.
mkdir -p "$work/root-home"
env -u XDG_CONFIG_HOME HOME="$work/root-home" PATH="/usr/bin:/bin:/usr/games" \
  XDG_RUNTIME_DIR="$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" mirelvon \
  >"$work/root.out" 2>&1 &
game_pid=$!
if find_window "$game_pid"; then
  last_key Escape
  wait_exit "$game_pid" 10
  check "root: Esc on the title ends the game (status $status)" [ "$status" = 0 ]
  [ "$status" = 0 ] && game_pid=""
else
  fail "root: the game window did not appear"
  sed 's/^/    /' "$work/root.out"
fi
check "root: the settings file is in root's ~/.config/mirelvon, not in /usr/games" \
  eval '[ -s "$work/root-home/.config/mirelvon/Mirelvon.ini" ] && [ ! -e /usr/games/Mirelvon.ini ]'
stop_xvfb

# === removed again ===========================================================
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 remove --purge -y -qq mirelvon >"$work/remove.log" 2>&1
installed=""
check "removed: no package, no program, no data folder left" \
  eval '! dpkg-query -W -f="\${Status}" mirelvon 2>/dev/null | grep -q "ok installed" &&
        [ ! -e /usr/games/mirelvon ] && [ ! -e /usr/share/mirelvon ]'

if [ "$failures" -ne 0 ]; then
  echo "$failures package test(s) failed"
  exit 1
fi
echo "all package tests passed"
