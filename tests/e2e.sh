#!/bin/sh
# Starts a private Xvfb, runs the end-to-end test against it, and stops it again.
# Usage: e2e.sh TEST_BINARY PROGRAM
set -e
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb ZELVAN_PROGRAM="$2" "$1"
