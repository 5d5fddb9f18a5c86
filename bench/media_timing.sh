#!/usr/bin/env bash
# Builds and runs bench/media_timing: the sound-file player's timing error in
# frames and CPU use while playing a dense two-minute file to a JACK port, a
# 100,000-event recording saved and read back, then the recording timing of
# 2,000 note-ons sent through JACK. Each table runs on a private dummy JACK
# server of its own (see bench_support.sh): the player at 4096 frames per
# period (the test server's period) and at 64 frames, the recorder at 64
# frames (1.3 ms), where the period bounds the timing. The servers ask for realtime scheduling, as a music setup
# would run them (without it a loaded machine gives hundreds of xruns a second
# at 64 frames and the frame clock falls behind the wall clock); where the
# system refuses it they run without, and the heading says so. Arguments go to
# the player run (seconds of playback); BUILD_DIR picks the build folder
# (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_support.sh
bench_build media_timing

# run <frames per period> <program arguments...>
run() {
    local period=$1 mode=realtime
    shift
    if ! start_private_server "$period" --realtime; then
        mode="not realtime (refused)"
        start_private_server "$period" --no-realtime || {
            cat "$jack_server_log" >&2
            echo "media_timing: jackd -p $period did not come up" >&2
            exit 1
        }
    fi
    grep -qi "real-time scheduling\|RR scheduling\|priority for RT" "$jack_server_log" &&
        mode="not realtime (refused)"
    echo
    echo "JACK dummy server, $period frames per period at 48000 Hz, $mode;" \
        "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    bench_run "$@"
    stop_private_server
}

run 4096 player "$@"
run 64 player "$@"
run 64 recorder
