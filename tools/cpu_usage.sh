#!/usr/bin/env bash
# Measures the program's CPU as a user runs it: build/torvane on a virtual X screen
# (Xvfb with openbox), main window shown, connected by itself to the simulated units
# at 9600 baud, the function opened with its key. For each case the scheduler's
# account of the program (time on a processor of all its threads) and its
# context switches (one a wake-up, near enough) are read before and after a
# measuring window. One line a case and line pattern.
#
#   tools/cpu_usage.sh [seconds] [case ...]
#
# Each case runs on two kinds of line, one after the other: the simulated units
# handing the program every byte as the wire brings it (a native UART at 9600
# baud) and in batches every 16 ms (a USB adapter's latency timer). Each line
# ends with the case's aim in % of a core and whether the figure holds it.
# TORVANE_LINES="bytes" or "batch16" measures one pattern only.
#
# Cases: idle (the unit-information stream), classic (F1, classic gauges),
# modern (F1 with the anti-aliased gauge design), dashboard (F5), dashmodern
# (F5 with the anti-aliased design), logging (F2, then a click on START).
# Default: 10 s, every case. The gauge design is the preference the user sets in
# Settings > Preferences, written into the settings file before the start.
# Pin it to a core of its own on a shared machine: taskset -c 7 tools/cpu_usage.sh
#
# Needs a configured build/; builds what it runs. Installs Xvfb, openbox and xdotool when missing.
# TORVANE_APP=<program> measures another build of the program (to compare before and after).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(idle classic modern dashboard dashmodern logging)
speed=9600
read -r -a lines <<< "${TORVANE_LINES:-bytes batch16}"

# The most a case may take, in % of a core, on either kind of line.
aim() {
  case $1 in
    idle) echo 1 ;;
    classic | logging) echo 3 ;;
    *) echo 4 ;;
  esac
}

source tools/packages.sh
install_missing xvfb openbox xdotool
cmake --build build --target torvane torvane-simunits >/dev/null

app=${TORVANE_APP:-build/torvane}
work=$(mktemp -d /tmp/torvane-cpu.XXXXXX)
x_pid=""
wm_pid=""
sim_pid=""
app_pid=""
stop() { # pid
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$app_pid"
  stop "$sim_pid"
  stop "$wm_pid"
  stop "$x_pid"
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# A screen of its own, on the first free display number.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$work/display" 2> "$work/xvfb.err" &
x_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.err" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox > /dev/null 2>&1 &
wm_pid=$!
export QT_QPA_PLATFORM=xcb

# Time on a processor of every thread of the process, in microseconds: the scheduler's own
# account (/proc/<pid>/task/*/schedstat), exact where utime and stime are sampled at the
# clock tick and would miss or double short bursts of work.
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n / 1000 }'
}

# Voluntary and forced context switches of every thread of the process.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

wait_for() { # timeout-seconds command...
  local i limit=$(( $1 * 10 ))
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# How often the program has sent 0xF0 (a stream start), from the simulator's trace.
stream_starts() { grep -c ' RX F0$' "$work/run/trace" 2>/dev/null || true; }
more_starts() { [ "$(stream_starts)" -gt "$1" ]; }

main_window() { xdotool search --all --onlyvisible --pid "$app_pid" --name 'Torvane I' 2>/dev/null | head -n1; }
window_named() { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n1; }
press() { # window key
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$2"
}

printf '%-10s %-8s %8s %10s %8s %10s %6s %5s %s\n' case line seconds cpu-ms "% core" wakeups/s load aim held
for c in "${cases[@]}"; do
for line in "${lines[@]}"; do
  case $line in
    bytes) batch=() ;;
    batch16) batch=(--batch 16) ;;
    *) echo "unknown line pattern: $line" >&2; exit 2 ;;
  esac
  rm -rf "$work/run"
  mkdir -p "$work/run/logs"
  mkfifo "$work/run/sim.in"
  build/tools/simunits/torvane-simunits --link "$work/run/ecu" --speed "$speed" --moving \
    --registers 00-3A --ecu-part 3F010 --trace "$work/run/trace" "${batch[@]}" \
    < "$work/run/sim.in" > "$work/run/sim.out" &
  sim_pid=$!
  exec 3> "$work/run/sim.in"
  wait_for 5 grep -qs '^READY' "$work/run/sim.out" || { echo "$c: the simulated units did not start" >&2; exit 1; }
  design=0
  case $c in modern | dashmodern) design=1 ;; esac
  cat > "$work/run/NTorvane.ini" <<INI
[Ports]
1=$work/run/ecu

[Comms]
ComPort=1
ComPortAuto=0
AutoConnect=1
Speed=$speed

[Preferences]
GaugeDesign=$design

[DataLog]
Path=$work/run/logs/
INI
  TORVANE_SETTINGS_DIR="$work/run" "$app" > "$work/run/app.out" 2> "$work/run/app.err" &
  app_pid=$!
  # Identified (the first stream start), probed, and back in the idle stream (the second).
  if ! wait_for 60 more_starts 1; then
    echo "$c: the program did not reach its idle stream" >&2
    cat "$work/run/app.err" >&2
    exit 1
  fi
  sleep 1
  wait_for 30 test -n "$(main_window)" || { echo "$c: no main window" >&2; exit 1; }
  main=$(main_window)
  before_key=$(stream_starts)
  case $c in
    classic | modern) press "$main" F1 ;;
    dashboard | dashmodern) press "$main" F5 ;;
    logging) press "$main" F2 ;;
  esac
  if [ "$c" != idle ] && ! wait_for 30 more_starts "$before_key"; then
    echo "$c: the function's stream did not start" >&2
    exit 1
  fi
  if [ "$c" = logging ]; then
    # The START button of the logging window, in its own pixels.
    wait_for 10 test -n "$(window_named '^Data Logging')" || { echo "logging: no logging window" >&2; exit 1; }
    log=$(window_named '^Data Logging')
    xdotool windowactivate --sync "$log" >/dev/null 2>&1 || true
    xdotool mousemove --window "$log" 328 332 click 1
    wait_for 10 compgen -G "$work/run/logs/*" >/dev/null || { echo "logging: no log file was started" >&2; exit 1; }
  fi
  sleep 2 # the chain settles in its stream
  load=$(cut -d' ' -f1 /proc/loadavg)
  before=$(cpu_us "$app_pid")
  sw_before=$(switches "$app_pid")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_us "$app_pid")
  sw_after=$(switches "$app_pid")
  end=$(date +%s.%N)
  stop "$app_pid"
  app_pid=""
  exec 3>&-
  stop "$sim_pid"
  sim_pid=""
  awk -v c="$c" -v l="$line" -v t=$((after - before)) -v s="$start" -v e="$end" \
    -v sw=$((sw_after - sw_before)) -v load="$load" -v aim="$(aim "$c")" \
    'BEGIN { el = e - s; ms = t / 1000; pc = ms / 10 / el;
             printf "%-10s %-8s %8.1f %10.0f %8.1f %10.0f %6s %5s %s\n", c, l, el, ms, pc, sw / el, load, aim, pc <= aim ? "yes" : "NO" }'
done
done
