#!/usr/bin/env bash
# Builds the program and its tests under the address and undefined-behaviour sanitizers, with
# the standard library's own checks (build-sanitized/, shared with the fuzz targets; no
# benchmarks), and runs the whole test suite there. Any finding fails the test it happens in.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
configure_sanitized
cmake --build build-sanitized -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/tests/sanitizers/asan.supp
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Most tests spend their time waiting on the simulated line's pace, not on the processor (under
# the sanitizers the whole suite keeps two processors just over half busy at eight at once): four
# times as many as there are processors run at once, sixteen at the most (memory).
jobs=$(( $(nproc) * 4 ))
if (( jobs > 16 )); then jobs=16; fi
ctest --test-dir build-sanitized --output-on-failure -j"$jobs"
