#!/usr/bin/env bash
# Builds and runs bench/port_churn on a private dummy JACK server (see
# bench_support.sh): ROUNDS (1000) rounds of PORTS (50) MIDI ports
# registered and unregistered by another client while the window follows its
# lists; prints the resident memory of the window and of a bare JACK client
# (the floor) after 100 rounds and at the end, against the target (flat within
# 1 MB). Fails when the target is missed.
# BUILD_DIR picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_support.sh
bench_build port_churn
start_private_server 256 || {
    echo "port_churn: jackd did not come up" >&2
    exit 1
}
bench_run "${ROUNDS:-1000}" "${PORTS:-50}"
