#!/bin/sh
# Adds to the desktop xserver.sh made (X server, window manager, session and accessibility
# buses) what a blind user's has: speech-dispatcher speaking through espeak-ng into ALSA's
# null device, by way of a file that shows the sound was made, and a fresh HOME and XDG
# folders, so that Orca starts with its default settings. Runs the Orca test and stops
# the speech server it started.
# Usage: xserver.sh --wm --a11y -- orca.sh TEST_SCRIPT
set -e
dir="$ZELVAN_X_DIR"
export HOME="$dir/home"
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
stop() {
    for pid in $(cat "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid "$dir"/speech-dispatcher/pid/*.pid 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop EXIT
export LC_ALL=C.UTF-8 LANG=C.UTF-8
status=0
ZELVAN_RUN_DIR="$dir" /usr/bin/python3 "$1" || status=$?
exit "$status"
