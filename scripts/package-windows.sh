#!/usr/bin/env bash
# Builds mirelvon.exe for 64- and 32-bit Windows and packs each with a short
# text of the keys into build/packages/Mirelvon-<version>-win64.zip and
# -win32.zip. The version is the one the top CMakeLists.txt gives the project.
#
# Usage: scripts/package-windows.sh [win64|win32]...   (both by default)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Mirelvon VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
out=build/packages
mkdir -p "$out"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win64 win32)

for target in "${targets[@]}"; do
  case $target in
    win64) preset=windows-x64 triple=x86_64-w64-mingw32 ;;
    win32) preset=windows-x86 triple=i686-w64-mingw32 ;;
    *) echo "unknown target $target (win64 or win32)" >&2; exit 2 ;;
  esac
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target mirelvon
  name=Mirelvon-$version-$target
  stage=$(mktemp -d)
  mkdir "$stage/$name"
  # The symbols stay in the build; the player gets the program alone.
  "$triple-strip" -o "$stage/$name/mirelvon.exe" "build/$preset/mirelvon.exe"
  # A Windows text file: CR LF line ends.
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' platform/win32/package/README.txt \
    >"$stage/$name/README.txt"
  rm -f "$out/$name.zip"
  (cd "$stage" && cmake -E tar cf "$OLDPWD/$out/$name.zip" --format=zip "$name")
  echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes): mirelvon.exe" \
    "$(stat -c %s "$stage/$name/mirelvon.exe") bytes ($(stat -c %s "build/$preset/mirelvon.exe") as built)"
  rm -rf "$stage"
done
