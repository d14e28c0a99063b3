#!/usr/bin/env bash
# The Windows installer under Wine, as a player meets it: a silent install
# (/S) into a Wine prefix of the test's own, every file, the Start-menu
# shortcut, the Apps & features entry and the registration of replay files
# (.mrv under HKCU\Software\Classes) checked; the game started from the
# shortcut's target on a private Xvfb and a stage played; a silent uninstall
# that removes all of it and keeps the player's Mirelvon.ini (the ranking)
# byte for byte; then an uninstall with /REMOVESETTINGS that leaves nothing.
# A .mrv the player gave to another program stays with it on uninstall.
#
# Usage: installer.sh path/to/Mirelvon-<version>-setup-x64.exe [PREFIX-FOLDER]
set -uo pipefail
[ -n "${WINDOW_TEST_DEBUG:-}" ] && set -x
setup=$(realpath "${1:?usage: installer.sh SETUP.exe [PREFIX-FOLDER]}")
version=$(basename "$setup" | sed -n 's/^Mirelvon-\(.*\)-setup-x64\.exe$/\1/p')
[ -n "$version" ] || { echo "not an x64 installer's name: $setup"; exit 2; }
# shellcheck source=tests/window/harness.sh
. "$(dirname "$0")/../window/harness.sh"
need_tools Xvfb xdotool xwd convert wine python3
# The installer is the program Wine runs first; the game is started from
# the shortcut's target below.
use_wine_game "$setup" "${2:-$(dirname "$setup")/wine-installer-prefix}"
start_xvfb 96
wine_prefix

key_path='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelvon'
user=""
for u in "$prefix"/drive_c/users/*; do
  [ "${u##*/}" = Public ] || user=${u##*/}
done
home="$prefix/drive_c/users/$user"
dir="$home/AppData/Local/Programs/Mirelvon"
windir="C:\\users\\$user\\AppData\\Local\\Programs\\Mirelvon"
link="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mirelvon.lnk"
wine_quiet() { "$loader" "$@" </dev/null >>"$work/wine.log" 2>&1; }
# reg_value NAME: the value of the uninstall entry, as reg query prints it
reg_value() {
  "$loader" reg query "$key_path" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
entry_gone() { ! "$loader" reg query "$key_path" </dev/null >/dev/null 2>&1; }
# The registration of replay files: reg_at KEY [NAME] gives a value ("" the
# key's default) as reg query prints it; gone KEY says the key is not there.
classes='HKCU\Software\Classes'
reg_at() {
  local flag=(/ve)
  [ -n "${2:-}" ] && flag=(/v "$2")
  "$loader" reg query "$1" "${flag[@]}" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^.*[[:space:]]REG_[A-Z_]*[[:space:]]*//p'
}
gone() { ! "$loader" reg query "$1" </dev/null >/dev/null 2>&1; }
replays_unregistered() { gone "$classes\.mrv" && gone "$classes\Mirelvon.Replay"; }
# The target a shell link names: the local base path of its LinkInfo.
link_target() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags, = struct.unpack_from("<I", d, 0x14)
at = 0x4C
if flags & 1:  # an ID list first
    at += 2 + struct.unpack_from("<H", d, at)[0]
if flags & 2:
    base, = struct.unpack_from("<I", d, at + 16)
    print(d[at + base:d.index(b"\0", at + base)].decode("mbcs" if sys.platform == "win32" else "latin-1"))
PY
}
unix_path() { echo "$1" | sed -e "s|^C:|$prefix/drive_c|" -e 's|\\|/|g'; }

# A clean start: what a former run may have left goes first.
rm -rf "$dir" "$link"
"$loader" reg delete "$key_path" /f </dev/null >/dev/null 2>&1
"$loader" reg delete "$classes\.mrv" /f </dev/null >/dev/null 2>&1
"$loader" reg delete "$classes\Mirelvon.Replay" /f </dev/null >/dev/null 2>&1
"$server" -w

# === 1. a silent install =====================================================
check "before: no program folder, no shortcut, no Apps & features entry" \
  eval '[ ! -e "$dir" ] && [ ! -e "$link" ] && entry_gone'
