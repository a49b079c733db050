#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program connected to the
# simulated engine, HICAS and air-bag units and a simulated Innovate wide-band
# chain, on a folder of its own that keeps the settings and everything the program
# writes (logs, ROM images, debug logs) after the run.
# Pass --real to start it on your own settings and adapter instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# The program and the simulated units only: the test programs are not needed here.
tools/setup.sh torvane torvane-simunits torvane-siminnovate torvane-simtechedge

if [ "${1:-}" = "--real" ]; then
  shift
  exec build/torvane "$@"
fi

program=$PWD/build/torvane
work=$(mktemp -d /tmp/torvane-sim.XXXXXX)
sim_pid=""
wb_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$wb_pid" ] && kill "$wb_pid" 2>/dev/null || true
  # The devices and the control input die with the simulators; what the program wrote stays.
  rm -f "$work/ecu" "$work/wbo2" "$work/sim.in"
  echo "Settings, logs, ROM images and debug logs of this run are in $work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

mkfifo "$work/sim.in"
# The options the try-out tests start the simulator with too.
read -r -a sim_options < tools/simunits/run.options
build/tools/simunits/torvane-simunits --link "$work/ecu" "${sim_options[@]}" < "$work/sim.in" > "$work/sim.out" &
sim_pid=$!
exec 3> "$work/sim.in"   # keeps the simulator's control input open
for _ in $(seq 50); do
  grep -q '^READY' "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^READY' "$work/sim.out" || { echo "the simulated units did not start" >&2; exit 1; }

# An Innovate wide-band chain (LC-2 and SSI-4) on its own device: warms up, then sweeps lambda.
build/tools/simunits/torvane-siminnovate --link "$work/wbo2" --chain lc2-ssi4 --warmup 8 --sweep \
  < /dev/null > "$work/wbo2.out" &
wb_pid=$!
for _ in $(seq 50); do
  grep -q '^READY' "$work/wbo2.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^READY' "$work/wbo2.out" || { echo "the simulated wide-band controller did not start" >&2; exit 1; }

cat > "$work/NTorvane.ini" <<INI
[Ports]
1=$work/ecu
2=$work/wbo2

[Comms]
ComPort=1
ComPortAuto=0
AutoConnect=1

[WBO2]
Manufacture=Innovate
PortName=$work/wbo2
INI

echo "Simulated units on $(sed -n 's/^READY //p' "$work/sim.out") (port 1);" \
  "Innovate wide-band controller on $work/wbo2 (wide-band tab, Connect)."
echo "Settings and everything the program writes: $work; drive the units with" \
  "echo 'codes ecu 12 03' > $work/sim.in (answers in sim.out)"
# Logs and ROM images go to the working folder unless chosen otherwise, the debug
# log to the data folder: both are the run's folder.
# Qt's file dialog keeps its history under XDG_CONFIG_HOME: the run's folder too, so that
# nothing of the user's own configuration is touched.
(cd "$work" && TORVANE_SETTINGS_DIR="$work" XDG_DATA_HOME="$work" XDG_CONFIG_HOME="$work" "$program" "$@")
