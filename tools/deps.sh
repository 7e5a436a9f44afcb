#!/bin/sh
# Installs what building, running and testing Zelvan needs on Debian 12; idempotent.
set -e
PKGS="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev pkgconf fonts-liberation xvfb openbox xdotool x11-utils locales"
# Validating, packaging and installing the desktop application; the Windows resource check.
PKGS="$PKGS desktop-file-utils appstream dpkg-dev binutils-mingw-w64-x86-64"
# The accessibility test: a session bus, the AT-SPI bus and registry, and a client.
PKGS="$PKGS dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0"
# The start-up benchmark: watching windows over X for their first frame.
PKGS="$PKGS pkg-config libxcb-damage0-dev"
# The start-up failure test: the launcher that would start a session bus for the display.
PKGS="$PKGS dbus-x11"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
# The suite also runs under the locales our users have: Polish, German and plain C.
LOCALES="pl_PL.UTF-8 de_DE.UTF-8"
generate=""
for l in $LOCALES; do
  norm=$(echo "$l" | sed 's/UTF-8/utf8/')
  locale -a 2>/dev/null | grep -qx "$norm" || generate="$generate $l"
done
if [ -n "$generate" ]; then
  for l in $generate; do
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >>/etc/locale.gen
  done
  locale-gen >/dev/null
fi
