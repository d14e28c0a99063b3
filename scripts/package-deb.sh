#!/usr/bin/env bash
# Makes the Debian package of the game with CPack from a release build of
# the game alone (no tests, no benchmarks) and prints the package's path.
# Its Depends come from the program's shared libraries (dpkg-shlibdeps) plus
# the font the game loads by name.
#
# Usage: scripts/package-deb.sh [BUILD-DIR]   (default build/package)
# Then:  sudo apt-get install ./build/package/mirelvon_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
mirelvon_ensure_packages "${MIRELVON_BUILD_PACKAGES[@]}" dpkg-dev file
build=${1:-build/package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRELVON_BUILD_TESTS=OFF \
    -DMIRELVON_BUILD_BENCH=OFF -DMIRELVON_WERROR="${MIRELVON_WERROR:-OFF}" >&2
fi
cmake --build "$build" --target mirelvon >&2
rm -f "$build"/mirelvon_*.deb
(cd "$build" && cpack -G DEB) >&2
ls "$build"/mirelvon_*.deb
