# Sourced by the build scripts: installs the Debian packages given that are missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# What the program and its tests need.
# The key tests run under an X server of their own (Xvfb), bare and with openbox, typing with xdotool.
BUILD_PACKAGES=(build-essential cmake ninja-build lld qt6-base-dev qt6-serialport-dev libgl-dev fonts-liberation
  xvfb openbox xdotool)
# What the fuzz targets need on top: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# Optimised, with line tables only: enough for a backtrace or a sanitizer report, and every
# build about a fifth faster than with full debug information.
BUILD_TYPE_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
