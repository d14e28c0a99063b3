# Sourced by ./play and ./test: makes sure the system packages are there.
# On Debian and Ubuntu the missing ones are installed with apt-get (through
# sudo when not root); elsewhere their names are printed.

MIRELVON_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev
  libfontconfig-dev fonts-ipafont-gothic)
MIRELVON_TEST_PACKAGES=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool
  x11-apps imagemagick evilwm)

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
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}
