#!/usr/bin/env bash
# Builds and runs bench/live_latency: the input pump over in-memory devices,
# then the live path over a dummy JACK server at 64 and at 256 frames per
# period (a server of its own for each, started and stopped here). A server
# that scripts/jack-server.sh started is stopped first and started again at
# the end; any other running JACK server makes the script give up.
# Arguments go to the JACK runs (notes per pass, default 2000); BUILD_DIR
# picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target live_latency >/dev/null
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
bench="$dir/bench/live_latency"
pidfile=/tmp/corvala-jackd-$(id -u).pid
log=$(mktemp)
own=""
restart_shared=no

answers() { timeout 5 jack_lsp >/dev/null 2>&1; }
# The program's own log lines go to a file, shown only when a run fails.
run() { "$bench" "$@" 2>"$log" || { cat "$log" >&2; return 1; }; }
stop_own() {
    [ -n "$own" ] || return 0
    kill "$own" 2>/dev/null || true
    wait "$own" 2>/dev/null || true
    own=""
}
finish() {
    stop_own
    rm -f "$log"
    if [ "$restart_shared" = yes ]; then scripts/jack-server.sh start >/dev/null; fi
}
trap finish EXIT

run pump

if answers; then
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        scripts/jack-server.sh stop >/dev/null
        restart_shared=yes
    else
        echo "live_latency: a JACK server not started by scripts/jack-server.sh runs; stop it first" >&2
        exit 1
    fi
fi

for period in 64 256; do
    jackd --no-realtime -d dummy -r 48000 -p "$period" >/dev/null 2>&1 &
    own=$!
    for _ in $(seq 50); do answers && break; sleep 0.1; done
    answers || { echo "live_latency: jackd -p $period did not come up" >&2; exit 1; }
    run jack "$@"
    stop_own
done
