#!/bin/sh
# Starts a private Xvfb with a normal and a small screen and a window manager on each,
# runs the end-to-end test against them, and stops them again.
# -noreset: an idle server resets when its last client leaves and refuses connections
# meanwhile. Usage: e2e.sh TEST_BINARY PROGRAM
set -e
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -screen 1 320x200x24 -nolisten tcp \
  3>"$dir/display" >/dev/null 2>&1 &
pids=$!
trap 'kill $pids 2>/dev/null; rm -rf "$dir"' EXIT
read -r display <"$dir/display"
# openbox runs its start-up command once it manages its screen; windows mapped before
# that may never be framed.
for screen in 0 1; do
  DISPLAY=":$display.$screen" openbox --sm-disable --startup "touch $dir/wm$screen" \
    >/dev/null 2>&1 &
  pids="$pids $!"
done
tries=0
until [ -e "$dir/wm0" ] && [ -e "$dir/wm1" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then
    echo "e2e.sh: the window manager did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$display.0" ZELVAN_SMALL_SCREEN=":$display.1" QT_QPA_PLATFORM=xcb \
  ZELVAN_PROGRAM="$2" "$1"
