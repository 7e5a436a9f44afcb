#!/bin/sh
# Starts weston, the Wayland compositor, as a window on a private Xvfb, so that real X
# input (xdotool) reaches the program through the compositor and the screen's pixels can
# be read from the X server; runs the Wayland test against it and stops both again.
# Usage: wayland.sh TEST_BINARY PROGRAM
set -e
dir=$(mktemp -d)
# The compositor's socket and lock live here; weston insists on mode 0700.
runtime="$dir/runtime"
mkdir -m 0700 "$runtime"
mkfifo "$dir/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" \
  >/dev/null 2>&1 &
pids=$!
trap 'kill $pids 2>/dev/null; rm -rf "$dir"' EXIT
read -r display <"$dir/display"
socket=zelvan-test
DISPLAY=":$display" XDG_RUNTIME_DIR="$runtime" weston --no-config --backend=x11-backend.so \
  --use-pixman --width=1024 --height=768 --idle-time=0 --socket="$socket" \
  >"$dir/weston.log" 2>&1 &
pids="$pids $!"
tries=0
until [ -S "$runtime/$socket" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "${pids##* }" 2>/dev/null; then
    cat "$dir/weston.log" >&2
    echo "wayland.sh: weston did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$display" QT_QPA_PLATFORM=xcb ZELVAN_WAYLAND_DISPLAY="$socket" \
  ZELVAN_RUNTIME_DIR="$runtime" ZELVAN_PROGRAM="$2" "$1"
