#!/bin/sh
# Starts a private Xvfb, a session bus and the accessibility bus with its registry, runs
# the accessibility test against the real program, and stops everything it started.
# Usage: a11y.sh TEST_SCRIPT PROGRAM
set -e
dir=$(mktemp -d)
mkfifo "$dir/display" "$dir/bus"
# The buses' sockets go here, apart from any other session's.
export XDG_RUNTIME_DIR="$dir"
pids=""
stop() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap stop EXIT
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
pids="$!"
read -r display <"$dir/display"
export DISPLAY=":$display"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus" 2>/dev/null &
pids="$! $pids"
read -r address <"$dir/bus"
export DBUS_SESSION_BUS_ADDRESS="$address"
# The launcher owns the accessibility bus and, launched at once, the registry on it; it
# ends them when it ends.
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids="$! $pids"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ZELVAN_PROGRAM="$2" /usr/bin/python3 "$1"
