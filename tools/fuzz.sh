#!/usr/bin/env bash
# Builds the fuzz targets in the sanitized build (build-sanitized/) and runs each on its
# corpus for a bounded time, side by side; a crash, a sanitizer finding, a leak, a failed
# check or a hang fails the run and leaves the input in build-sanitized/fuzz/findings/. Mend the fault,
# add a test for the case, and put the input into fuzz/corpus/<target>/ so that every
# later run replays it.
# Usage: tools/fuzz.sh [seconds per target, default 30] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
configure_sanitized

seconds=${1:-30}
[ $# -gt 0 ] && shift
cmake --build build-sanitized -j"$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
mkdir -p build-sanitized/fuzz/findings build-sanitized/fuzz/logs build-sanitized/fuzz/results
rm -f build-sanitized/fuzz/results/*

# A target's own libFuzzer flags.
# link_state: each input reaches a few thousand coverage counters, and libFuzzer's entropic
# schedule, which keeps every counter's frequency per input, spent more time on that than on
# the input itself; with the plain schedule it runs over twice the inputs a second and finds a
# planted fault of the stop in fewer inputs.
target_flags() {
  case $1 in
    link_state) echo -entropic=0 ;;
  esac
}

# One target: its verdict goes to build-sanitized/fuzz/results/<target>.
run_one() {
  local t=$1 work=build-sanitized/fuzz/corpus/$1 log=build-sanitized/fuzz/logs/$1.log
  local flags
  read -ra flags <<<"$(target_flags "$t")"
  # New inputs go to the working corpus; the seeds in the repository stay as they are.
  mkdir -p "$work" "fuzz/corpus/$t"
  # A hang is an input that runs for minutes; on a loaded machine the first font lookup
  # of an unknown family alone has taken over 20 s.
  if build-sanitized/fuzz/fuzz_"$t" "${flags[@]}" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-sanitized/fuzz/findings/"$t"- "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    local runs rate cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
    echo "fuzz $t: ${runs:-?} runs, ${rate:-?}/s, ${cov:-cov: ?}, no finding" >build-sanitized/fuzz/results/"$t"
  else
    { echo "fuzz $t: FINDING (log: $log)"
      grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -20 || true
    } >build-sanitized/fuzz/results/"$t".finding
  fi
}

# The targets run side by side, one per processor (FUZZ_JOBS to change that).
jobs=${FUZZ_JOBS:-$(nproc)}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait
cat build-sanitized/fuzz/results/* 2>/dev/null || true
failed=()
for f in build-sanitized/fuzz/results/*.finding; do
  [ -e "$f" ] && failed+=("$(basename "$f" .finding)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]}"
  exit 1
fi
if [ "$(ls build-sanitized/fuzz/results | wc -l)" -ne ${#targets[@]} ]; then
  echo "fuzz: not every target reported"
  exit 1
fi
