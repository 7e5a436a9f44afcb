#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts weston, the Wayland compositor, as a window on the X server xserver.sh made, so
# that real X input (xdotool) reaches the program through the compositor and the screen's
# pixels can be read from the X server; runs the Wayland test against it.
# Usage: xserver.sh --screen WxH -- wayland.sh COMMAND [ARG...]
# The X screen must be larger than weston's 1024 x 768 window, which sits at its top-left
# corner, so that the pointer can leave that window.
set -e
socket=zelvan-test
# The compositor's socket and lock live in the runtime folder; weston insists on 0700.
weston --no-config --backend=x11-backend.so --use-pixman --width=1024 --height=768 \
  --idle-time=0 --socket="$socket" >"$ZELVAN_X_DIR/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null' EXIT
tries=0
until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$weston" 2>/dev/null; then
    cat "$ZELVAN_X_DIR/weston.log" >&2
    echo "wayland.sh: weston did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
# weston's X11 backend learns where the pointer is only when the pointer enters its
# window; until then it takes every click at 0,0, on its own panel. Xvfb starts with the
# pointer at the screen's centre, already inside, so it is taken out and brought back in.
xdotool mousemove 1100 820 sleep 0.2 mousemove 512 384 sleep 0.2
status=0
ZELVAN_WAYLAND_DISPLAY="$socket" ZELVAN_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@" || status=$?
exit "$status"
