#!/usr/bin/env bash
# Makes the Debian package of the game with CPack from a release build of
# the game alone (no tests, no benchmarks) and prints the package's path.
# The game is built for the prefix /usr with the distribution's compiler and
# linker flags (dpkg-buildflags, with every hardening feature: stack
# protector, fortified functions, read-only relocations bound at start, stack
# clash and control-flow protection), as a distribution builds its packages.
# Its Depends come from the program's shared libraries (dpkg-shlibdeps) plus
# the font the game loads by name.
#
# Usage: scripts/package-deb.sh [BUILD-DIR]   (default build/package; a
#        folder of its own, since its flags differ from the other builds')
# Then:  sudo apt-get install ./build/package/mirelvon_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
mirelvon_ensure_packages "${MIRELVON_BUILD_PACKAGES[@]}" dpkg-dev file
build=${1:-build/package}
# CMake takes no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go
# with the compiler's. Given on every run, so a folder configured before
# gets them too.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# Stack clash protection and control-flow protection joined the hardening
# features after dpkg 1.21 (Debian 12): where dpkg does not know them yet,
# the flags newer ones give are added here, for the processors that have them.
features=$(dpkg-buildflags --query-features hardening | sed -n 's/^Feature: //p')
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
if ! grep -qx stackclash <<<"$features"; then
  case $arch in
    amd64 | arm64 | armhf | armel | i386 | ppc64el | riscv64 | s390x)
      CXXFLAGS+=" -fstack-clash-protection" ;;
  esac
fi
if ! grep -qx branch <<<"$features" && ! grep -qx cfprotection <<<"$features"; then
  case $arch in
    amd64 | i386) CXXFLAGS+=" -fcf-protection" ;;
    arm64) CXXFLAGS+=" -mbranch-protection=standard" ;;
  esac
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DMIRELVON_BUILD_TESTS=OFF \
  -DMIRELVON_BUILD_BENCH=OFF -DMIRELVON_WERROR="${MIRELVON_WERROR:-OFF}" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >&2
cmake --build "$build" --target mirelvon >&2
rm -f "$build"/mirelvon_*.deb
(cd "$build" && cpack -G DEB) >&2
ls "$build"/mirelvon_*.deb