wine_quiet "$setup" /S
"$server" -w
for f in mirelvon.exe README.txt LICENSE.txt uninstall.exe; do
  check "install: $f in the player's program folder" [ -s "$dir/$f" ]
done
check "install: nothing else in the folder" \
  [ "$(ls "$dir" | sort | tr '\n' ' ')" = "LICENSE.txt README.txt mirelvon.exe uninstall.exe " ]
check "install: the Start-menu shortcut starts the installed mirelvon.exe" \
  [ "$(link_target "$link")" = "$windir\\mirelvon.exe" ]
check "entry: DisplayName Mirelvon" [ "$(reg_value DisplayName)" = Mirelvon ]
check "entry: DisplayVersion $version" [ "$(reg_value DisplayVersion)" = "$version" ]
check "entry: Publisher" [ "$(reg_value Publisher)" = "Mirelvon team" ]
check "entry: DisplayIcon the program's own icon" [ "$(reg_value DisplayIcon)" = "$windir\\mirelvon.exe,0" ]
check "entry: InstallLocation" [ "$(reg_value InstallLocation)" = "$windir" ]
check "entry: UninstallString" [ "$(reg_value UninstallString)" = "\"$windir\\uninstall.exe\"" ]
check "entry: QuietUninstallString" [ "$(reg_value QuietUninstallString)" = "\"$windir\\uninstall.exe\" /S" ]
kb=$(($(du -k --apparent-size -c "$dir"/* | tail -n1 | cut -f1)))
size=$(($(reg_value EstimatedSize)))
check "entry: EstimatedSize $size KB, the folder's $kb KB" eval '[ $((size - kb)) -ge -4 ] && [ $((size - kb)) -le 4 ]'
check "entry: no Modify or Repair buttons" \
  eval '[ "$(reg_value NoModify)" = 0x1 ] && [ "$(reg_value NoRepair)" = 0x1 ]'
check "replays: .mrv is the game's Mirelvon.Replay, of type application/x-mirelvon-replay" \
  eval '[ "$(reg_at "$classes\.mrv")" = Mirelvon.Replay ] &&
        [ "$(reg_at "$classes\.mrv" "Content Type")" = application/x-mirelvon-replay ]'
check "replays: Mirelvon.Replay opens a file with --replay, with the program's icon" \
  eval '[ "$(reg_at "$classes\Mirelvon.Replay\shell\open\command")" = "\"$windir\\mirelvon.exe\" --replay \"%1\"" ] &&
        [ "$(reg_at "$classes\Mirelvon.Replay\DefaultIcon")" = "$windir\\mirelvon.exe,0" ]'

# === 2. the installed game, started from the shortcut's target =============
# A ranking the player already has, to see it survive everything below.
printf '[Basic]\r\nLastName=KEI\r\n[Score0]\r\nScore=4321\r\nName=KEI\r\nStartStage=1\r\nLastStage=3\r\nMode=0\r\n' \
  >"$dir/Mirelvon.ini"
target=$(unix_path "$(link_target "$link")")
(cd "$home" && exec "$loader" "$target" >"$work/game.out" 2>&1) &
game_pid=$!
if ! wait_window "$game_pid" 120; then
  fail "the installed game's window did not appear"
  sed 's/^/    /' "$work/game.out"
  exit 1
fi
sleep 0.5
shot title
check "game: the title with its ranking panel" \
  eval '[ "$(count title 170x220+350+80 000000)" -ge 200 ]'
key Return
sleep 0.3
shot ready
check "game: Return starts a stage (red walls, the lime goal)" \
  eval '[ "$(count ready 540x280+0+41 FF0000)" -ge 1000 ] && [ "$(count ready 540x280+0+41 00FF00)" -ge 100 ]'
# The start messages in blue go, then a push up: the dot drifts into the top
# band and the failure shows in blue.
blue() { # blue shown|gone
  for _ in $(seq 100); do
    shot play
    case "$1$(count play 540x280+0+41 0000FF)" in
      gone0) return 0 ;;
      gone*) ;;
      shown0) ;;
      shown*) return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
failed=0
blue gone && key Up && blue shown && failed=1
check "game: pushed up, the dot ends its attempt on the wall" [ $failed = 1 ]
key Escape # give up the run: back on the title
sleep 0.5
last_key Escape
wait_exit 20
check "game: Esc on the title ends it normally (status $status)" [ "$status" = 0 ]
check "game: the settings file written beside the installed program" \
  eval 'grep -q "^Name=Mirelvon File" "$dir/Mirelvon.ini" && grep -q "^Name=KEI" "$dir/Mirelvon.ini"'
check "game: nothing written to %APPDATA%" [ ! -e "$home/AppData/Roaming/Mirelvon" ]
check "game: the run given up is kept in replays beside the program" \
  eval '[ "$(ls "$dir/replays" | grep -c "\.mrv$")" -ge 1 ]'
cp "$dir/Mirelvon.ini" "$work/kept.ini"
cp -r "$dir/replays" "$work/kept-replays"

# A double-click itself cannot be tried here: Wine's ShellExecute (start)
# reads HKCR without the player's HKCU\Software\Classes, which Windows
# merges into it, and says no program opens the file.

# === 3. a silent uninstall keeps the ranking ================================
wine_quiet "$dir/uninstall.exe" /S
"$server" -w
check "uninstall: the program, its texts and the uninstaller are gone" \
  eval '[ ! -e "$dir/mirelvon.exe" ] && [ ! -e "$dir/README.txt" ] && [ ! -e "$dir/LICENSE.txt" ] &&
        [ ! -e "$dir/uninstall.exe" ]'
check "uninstall: the Start-menu shortcut is gone" [ ! -e "$link" ]
check "uninstall: the Apps & features entry is gone" entry_gone
check "uninstall: .mrv and Mirelvon.Replay are gone from HKCU\Software\Classes" replays_unregistered
check "uninstall: Mirelvon.ini and the kept runs stay byte for byte, alone in their folder" \
  eval 'cmp -s "$dir/Mirelvon.ini" "$work/kept.ini" && diff -r -q "$dir/replays" "$work/kept-replays" &&
        [ "$(ls -A "$dir" | tr "\n" " ")" = "Mirelvon.ini replays " ]'

# === 4. installed again over the kept file, then removed with it ==============
wine_quiet "$setup" /S
"$server" -w
check "reinstall: the kept ranking is still there" cmp -s "$dir/Mirelvon.ini" "$work/kept.ini"
wine_quiet "$dir/uninstall.exe" /S /REMOVESETTINGS
"$server" -w
check "uninstall /REMOVESETTINGS: the folder is gone, settings, kept runs and all" [ ! -e "$dir" ]
check "uninstall /REMOVESETTINGS: no shortcut, no entry, no registration" \
  eval '[ ! -e "$link" ] && entry_gone && replays_unregistered'

# === 5. a .mrv the player gave to another program since stays that program's ==
wine_quiet "$setup" /S
"$server" -w
check "install again: the uninstaller and .mrv registered" \
  eval '[ -f "$dir/uninstall.exe" ] && [ "$(reg_at "$classes\.mrv")" = Mirelvon.Replay ]'
"$loader" reg add "$classes\.mrv" /ve /d Other.Viewer /f </dev/null >/dev/null 2>&1
"$server" -w
check "another program takes .mrv" [ "$(reg_at "$classes\.mrv")" = Other.Viewer ]
wine_quiet "$dir/uninstall.exe" /S /REMOVESETTINGS
"$server" -w
what="uninstall: .mrv chosen for another program keeps it; the game's class goes"
if [ "$(reg_at "$classes\.mrv")" = Other.Viewer ] && gone "$classes\Mirelvon.Replay"; then
  ok "$what"
else
  fail "$what"
  echo "    .mrv: \"$(reg_at "$classes\.mrv")\"; the game's class: $(gone "$classes\Mirelvon.Replay" && echo gone || echo kept);" \
    "the program folder: $(ls -A "$dir" 2>/dev/null | tr '\n' ' ')"
fi
"$loader" reg delete "$classes\.mrv" /f </dev/null >/dev/null 2>&1

finish "installer tests"
