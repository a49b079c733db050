#!/usr/bin/env bash
# Runs a test program under an X server of its own (Xvfb), bare or with the openbox
# window manager, for tests that need real key events and a real keyboard focus.
#   x11-run.sh none|openbox PROGRAM [ARGS...]
# The screen is 1280x1024 unless TORVANE_X11_SCREEN names another (WIDTHxHEIGHTxDEPTH).
# The program finds the window manager's name (or none) in TORVANE_X11_WM.
# No X server, no window manager or no xdotool is a failure, never a quiet pass:
# tools/packages.sh installs them.
set -u
wm=${1:?none or openbox}
shift

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/packages.sh lists it)"
done
[ "$wm" = none ] || command -v "$wm" >/dev/null || fail "$wm is not installed (tools/packages.sh lists it)"

work=$(mktemp -d /tmp/torvane-x11.XXXXXX)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it takes connections. No auto-repeat
# (-r): xdotool presses and releases a key as two events, and on a busy machine the release
# can come later than the repeat delay; a repeated Esc would reach the window beneath a list
# that the first one closed.
Xvfb -displayfd 3 -screen 0 "${TORVANE_X11_SCREEN:-1280x1024x24}" -nolisten tcp -r 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# A busy machine gets all the time it takes (the test's own time-out ends a hang);
# a server that died is a failure.
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

if [ "$wm" != none ]; then
  # openbox runs its start-up command once it manages the screen.
  openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  until [ -e "$work/wm-ready" ]; do
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/wm.log" >&2; fail "$wm did not start"; }
    sleep 0.1
  done
fi

# Qt's file dialog keeps its history under XDG_CONFIG_HOME: never the user's own.
QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work" TORVANE_X11_WM="$wm" "$@"
rc=$?
exit $rc
