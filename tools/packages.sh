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

# What the program and its tests need. clang compiles this code in about a third of gcc's time.
# The key tests run under an X server of their own (Xvfb), bare and with openbox, typing with xdotool.
BUILD_PACKAGES=(build-essential clang cmake ninja-build lld qt6-base-dev qt6-serialport-dev libgl-dev
  fonts-liberation xvfb openbox xdotool)
# What the sanitized build (its tests and the fuzz targets) needs on top: clang's sanitizer and
# libFuzzer runtimes.
SANITIZER_PACKAGES=(libclang-rt-dev)

# clang, optimised, with line tables only: enough for a backtrace or a sanitizer report, and
# every build about a fifth faster than with full debug information.
CONFIGURE_FLAGS=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# The sanitized build in build-sanitized/: the program, the tests (no benchmarks, whose figures
# mean nothing there) and the fuzz targets, all under the address and undefined-behaviour
# sanitizers; tools/test-sanitized.sh and tools/fuzz.sh share it.
configure_sanitized() {
  install_missing "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
  cmake -S . -B build-sanitized -G Ninja "${CONFIGURE_FLAGS[@]}" -DTORVANE_SANITIZE=ON \
    -DTORVANE_BENCHMARKS=OFF >/dev/null
}
