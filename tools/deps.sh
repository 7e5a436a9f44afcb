#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running Zelvan needs on Debian 12; with --tests, also what
# its test suite needs; with --windows, what building for Windows and running that build
# under Wine need (tools/windows.sh). Idempotent. Runs apt-get and locale-gen as root:
# directly when run as root, else through sudo; without a sudo that will serve (see
# can_be_root) it names what is missing and the command for root, and fails. It never
# removes a package: apt-get runs with --no-remove, and the sound server the tests need is
# the one the machine has.
set -e
usage() {
  cat <<'EOF'
Usage: sh tools/deps.sh [--tests] [--windows] [--print] [--help]
Installs the Debian packages building and running Zelvan needs, as root (through sudo
when not root).
  --tests    also what the test suite needs, and the pl_PL.UTF-8 locale (added to
             /etc/locale.gen, then locale-gen). Among those packages, services that
             run without being asked: brltty (braille displays; the system starts it
             at every boot), speech-dispatcher (started by programs that speak) and,
             only on a machine with neither PulseAudio nor PipeWire's pulse server,
             pulseaudio (started at every login); where PipeWire's pulse server is
             there, pipewire-pulse and wireplumber are used instead
  --windows  also what building for Windows and running that build under Wine need
  --print    installs nothing: lists the packages and locales still missing
  --help     prints this and exits
It installs without recommended packages and never removes one (apt-get --no-remove):
a package that would conflict with an installed one makes it fail instead.
EOF
}
. "$(dirname "$0")/common.sh"
tests=""
windows=""
print=""
for arg in "$@"; do
  case "$arg" in
  --tests) tests=yes ;;
  --windows) windows=yes ;;
  --print) print=yes ;;
  --help | -h)
    usage
    exit 0
    ;;
  *)
    echo "deps.sh: unknown argument $arg" >&2
    usage >&2
    exit 2
    ;;
  esac
done

