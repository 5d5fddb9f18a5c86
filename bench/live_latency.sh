#!/usr/bin/env bash
# Builds and runs bench/live_latency: the input pump over in-memory devices,
# then the live path over a dummy JACK server (realtime where allowed) at 64
# and at 256 frames per period, each a private server started and stopped here (see
# bench_support.sh), so a JACK server that already runs is left alone.
# jalv hosting the x42 transpose filter runs beside it on each server as a
# peer path (jalv and x42-plugins are installed here when missing; they are
# the benchmark's, not the program's).
# Arguments go to the JACK runs (notes per pass, default 2000); BUILD_DIR
# picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_support.sh
bench_build live_latency

bench_run pump

transpose_uri='http://gareus.org/oss/lv2/midifilter#miditranspose'
if ! command -v jalv >/dev/null || ! lv2ls 2>/dev/null | grep -qx "$transpose_uri"; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends jalv x42-plugins lilv-utils >/dev/null
fi

# jalv on the private server, its input held open (it ends at end of input).
start_jalv() {
    export LIVE_LATENCY_JALV=latency_jalv
    exec 3< <(sleep 100000)
    jalv_input_pid=$!
    jalv -x -n "$LIVE_LATENCY_JALV" "$transpose_uri" <&3 >/dev/null 2>&1 &
    export LIVE_LATENCY_JALV_PID=$!
    exec 3<&-
    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -q "^$LIVE_LATENCY_JALV:midiout" && return 0
        sleep 0.1
    done
    echo "live_latency: jalv did not come up" >&2
    return 1
}
stop_jalv() {
    kill "$LIVE_LATENCY_JALV_PID" 2>/dev/null || true
    wait "$LIVE_LATENCY_JALV_PID" 2>/dev/null || true
    kill "$jalv_input_pid" 2>/dev/null || true
}

for period in 64 256; do
    # A realtime server where the system allows it, else an ordinary one.
    start_private_server "$period" --realtime || start_private_server "$period" || {
        echo "live_latency: jackd -p $period did not come up" >&2
        exit 1
    }
    start_jalv
    bench_run jack "$@"
    stop_jalv
    stop_private_server
done
