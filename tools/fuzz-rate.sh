#!/usr/bin/env bash
# How many inputs a second a fuzz target runs: the same fixed number of runs from its seed corpus
# with a fixed seed, one worker, in the plain build (build-fuzz/: libFuzzer alone) and in the
# sanitized build that tools/fuzz.sh and CI use (address and undefined-behaviour sanitizers).
# A benchmark, not a test: the figures depend on the machine and its load.
# Usage: tools/fuzz-rate.sh [target, default link_state] [runs, default 20000]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

target=${1:-link_state}
runs=${2:-20000}
configure_sanitized
install_missing "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${CONFIGURE_FLAGS[@]}" -DTORVANE_FUZZ=ON \
  -DTORVANE_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
for build in build-fuzz build-sanitized; do
  cmake --build "$build" -j"$(nproc)" --target "fuzz_$target" >/dev/null
done

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
flags=()
[ "$target" = link_state ] && flags=(-entropic=0) # as tools/fuzz.sh runs it
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in build-fuzz build-sanitized; do
  rm -rf "$work/corpus" && cp -r "fuzz/corpus/$target" "$work/corpus"
  start=$(date +%s%N)
  "$build/fuzz/fuzz_$target" "${flags[@]}" -seed=7 -runs="$runs" "$work/corpus" >"$work/log" 2>&1 ||
    { echo "$build: fuzz_$target failed (log below)"; tail -20 "$work/log"; exit 1; }
  ms=$(((($(date +%s%N) - start)) / 1000000))
  echo "$build: fuzz_$target, $runs runs in $ms ms: $((runs * 1000 / (ms > 0 ? ms : 1))) inputs a second"
done
