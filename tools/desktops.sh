#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the program under KDE's compositor (KWin, as a Wayland client and through its
# XWayland), through GNOME's (mutter) XWayland, and under sway's (as a Wayland client),
# each nested as a window on a private Xvfb
# from tests/xserver.sh, so that real X input reaches it through the compositor. Runs the
# Wayland test's cases that hold whoever draws the title bar (a first click arrives,
# counting, Help, the end from the menu within 2 s with exit code 0) and, through
# XWayland, checks that the main window's frame is centred (within 2 px). One line per
# compositor, and the test's own output above it.
# Usage: sh tools/desktops.sh BUILD_DIR [kwin] [kwin-x11] [mutter-x11] [sway] (default: all)
# Exit code 1 when any check failed. The suite runs it as test_kwin, test_mutter_x11 and
# test_sway. (mutter as a Wayland client is tests/mutter.sh, with more checks.)
# KWin runs from a plain copy of kwin_wayland, whose file capability a container refuses;
# sway refuses root, so as root it runs as $ZELVAN_SWAY_USER (default nobody).
set -e
here=$(cd "$(dirname "$0")" && pwd)

if [ "$1" = "--inside" ]; then
  # Run by xserver.sh: $2 the compositor, $3 the build.
  which=$2
  build=$3
  export ZELVAN_OUTER="$DISPLAY" ZELVAN_BUILD="$build" ZELVAN_WHICH="$which"
  mkdir -p "$ZELVAN_X_DIR/home"
  # Each compositor's window is smaller than the X screen; its X11 backend learns where
  # the pointer is when the pointer enters its window, so the pointer starts outside.
  xdotool mousemove 1150 860
  case "$which" in
  kwin | kwin-x11)
    cp /usr/bin/kwin_wayland "$ZELVAN_X_DIR/kwin_wayland"
    xwayland=""
    [ "$which" = kwin-x11 ] && xwayland=--xwayland
    # The check runs as KWin's session, which is given KWin's sockets.
    # shellcheck disable=SC2086 # empty or one option
    HOME="$ZELVAN_X_DIR/home" KWIN_COMPOSE=Q "$ZELVAN_X_DIR/kwin_wayland" --x11-display "$DISPLAY" \
      --socket zelvan-kwin --width 1024 --height 768 --no-lockscreen --no-global-shortcuts \
      $xwayland --exit-with-session "sh $here/desktops.sh --session" \
      >"$ZELVAN_X_DIR/compositor.log" 2>&1 || true
    ;;
  mutter-x11)
    # mutter 43 takes the first free X display numbers for its XWayland (the lock files
    # keep other servers off them) and lets in only clients with its cookie; it names the
    # number in its log.
    runtime="$ZELVAN_X_DIR/mutter"
    mkdir -m 0700 "$runtime"
    HOME="$ZELVAN_X_DIR/home" XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory \
      MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 \
      mutter --nested --wayland --wayland-display zelvan-mutter >"$ZELVAN_X_DIR/compositor.log" 2>&1 &
    mutter=$!
    tries=0
    xwayland=""
    until [ -n "$xwayland" ]; do
      tries=$((tries + 1))
      [ "$tries" -le 200 ] && kill -0 "$mutter" 2>/dev/null || break
      sleep 0.1
      xwayland=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$ZELVAN_X_DIR/compositor.log")
    done
    if [ -n "$xwayland" ]; then
      cookie=$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
      DISPLAY="$xwayland" XAUTHORITY="$cookie" WAYLAND_DISPLAY="$runtime/zelvan-mutter" \
        XDG_RUNTIME_DIR="$runtime" sh "$here/desktops.sh" --session || true
    fi
    kill "$mutter" 2>/dev/null || true
    wait "$mutter" 2>/dev/null || true
    ;;
  sway)
    runtime="$ZELVAN_X_DIR/sway"
    mkdir -m 0700 "$runtime"
    : >"$ZELVAN_X_DIR/sway.conf"
    chmod 755 "$ZELVAN_X_DIR"
    chmod 644 "$ZELVAN_X_DIR/sway.conf"
    as_user=""
    if [ "$(id -u)" = 0 ]; then
      user=${ZELVAN_SWAY_USER:-nobody}
      chown "$user" "$runtime"
      as_user="setpriv --reuid=$user --regid=$(id -g "$user") --clear-groups"
    fi
    # shellcheck disable=SC2086 # empty or a command
    $as_user env HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=x11 \
      WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 sway -c "$ZELVAN_X_DIR/sway.conf" \
      >"$ZELVAN_X_DIR/compositor.log" 2>&1 &
    sway=$!
    tries=0
    until [ -S "$runtime/wayland-1" ]; do
      tries=$((tries + 1))
      [ "$tries" -le 100 ] || break
      sleep 0.1
    done
    WAYLAND_DISPLAY="$runtime/wayland-1" sh "$here/desktops.sh" --session || true
    kill "$sway" 2>/dev/null || true
    wait "$sway" 2>/dev/null || true
    ;;
  esac
  if [ ! -e "$ZELVAN_X_DIR/result" ]; then
    tail -n 20 "$ZELVAN_X_DIR/compositor.log" >&2
    echo "$which: the compositor did not come up" >"$ZELVAN_X_DIR/result"
  fi
  [ ! -e "$ZELVAN_X_DIR/test.log" ] || grep -vE '^(PASS|Config|\*\*\*)' "$ZELVAN_X_DIR/test.log" >&2
  cat "$ZELVAN_X_DIR/result"
  exit 0
