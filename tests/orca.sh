#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds to the desktop xserver.sh made (X server, window manager, session and accessibility
# buses) what a blind user's has: speech-dispatcher speaking through espeak-ng into a
# PulseAudio null sink, which takes sound as fast as it would be heard, with the speech
# server's full log; and a fresh HOME and XDG folders, so that Orca starts with its default
# settings. Runs the Orca test and stops the sound and speech servers it started.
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
pulse=""
stop() {
    for pid in $(cat "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid "$dir"/speech-dispatcher/pid/*.pid 2>/dev/null) $pulse; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop EXIT
# The sound server of this desktop alone: its socket lies in XDG_RUNTIME_DIR.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$dir/pulse.log" \
    -L module-native-protocol-unix -L "module-null-sink sink_name=heard" >/dev/null 2>&1 &
pulse=$!
i=0
until [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || [ $i -ge 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
    echo "orca.sh: PulseAudio did not start:" >&2
    tail -5 "$dir/pulse.log" >&2
    exit 1
fi
export LC_ALL=C.UTF-8 LANG=C.UTF-8
status=0
ZELVAN_RUN_DIR="$dir" ZELVAN_SPEECH_LOG="$dir/speech-log/speech-dispatcher.log" \
    /usr/bin/python3 "$1" || status=$?
# ZELVAN_KEEP_LOGS names a folder that gets the logs of the run, for a person to read.
if [ -n "$ZELVAN_KEEP_LOGS" ]; then
    mkdir -p "$ZELVAN_KEEP_LOGS"
    cp -r "$dir/orca.log" "$dir/orca.out" "$dir/zelvan.err" "$dir/speech-log" "$ZELVAN_KEEP_LOGS"/ 2>/dev/null || true
fi
exit "$status"
