#!/usr/bin/env bash
# Builds mirelvon.exe for 64- and 32-bit Windows and packs each, with a text
# of the keys and the settings (README.txt) and the licences (LICENSE.txt),
# into build/packages/Mirelvon-<version>-win64.zip and -win32.zip, and into an
# installer, Mirelvon-<version>-setup-x64.exe and -x86.exe (makensis, Debian
# package nsis). The version is the one the top CMakeLists.txt gives the
# project.
#
# Usage: scripts/package-windows.sh [--test] [win64|win32]...   (both by default)
#   --test: then installs, plays and uninstalls the x64 installer under Wine
#   (tests/win32/installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
test_installer=0
if [ "${1:-}" = --test ]; then
  test_installer=1
  shift
fi
# The toolchains, the icon's and the installer's tools, and for --test Wine
# and the window tests' tools, installed as ./play installs its own.
. scripts/deps.sh
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix icoutils nsis)
if [ $test_installer = 1 ]; then
  mirelvon_ensure_architectures i386
  packages+=(wine wine64 wine32:i386 xvfb xdotool x11-apps imagemagick python3)
fi
mirelvon_ensure_packages "${packages[@]}"
version=$(sed -n 's/^project(Mirelvon VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
out=build/packages
mkdir -p "$out"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win64 win32)

for target in "${targets[@]}"; do
  case $target in
    win64) preset=windows-x64 triple=x86_64-w64-mingw32 arch=x64 ;;
    win32) preset=windows-x86 triple=i686-w64-mingw32 arch=x86 ;;
    *) echo "unknown target $target (win64 or win32)" >&2; exit 2 ;;
  esac
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target mirelvon -j2
  name=Mirelvon-$version-$target
  stage=$(mktemp -d)
  mkdir "$stage/$name"
  # The symbols stay in the build; the player gets the program alone.
  "$triple-strip" -o "$stage/$name/mirelvon.exe" "build/$preset/mirelvon.exe"
  # A Windows text file: CR LF line ends.
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' platform/win32/package/README.txt \
    >"$stage/$name/README.txt"
  # The game's licence, then the notices of what is linked into the program.
  { cat LICENSE; echo; echo; cat platform/win32/package/THIRD-PARTY.txt; } | sed 's/$/\r/' \
    >"$stage/$name/LICENSE.txt"
  rm -f "$out/$name.zip"
  (cd "$stage" && cmake -E tar cf "$OLDPWD/$out/$name.zip" --format=zip "$name")
  echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes): mirelvon.exe" \
    "$(stat -c %s "$stage/$name/mirelvon.exe") bytes ($(stat -c %s "build/$preset/mirelvon.exe") as built)"
  setup=Mirelvon-$version-setup-$arch.exe
  makensis -V2 -DVERSION="$version" -DARCH="$arch" -DSTAGE="$stage/$name" \
    -DICON="$PWD/build/$preset/resources/mirelvon.ico" -DOUTFILE="$PWD/$out/$setup" \
    platform/win32/package/installer.nsi
  echo "$out/$setup ($(stat -c %s "$out/$setup") bytes)"
  rm -rf "$stage"
done
if [ $test_installer = 1 ] && [ -f "$out/Mirelvon-$version-setup-x64.exe" ]; then
  tests/win32/installer.sh "$out/Mirelvon-$version-setup-x64.exe" build/windows-x64/wine-installer-prefix
fi
