#!/usr/bin/env bash
# Builds bench/startup and starts it RUNS times (10) offscreen with the
# standard devices and the default SoundFont, against a dummy JACK server of
# its own at each period in PERIODS ("256 1024" frames at 48 kHz): a private
# server (see bench_support.sh), so a test server that scripts/jack-server.sh
# started is neither used nor disturbed.
# Prints, per period, the time from exec to the window shown with both ports
# open, to its first paint, and the memory, as a table. BUILD_DIR picks the
# build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
periods=${PERIODS:-256 1024}
source bench/bench_support.sh
bench_build startup

field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$lines" | sort -n; }
stats() { # median min max of sorted numbers on stdin
    awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f | %.1f | %.1f", m, v[1], v[NR] }'
}
mb() { awk '{ printf "%.1f\n", $1 / 1024 }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "MISSED") }'; }
# ru_maxrss less the JACK shared segments of the same run, in MB.
peak_without_jack() {
    paste <(sed -n 's/.*peak_kb=\([0-9]*\).*/\1/p' <<<"$lines") \
        <(sed -n 's/.*jack_kb=\([0-9]*\).*/\1/p' <<<"$lines") |
        awk '{ print $1 - $2 }' | sort -n | mb
}

for period in $periods; do
    start_private_server "$period" || {
        echo "startup: jackd -p $period did not come up" >&2
        exit 1
    }

    lines=$(for _ in $(seq "$runs"); do
        # The time stamp is taken just before exec, so exec and loading count.
        (
            export STARTUP_EXEC_NS=$(date +%s%N)
            exec "$bench" 2>/dev/null
        )
    done)
    stop_private_server
    [ "$(grep -c load_ms= <<<"$lines")" = "$runs" ] || {
        echo "startup: a run failed:" >&2
        echo "$lines" >&2
        exit 1
    }

    echo "Start-up over $runs runs (QT_QPA_PLATFORM=offscreen, JACK dummy server, $period frames per period; load average $(cut -d' ' -f1-3 /proc/loadavg))"
    echo
    echo "| measure | median | min | max | target |"
    echo "|---|---:|---:|---:|---|"
    load_median=$(field load_ms | stats | cut -d' ' -f1)
    peak_max=$(field peak_kb | mb | tail -1)
    echo "| exec → start-up returned, window shown, both ports open (ms) | $(field load_ms | stats) | ≤ 300 median: $(verdict "$load_median" 300) |"
    echo "| exec → first paint of the window (ms) | $(field paint_ms | stats) | |"
    echo "| peak memory, ru_maxrss (MB) | $(field peak_kb | mb | stats) | ≤ 80 peak: $(verdict "$peak_max" 80) |"
    echo "| of which JACK's shared segment, resident (MB) | $(field jack_kb | mb | stats) | outside the program |"
    echo "| peak memory less JACK's shared segment (MB) | $(peak_without_jack | stats) | ≤ 80 peak: $(verdict "$(peak_without_jack | tail -1)" 80) |"
    echo "| private resident memory at the end (MB) | $(field private_kb | mb | stats) | |"
    echo "| heap in use at the end (MB) | $(field heap_kb | mb | stats) | |"
    echo
done
