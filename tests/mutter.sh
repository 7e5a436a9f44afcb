#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts mutter, GNOME's compositor, nested as a window on the X server xserver.sh made,
# on the session bus of its own that xserver.sh started, and runs the Wayland test against
# it as wayland.sh does against weston, with twenty closes.
# Usage: xserver.sh --bus --screen 1152x864 -- mutter.sh TEST_BINARY
set -e
socket=zelvan-mutter
# mutter's window is smaller than the X screen, so that the pointer can be outside it.
# Its settings stay in memory and its files in the scratch folder.
mkdir "$ZELVAN_X_DIR/home"
HOME="$ZELVAN_X_DIR/home" GSETTINGS_BACKEND=memory MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 \
  mutter --nested --wayland --no-x11 --wayland-display "$socket" >"$ZELVAN_X_DIR/mutter.log" 2>&1 &
mutter=$!
trap 'kill $mutter 2>/dev/null; wait $mutter 2>/dev/null' EXIT
tries=0
until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$mutter" 2>/dev/null; then
    cat "$ZELVAN_X_DIR/mutter.log" >&2
    echo "mutter.sh: mutter did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
# Its X11 backend learns where the pointer is only when the pointer enters its window.
# The pointer then rests below the window that comes up in the middle of mutter's screen:
# mutter 48 draws the pointer into the picture of its screen, where over the window it
# would cover the display the test reads.
xdotool mousemove 1100 840 sleep 0.2 mousemove 512 720 sleep 0.2
status=0
ZELVAN_CLOSES=20 ZELVAN_WAYLAND_DISPLAY="$socket" ZELVAN_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$1" ||
  status=$?
exit "$status"
