#!/usr/bin/env bash
# Builds the program and its tests with the address and undefined-behaviour sanitizers
# (build-sanitized/; no benchmarks, whose figures mean nothing there) and runs the whole
# test suite there. Any finding fails the test it happens in.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${BUILD_PACKAGES[@]}"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitized -G Ninja "${BUILD_TYPE_FLAGS[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTORVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitized -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/fuzz/asan.supp
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitized --output-on-failure -j"$(nproc)"
