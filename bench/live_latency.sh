#!/usr/bin/env bash
# Builds and runs bench/live_latency: the input pump over in-memory devices,
# then the live path over a dummy JACK server (realtime where allowed) at 64
# and at 256 frames per period, each a private server started and stopped here (see
# bench_support.sh), so a JACK server that already runs is left alone.
# Arguments go to the JACK runs (notes per pass, default 2000); BUILD_DIR
# picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_support.sh
bench_build live_latency

bench_run pump

for period in 64 256; do
    # A realtime server where the system allows it, else an ordinary one.
    start_private_server "$period" --realtime || start_private_server "$period" || {
        echo "live_latency: jackd -p $period did not come up" >&2
        exit 1
    }
    bench_run jack "$@"
    stop_private_server
done
