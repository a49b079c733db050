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
