#!/bin/sh
# Starts what a blind user's desktop has: a private Xvfb with a window manager, a session
# bus, the accessibility bus with its registry, and speech-dispatcher speaking through
# espeak-ng into ALSA's null device, by way of a file that shows the sound was made. HOME and the XDG directories are fresh, so Orca
# starts with its default settings. Runs the Orca test against the real program and
# stops everything it started.
# Usage: orca.sh TEST_SCRIPT PROGRAM
set -e
dir=$(mktemp -d)
mkfifo "$dir/display" "$dir/bus"
export XDG_RUNTIME_DIR="$dir" HOME="$dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
AudioOutputMethod "alsa"
AudioALSADevice "heard"
CONF
cat >"$HOME/.asoundrc" <<CONF
pcm.heard {
    type file
    slave.pcm "null"
    file "$dir/speech.raw"
    format "raw"
}
CONF
pids=""
stop() {
    for pid in $pids $(cat "$dir"/speech-dispatcher/pid/*.pid 2>/dev/null); do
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
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids="$! $pids"
openbox --sm-disable >/dev/null 2>&1 &
pids="$! $pids"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
ZELVAN_RUN_DIR="$dir" ZELVAN_PROGRAM="$2" /usr/bin/python3 "$1"