# The package state read: the machine's, or with ZELVAN_DPKG_DIR a dpkg folder made up to
# try the install on (docs/development.md); then the install is only simulated.
state=${ZELVAN_DPKG_DIR:-}
installed() {
  dpkg-query ${state:+--admindir="$state"} -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Building and running the program; its Wayland platform plugin.
PKGS="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev pkgconf"
PKGS="$PKGS fonts-liberation qt6-wayland"
# The input fence on Wayland: Qt's native interface and the Wayland client library.
PKGS="$PKGS qt6-base-private-dev libwayland-dev"
# The program's own voice: speech-dispatcher's client library (the package then
# depends on libspeechd2 through dpkg-shlibdeps).
PKGS="$PKGS libspeechd-dev"
# Orca's settings where Orca keeps them in GSettings: GIO.
PKGS="$PKGS libglib2.0-dev"

# What only the tests need, one concern a line.
# X servers, a window manager and X tools for the end-to-end tests; the locales.
TEST_PKGS="xvfb openbox xdotool x11-utils locales"
# Validating, packaging, checking and installing the desktop application; the Windows
# resource check.
TEST_PKGS="$TEST_PKGS desktop-file-utils appstream dpkg-dev lintian binutils-mingw-w64-x86-64"
# The accessibility test: a session bus, the AT-SPI bus and registry, and a client.
TEST_PKGS="$TEST_PKGS dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0"
# The Wayland test: a compositor that runs as a window on Xvfb.
TEST_PKGS="$TEST_PKGS weston"
# The same under GNOME's compositor, nested on Xvfb.
TEST_PKGS="$TEST_PKGS mutter"
# KDE's and sway's compositors for test_kwin and test_sway (tools/desktops.sh); Breeze,
# KWin's own title bars; the X server KWin runs for X clients.
TEST_PKGS="$TEST_PKGS kwin-wayland kwin-style-breeze xwayland sway"
# The screen-reader test: Orca, speaking through speech-dispatcher and espeak-ng.
TEST_PKGS="$TEST_PKGS orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng"
# The voice test's GSettings schema for Orca's settings, compiled where it runs.
TEST_PKGS="$TEST_PKGS libglib2.0-bin"
# Its sound played in real time into the null sink of a private sound server of the kind
# the machine has: PulseAudio, or PipeWire with its pulse server and session manager; only
# a machine with neither gets PulseAudio. (The two conflict: PulseAudio on a GNOME desktop
# would take PipeWire and GNOME itself away.)
if installed pulseaudio; then
  TEST_PKGS="$TEST_PKGS pulseaudio"
elif installed pipewire-pulse; then
  TEST_PKGS="$TEST_PKGS pipewire-pulse wireplumber"
else
  TEST_PKGS="$TEST_PKGS pulseaudio"
fi
# The braille test: BRLTTY's virtual display on X, and BrlAPI for Orca's Python.
TEST_PKGS="$TEST_PKGS brltty brltty-x11 python3-brlapi"
# The start-up benchmark: watching windows over X for their first frame.
TEST_PKGS="$TEST_PKGS libxcb-damage0-dev"
# The loaded-machine benchmark and test: a pulse train clicked through XTest, and the X
# server's own times of its presses read back through XInput 2.
TEST_PKGS="$TEST_PKGS libxcb-xtest0-dev libxcb-xinput-dev"
# The start-up failure test: the launcher that would start a session bus for the display.
TEST_PKGS="$TEST_PKGS dbus-x11"
# The hardware guide's circuit, simulated to check the figures the guide states.
TEST_PKGS="$TEST_PKGS ngspice"
# libinput's own parser for the example quirk that turns off a mouse's button debouncing.
TEST_PKGS="$TEST_PKGS libinput-tools"
# Every file's copyright and licence checked (test_reuse), in the checkout's history.
TEST_PKGS="$TEST_PKGS reuse git"
# The Debian 13 lane's chroot, made by debootstrap (tools/trixie.sh).
TEST_PKGS="$TEST_PKGS debootstrap"
# The suite runs a second time in Polish, the interface's language. (Tests that need
# another locale's number format build it in Qt and need no system locale.)
TEST_LOCALES="pl_PL.UTF-8"

# Building for Windows: the mingw-w64 compilers with the posix thread model, the tools
# that fetch and unpack Qt's Debian source, a packer for the zip; Wine to run the build.
WINDOWS_PKGS="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev xz-utils zip wine64"

wanted="$PKGS"
[ -n "$tests" ] && wanted="$wanted $TEST_PKGS"
[ -n "$windows" ] && wanted="$wanted $WINDOWS_PKGS"
missing=""
for p in $wanted; do
  installed "$p" || missing="$missing $p"
done
missing=${missing# }
if [ -n "$print" ]; then
  [ -z "$missing" ] || echo "packages to install: $missing"
  if [ -n "$tests" ]; then
    for l in $TEST_LOCALES; do
      has_locale "$l" || echo "locale to add to /etc/locale.gen and generate: $l"
    done
  fi
  exit 0
fi
# Never a removal, whatever an installed package conflicts with; no recommended packages.
install="install -y -qq --no-install-recommends --no-remove"
if [ -n "$state" ]; then
  # shellcheck disable=SC2086 # lists of words
  apt-get -s -o Debug::NoLocking=1 -o Dir::State::status="$state/status" \
    -o Dir::State::extended_states="$state/extended_states" $install $missing
  exit
fi
if [ -n "$missing" ]; then
  if ! can_be_root; then
    echo "deps.sh: missing packages: $missing. Install them as root: apt-get install --no-remove $missing" >&2
    exit 1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086 # lists of words
  as_root env DEBIAN_FRONTEND=noninteractive apt-get $install $missing
fi

[ -n "$tests" ] || exit 0
generate=""
for l in $TEST_LOCALES; do
  has_locale "$l" || generate="$generate $l"
done
generate=${generate# }
if [ -n "$generate" ]; then
  if ! can_be_root; then
    echo "deps.sh: missing locales: $generate. Add them to /etc/locale.gen and run locale-gen as root" >&2
    exit 1
  fi
  for l in $generate; do
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  done
  as_root locale-gen >/dev/null
  for l in $generate; do
    if ! has_locale "$l"; then
      echo "deps.sh: locale-gen did not make the locale $l" >&2
      exit 1
    fi
  done
fi
