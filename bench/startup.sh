#!/usr/bin/env bash
# Builds bench/startup and starts it 10 times offscreen with the standard
# devices and the default SoundFont, with a dummy JACK server running (started
# here through scripts/jack-server.sh when none answers, and stopped again).
# Prints the time from exec to the window shown with both ports open, to its
# first paint, and the memory, as a table. RUNS sets the number of runs;
# BUILD_DIR picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
runs=${RUNS:-10}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target startup >/dev/null
export QT_QPA_PLATFORM=offscreen
if ! JACK_NO_START_SERVER=1 timeout 5 jack_lsp >/dev/null 2>&1; then
    scripts/jack-server.sh start >/dev/null
    trap 'scripts/jack-server.sh stop >/dev/null' EXIT
fi

lines=$(for _ in $(seq "$runs"); do
    # The time stamp is taken just before exec, so exec and loading count.
    (
        export STARTUP_EXEC_NS=$(date +%s%N)
        exec "$dir/bench/startup" 2>/dev/null
    )
done)
[ "$(grep -c load_ms= <<<"$lines")" = "$runs" ] || {
    echo "startup: a run failed:" >&2
    echo "$lines" >&2
    exit 1
}

field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$lines" | sort -n; }
stats() { # median min max of sorted numbers on stdin
    awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f | %.1f | %.1f", m, v[1], v[NR] }'
}
mb() { awk '{ printf "%.1f\n", $1 / 1024 }'; }

period=$(JACK_NO_START_SERVER=1 jack_bufsize 2>/dev/null | grep -o '[0-9]\+' | head -1 || true)
echo "Start-up over $runs runs (QT_QPA_PLATFORM=offscreen, JACK dummy server, ${period:-?} frames per period; load average $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "| measure | median | min | max | target |"
echo "|---|---:|---:|---:|---|"
load_median=$(field load_ms | stats | cut -d' ' -f1)
peak_max=$(field peak_kb | mb | tail -1)
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "MISSED") }'; }
echo "| exec → Form_Load returned, window shown, both ports open (ms) | $(field load_ms | stats) | ≤ 300 median: $(verdict "$load_median" 300) |"
echo "| exec → first paint of the window (ms) | $(field paint_ms | stats) | |"
echo "| peak memory, ru_maxrss (MB) | $(field peak_kb | mb | stats) | ≤ 80 peak: $(verdict "$peak_max" 80) |"
echo "| private resident memory at the end (MB) | $(field private_kb | mb | stats) | |"