fi

if [ "$1" = "--session" ]; then
  # Inside the compositor's session: WAYLAND_DISPLAY is its socket and, with XWayland,
  # DISPLAY its X server.
  xwayland="$DISPLAY"
  export DISPLAY="$ZELVAN_OUTER"
  sleep 2
  xdotool mousemove 1150 860 sleep 0.2 mousemove 512 700 sleep 0.2
  platform=wayland
  case "$ZELVAN_WHICH" in *-x11) platform=xcb ;; esac
  placement=""
  if [ "$platform" = xcb ]; then
    # Where the main window lands: its frame's centre against the screen's. The client's
    # place on the screen is xwininfo's: xdotool's is off under some window managers.
    DISPLAY="$xwayland" QT_QPA_PLATFORM=xcb "$ZELVAN_BUILD/app/zelvan" &
    program=$!
    window=$(DISPLAY="$xwayland" timeout 30 xdotool search --sync --onlyvisible --name '^Zelvan$' | head -n 1)
    sleep 1
    placement=$(DISPLAY="$xwayland" sh -c "
      eval \$(xwininfo -id $window | sed -n 's/^ *Absolute upper-left X: *\\(-*[0-9]*\\)/X=\\1/p
        s/^ *Absolute upper-left Y: *\\(-*[0-9]*\\)/Y=\\1/p; s/^ *Width: *\\([0-9]*\\)/WIDTH=\\1/p
        s/^ *Height: *\\([0-9]*\\)/HEIGHT=\\1/p')
      extents=\$(xprop -id $window _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
      set -- \$extents 0 0 0 0
      cx=\$((X - \$1 + (\$1 + WIDTH + \$2) / 2)); cy=\$((Y - \$3 + (\$3 + HEIGHT + \$4) / 2))
      root=\$(xdotool getdisplaygeometry)
      w=\${root% *}; h=\${root#* }
      dx=\$((cx - w / 2)); dy=\$((cy - h / 2))
      where=centred
      [ \${dx#-} -le 2 ] && [ \${dy#-} -le 2 ] || where='NOT centred'
      echo \"client at \$X,\$Y (\$WIDTH x \$HEIGHT, frame extents \$1 \$2 \$3 \$4), frame centre \$cx,\$cy on a \$w x \$h screen: \$where\"")
    kill "$program"
    wait "$program" 2>/dev/null || true
  fi
  status=passed
  case "$placement" in *NOT*) status=failed ;; esac
  # In again from outside, now that nothing is under the pointer.
  xdotool mousemove 1150 860 sleep 0.2 mousemove 512 700 sleep 0.2
  ZELVAN_PROGRAM="$ZELVAN_BUILD/app/zelvan" ZELVAN_WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    ZELVAN_RUNTIME_DIR="$XDG_RUNTIME_DIR" ZELVAN_PLATFORM=$platform ZELVAN_XWAYLAND="$xwayland" \
    ZELVAN_TITLE_BAR=compositor QT_QPA_PLATFORM=xcb "$ZELVAN_BUILD/tests/test_wayland" \
    countsRealClicks helpOpensAndCloses closedFromItsMenu \
    >"$ZELVAN_X_DIR/test.log" 2>&1 || status=failed
  echo "$ZELVAN_WHICH ($platform): first click, counting, Help, end from the menu: $status${placement:+; $placement}" \
    >"$ZELVAN_X_DIR/result"
  exit 0
fi

usage() {
  echo "Usage: sh tools/desktops.sh BUILD_DIR [kwin] [kwin-x11] [mutter-x11] [sway]"
  echo "BUILD_DIR: a build with the tests (such as build); default: all four. --help prints this."
}
. "$(dirname "$0")/common.sh"
build_dir_arguments 5 "$@"
if [ ! -x "$1/tests/test_wayland" ]; then
  echo "desktops.sh: $1 has no tests/test_wayland: build the tests there first" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
for which in "$@"; do
  case "$which" in
  kwin | kwin-x11 | mutter-x11 | sway) ;;
  *)
    echo "desktops.sh: unknown compositor $which" >&2
    usage >&2
    exit 2
    ;;
  esac
done
[ $# -gt 0 ] || set -- kwin kwin-x11 mutter-x11 sway
failed=0
for which in "$@"; do
  line=$(sh "$here/../tests/xserver.sh" --bus --screen 1152x864 -- sh "$here/desktops.sh" --inside "$which" "$build")
  echo "$line"
  case "$line" in *": passed"*) ;; *) failed=1 ;; esac
done
exit "$failed"
