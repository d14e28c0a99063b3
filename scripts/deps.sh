# Sourced by ./play and ./test: makes sure the system packages are there.
# On Debian and Ubuntu the missing ones are installed with apt-get (through
# sudo when not root); elsewhere their names are printed.

MIRELVON_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev
  libfontconfig-dev fonts-ipafont-gothic
  # runs' links unpacked
  zlib1g-dev)
MIRELVON_TEST_PACKAGES=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool
  x11-apps x11-utils strace imagemagick desktop-file-utils appstream groff-base dpkg-dev file evilwm
  # a settings file shared through an access control list (setfacl, getfacl)
  acl)
# ./test --cross: the unit suite built for ARM64 and 32-bit x86 Linux (run
# under qemu-user) and for 32- and 64-bit Windows (mingw-w64, run under Wine,
# which needs its 32-bit half from the i386 architecture). GoogleTest for
# Windows is built from libgtest-dev's sources.
MIRELVON_CROSS_ARCHITECTURES=(arm64 i386)
MIRELVON_CROSS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  # zlib for the Windows programs (runs' links unpacked)
  libz-mingw-w64-dev
  g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64
  zlib1g-dev:arm64
  g++-i686-linux-gnu libc6:i386 libstdc++6:i386 libgtest-dev:i386 zlib1g-dev:i386
  wine wine64 wine32:i386
  # the Windows window tests click the close box through the X protocol
  python3
  # the Windows program's icon (icotool) and its resources read back
  # (wrestool); the installer (makensis)
  icoutils nsis
  # the Debian package's checks: Debian's policy and the program's hardening;
  # a replay file opened as a file manager does (its type, xdg-open)
  lintian devscripts shared-mime-info xdg-utils libfile-mimeinfo-perl)

# The browser's build (./test --cross, ./play --web, scripts/package-web.sh):
# emscripten for WebAssembly (its optimiser runs on node), GoogleTest's
# sources for the suite under node, headless Chromium and a DevTools client
# for the page's tests (Debian's Python, /usr/bin/python3), zip for the
# package.
MIRELVON_WEB_PACKAGES=(emscripten nodejs googletest chromium python3-websocket zip)

# Waits for another apt or dpkg run to finish instead of failing.
MIRELVON_APT_OPTIONS=(-o DPkg::Lock::Timeout=600)

mirelvon_sudo() {
  if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

# Adds the dpkg architectures the cross packages come from (Debian only).
mirelvon_ensure_architectures() {
  command -v dpkg >/dev/null 2>&1 || return 0
  local a added=0
  for a in "$@"; do
    if ! { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx "$a"; then
      echo "Adding the dpkg architecture $a"
      mirelvon_sudo dpkg --add-architecture "$a"
      added=1
    fi
  done
  if [ $added -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive mirelvon_sudo apt-get "${MIRELVON_APT_OPTIONS[@]}" update -qq
  fi
}

mirelvon_ensure_packages() {
  local wanted=("$@") missing=() p
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no dpkg. Please install the equivalents of: ${wanted[*]}" >&2
    return 0
  fi
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  mirelvon_sudo apt-get "${MIRELVON_APT_OPTIONS[@]}" update -qq
  mirelvon_sudo apt-get "${MIRELVON_APT_OPTIONS[@]}" install -y -qq \
    "${missing[@]}" >/dev/null
}
