#!/usr/bin/env bash
# Builds and runs bench/media_timing: the sound-file player's timing error and
# CPU use while playing a dense two-minute file to a JACK port, a 100,000-event
# recording saved and read back, then the recording timing of 2,000 note-ons
# sent through JACK. Each table runs on a dummy JACK server of its own: 4096
# frames per period for the player (the test server's period), 64 frames
# (1.3 ms) for the recorder, where the period bounds the timing. The servers
# ask for realtime scheduling, as a music setup would run them (without it a
# loaded machine gives hundreds of xruns a second at 64 frames and the frame
# clock falls behind the wall clock); where the system refuses it they run
# without, and the heading says so. They run under a name of their own, so a
# server already running for the tests is left alone. Arguments go to the
# player run (seconds of playback); BUILD_DIR picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target media_timing >/dev/null
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER=corvala-media-timing-$$
bench="$dir/bench/media_timing"
log=$(mktemp)
serverLog=$(mktemp)
own=""

answers() { timeout 5 jack_lsp >/dev/null 2>&1; }
stop_own() {
    [ -n "$own" ] || return 0
    kill "$own" 2>/dev/null || true
    wait "$own" 2>/dev/null || true
    own=""
}
finish() {
    stop_own
    rm -f "$log" "$serverLog"
}
trap finish EXIT

# start_server <frames per period> <realtime option>: true once it answers.
start_server() {
    jackd "$2" -d dummy -r 48000 -p "$1" >"$serverLog" 2>&1 &
    own=$!
    for _ in $(seq 50); do answers && return 0; sleep 0.1; done
    stop_own
    return 1
}

# run <frames per period> <program arguments...>
run() {
    local period=$1 mode=realtime
    shift
    if ! start_server "$period" --realtime; then
        mode="not realtime (refused)"
        start_server "$period" --no-realtime || {
            cat "$serverLog" >&2
            echo "media_timing: jackd -p $period did not come up" >&2
            exit 1
        }
    fi
    grep -qi "real-time scheduling\|RR scheduling\|priority for RT" "$serverLog" &&
        mode="not realtime (refused)"
    echo
    echo "JACK dummy server, $period frames per period at 48000 Hz, $mode;" \
        "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    # The program's own log lines go to a file, shown only when the run fails.
    "$bench" "$@" 2>"$log" || { cat "$log" >&2; exit 1; }
    stop_own
}

run 4096 player "$@"
run 64 recorder
