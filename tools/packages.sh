# Sourced by the build scripts: installs the Debian packages given that are missing, as root
# or through sudo. A user who is neither gets the list of what is missing and how to install
# it, and the script stops before building.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      missing_packages_help "${missing[@]}"
      return 1
    fi
    sudo=(sudo)
  fi
  if ! { "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; }; then
    missing_packages_help "${missing[@]}"
    return 1
  fi
}

missing_packages_help() {
  {
    echo "These Debian packages are missing: $*"
    echo "Installing them needs root: run this script as root or as a user with sudo rights, or have"
    echo "them installed first:"
    echo "  apt-get install $*"
  } >&2
}

# What the program and its tests need (README.md lists them for a user without sudo rights: keep both).
# The key tests run under an X server of their own (Xvfb), bare and with openbox, typing with xdotool.
BUILD_PACKAGES=(build-essential cmake ninja-build lld qt6-base-dev qt6-serialport-dev libgl-dev fonts-liberation
  xvfb openbox xdotool)
# What the sanitized build (its tests and the fuzz targets) needs on top: clang with its
# sanitizer and libFuzzer runtimes.
SANITIZER_PACKAGES=(clang libclang-rt-dev)

# Optimised, with line tables only: enough for a backtrace or a sanitizer report, and every
# build about a fifth faster than with full debug information.
CONFIGURE_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# The sanitized build in build-sanitized/: the program, the tests (no benchmarks, whose figures
# mean nothing there) and the fuzz targets, all under the address and undefined-behaviour
# sanitizers, built with clang (libFuzzer); tools/test-sanitized.sh and tools/fuzz.sh share it.
configure_sanitized() {
  install_missing "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
  cmake -S . -B build-sanitized -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${CONFIGURE_FLAGS[@]}" -DTORVANE_SANITIZE=ON \
    -DTORVANE_BENCHMARKS=OFF >/dev/null
}
