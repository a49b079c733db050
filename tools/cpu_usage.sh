#!/usr/bin/env bash
# Measures the program's CPU against the simulated units: for each case the program
# is driven headless into its steady stream, and its own accounting (user + system
# time, /proc/<pid>/stat) is read before and after a measuring window. One line a case.
#
#   tools/cpu_usage.sh [seconds] [case ...]     (10 s; idle classic modern dashboard logging)
#
# Needs a configured build/ with the tests on (the default); builds what it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(idle classic modern dashboard logging)
speed=9600

cmake --build build --target torvane-cpuload torvane-simunits >/dev/null

hz=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/torvane-cpu.XXXXXX)
sim_pid=""
drv_pid=""
cleanup() {
  [ -n "$drv_pid" ] && kill "$drv_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  exec 3>&- 4>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# utime + stime of the whole process, in clock ticks (fields 14 and 15; the
# command name in field 2 may hold spaces, so count from its closing parenthesis).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

wait_line() { # file pattern timeout-seconds
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

printf '%-10s %8s %10s %8s\n' case seconds cpu-ms "% core"
for c in "${cases[@]}"; do
  rm -rf "$work/run"
  mkdir -p "$work/run/logs"
  mkfifo "$work/run/sim.in" "$work/run/drv.in"
  build/tools/simunits/torvane-simunits --link "$work/run/ecu" --speed "$speed" --moving \
    --registers 00-3A --ecu-part 3F010 < "$work/run/sim.in" > "$work/run/sim.out" &
  sim_pid=$!
  exec 3> "$work/run/sim.in"
  wait_line "$work/run/sim.out" '^READY' 5 || { echo "$c: the simulated units did not start" >&2; exit 1; }
  cat > "$work/run/NTorvane.ini" <<INI
[Ports]
1=$work/run/ecu

[Comms]
ComPort=1
ComPortAuto=0
AutoConnect=0
Speed=$speed

[DataLog]
Path=$work/run/logs/
INI
  QT_QPA_PLATFORM=offscreen TORVANE_SETTINGS_DIR="$work/run" build/torvane-cpuload "$c" \
    < "$work/run/drv.in" > "$work/run/drv.out" 2> "$work/run/drv.err" &
  drv_pid=$!
  exec 4> "$work/run/drv.in"
  if ! wait_line "$work/run/drv.out" '^STEADY' 60; then
    echo "$c: the program did not reach its stream" >&2
    cat "$work/run/drv.err" >&2
    exit 1
  fi
  before=$(cpu_ticks "$drv_pid")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks "$drv_pid")
  end=$(date +%s.%N)
  echo quit >&4
  exec 4>&-
  wait "$drv_pid" || true
  drv_pid=""
  exec 3>&-
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  awk -v c="$c" -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { el = e - s; ms = t * 1000 / hz; printf "%-10s %8.1f %10.0f %8.1f\n", c, el, ms, ms / 10 / el }'
done
