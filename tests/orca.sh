#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds to the desktop xserver.sh made (X server, window manager, session and accessibility
# buses) what a blind user's has: speech-dispatcher speaking through espeak-ng into the
# null sink of a sound server of its own, which takes sound as fast as it would be heard,
# with the speech server's full log; and a fresh HOME and XDG folders, so that Orca starts
# with its default settings. The sound server is of the kind the machine has: PulseAudio,
# or else PipeWire with its pulse server and WirePlumber, kept off the sound cards; the
# user's own servers are never used. Starts the speech server, runs the Orca test and stops
# the sound and speech servers.
# Usage: xserver.sh --wm --a11y -- orca.sh TEST_SCRIPT
set -e
dir="$ZELVAN_X_DIR"
export HOME="$dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$dir/speech-log"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
AudioOutputMethod "pulse"
LogLevel 5
LogDir "$dir/speech-log"
CONF
sound=""
stop() {
    # speech-dispatcher ends its output modules as it ends; then the sound server.
    speechd=$(cat "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid 2>/dev/null) || true
    for pid in $speechd $sound; do
        kill "$pid" 2>/dev/null || true
    done
    i=0
    for pid in $speechd $sound; do
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
            sleep 0.1
            i=$((i + 1))
        done
    done
}
trap stop EXIT
# The sound server of this desktop alone: its socket lies in XDG_RUNTIME_DIR, and what
# would lead its clients to another server is dropped.
unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CONFIG_PATH PULSE_COOKIE \
    PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
if command -v pulseaudio >/dev/null; then
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$dir/sound.log" \
        -L module-native-protocol-unix -L "module-null-sink sink_name=heard" >/dev/null 2>&1 &
    sound=$!
elif command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
    # Their settings read from the fresh XDG_CONFIG_HOME: the null sink, and no sound,
    # MIDI, Bluetooth or video devices for the session manager (WirePlumber 0.4 reads
    # Lua, 0.5 SPA-JSON).
    conf="$XDG_CONFIG_HOME"
    mkdir -p "$conf/pipewire/pipewire-pulse.conf.d" "$conf/wireplumber/main.lua.d" \
        "$conf/wireplumber/bluetooth.lua.d" "$conf/wireplumber/wireplumber.conf.d"
    echo 'pulse.cmd = [ { cmd = "load-module" args = "module-null-sink sink_name=heard" } ]' \
        >"$conf/pipewire/pipewire-pulse.conf.d/heard.conf"
    printf '%s\n' "alsa_monitor.enabled = false" "v4l2_monitor.enabled = false" \
        "libcamera_monitor.enabled = false" >"$conf/wireplumber/main.lua.d/90-no-devices.lua"
    echo "bluez_monitor.enabled = false" >"$conf/wireplumber/bluetooth.lua.d/90-no-devices.lua"
    cat >"$conf/wireplumber/wireplumber.conf.d/90-no-devices.conf" <<'CONF'
wireplumber.profiles = {
  main = {
    monitor.alsa = disabled
    monitor.alsa-midi = disabled
    monitor.bluez = disabled
    monitor.bluez-midi = disabled
    monitor.v4l2 = disabled
    monitor.libcamera = disabled
  }
}
CONF
    pipewire >"$dir/sound.log" 2>&1 &
    sound=$!
    i=0
    until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || [ $i -ge 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    wireplumber >"$dir/wireplumber.log" 2>&1 &
    sound="$sound $!"
    pipewire-pulse >>"$dir/sound.log" 2>&1 &
    sound="$sound $!"
else
    echo "orca.sh: no sound server: install pulseaudio, or pipewire-pulse and wireplumber" \
        "(sh tools/deps.sh --tests)" >&2
    exit 1
fi
# Whether the socket $1 is there within $2 tenths of a second.
socket_within() {
    i=0
    until [ -S "$1" ] || [ $i -ge "$2" ]; do
        sleep 0.1
        i=$((i + 1))
    done
    [ -S "$1" ]
}
if ! socket_within "$XDG_RUNTIME_DIR/pulse/native" 100; then
    echo "orca.sh: the sound server did not start:" >&2
    tail -5 "$dir/sound.log" >&2
    exit 1
fi
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# speech-dispatcher runs before Orca starts, as a desktop's socket starts it: Orca gives up
# its own start when spawning the server takes more than its 10 s, as on a busy machine.
speech-dispatcher -d -t 0 >/dev/null 2>&1 || true
if ! socket_within "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" 300; then
    echo "orca.sh: speech-dispatcher did not start" >&2
    exit 1
fi
status=0
ZELVAN_RUN_DIR="$dir" ZELVAN_SPEECH_LOG="$dir/speech-log/speech-dispatcher.log" \
    /usr/bin/python3 "$1" || status=$?
# ZELVAN_KEEP_LOGS names a folder that gets the logs of the run, for a person to read.
if [ -n "$ZELVAN_KEEP_LOGS" ]; then
    mkdir -p "$ZELVAN_KEEP_LOGS"
    cp -r "$dir/orca.log" "$dir/orca.out" "$dir/zelvan.err" "$dir/speech-log" "$ZELVAN_KEEP_LOGS"/ 2>/dev/null || true
fi
exit "$status"
