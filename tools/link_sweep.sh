#!/usr/bin/env bash
# The long sweep of the link against the simulated units: each of every chain's first answers
# dropped, late, repeated or sent as another byte, each of its first bytes lost on its way, with
# a press right then (TORVANE_SWEEP=answers: one press each, in turn; TORVANE_SWEEP=all: every
# press), and the presses during Connect. Runs the rows as SHARDS programs side by side and
# reports the failures and the time from each press to its outcome (median and longest).
#
#   tools/link_sweep.sh [answers|all] [SHARDS]     (build/ must be built; default: answers 6)
set -u
cd "$(dirname "$0")/.."
mode=${1:-answers}
shards=${2:-6}
test=build/tests/app_tst_unchosen_commands
[ -x "$test" ] || { echo "build $test first" >&2; exit 2; }
out=$(mktemp -d /tmp/torvane-link-sweep.XXXXXX)
for ((k = 0; k < shards; ++k)); do
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TORVANE_SWEEP=$mode TORVANE_TEST_SHARD=$k/$shards \
        "$test" everyAnswer pressDuringConnect nothingUnchosen >"$out/shard$k.txt" 2>&1 &
done
wait
cat "$out"/shard*.txt >"$out/all.txt"
echo "log: $out/all.txt"
echo "passed: $(grep -c '^PASS   :' "$out/all.txt")  failed: $(grep -c '^FAIL!  :' "$out/all.txt")  skipped: $(grep -c '^SKIP   :' "$out/all.txt")"
grep -A3 '^FAIL!  :' "$out/all.txt"
grep -o 'outcome [0-9]* ms after the press' "$out/all.txt" | awk '{print $2}' | sort -n | awk '
    { v[NR] = $1 }
    END {
        if (NR == 0) { print "no presses timed"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "press to outcome over %d presses: median %d ms, longest %d ms\n", NR, m, v[NR]
    }'
