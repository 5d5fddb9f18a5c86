#!/usr/bin/env bash
# Builds bench/startup and starts it RUNS times (10) offscreen with the
# standard devices and each SoundFont in FONTS (TimGM6mb, then FluidR3_GM,
# those of them that are installed; CORVALA_SOUNDFONT points the program at
# each), against a dummy JACK server of its own at each period in PERIODS
# ("256 1024" frames at 48 kHz): a private server (see bench_support.sh), so a
# test server that scripts/jack-server.sh started is neither used nor
# disturbed.
# Prints one table, a row per SoundFont and period: the time from exec to the
# window shown with both ports open, to its first paint, to the synthesizer at
# rest (SoundFont and the window's programs loaded), and 1.5 s later the memory: the
# process's own pages (those it wrote; JACK's shared segments left out) against
# the target, and apart from them the clean pages of Qt's and the other
# libraries' files that no other process mapped at that moment, which count as
# private only while no other Qt program runs (see ownMemory in startup.cpp).
# BUILD_DIR picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
periods=${PERIODS:-256 1024}
fonts=${FONTS:-/usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2}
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

echo "Start-up over $runs runs each (QT_QPA_PLATFORM=offscreen, JACK dummy server; load average $(cut -d' ' -f1-3 /proc/loadavg) before)"
echo
echo "| SoundFont | period | exec → window shown, ports open (ms): median, min, max | target | first paint (ms) | synthesizer at rest (ms) | private memory at rest (MB): median, max | target | library pages no other process mapped (MB): median | heap in use (MB) | peak less JACK's segment (MB) |"
echo "|---|---:|---|---:|---:|---:|---|---:|---:|---:|---:|"
verdicts=()
for font in $fonts; do
    [ -f "$font" ] || { echo "startup: $font is not installed; its row is left out" >&2; continue; }
    name=$(basename "$font" .sf2)
    for period in $periods; do
        start_private_server "$period" || {
            echo "startup: jackd -p $period did not come up" >&2
            exit 1
        }
        lines=$(for _ in $(seq "$runs"); do
            # The time stamp is taken just before exec, so exec and loading count.
            (
                export CORVALA_SOUNDFONT=$font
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
        load_median=$(field load_ms | stats | cut -d' ' -f1)
        private_median=$(field private_kb | mb | stats | cut -d' ' -f1)
        private_target=$([ "$name" = FluidR3_GM ] && echo "≤ 40" || echo "")
        echo "| $name | $period | $(field load_ms | stats | tr '|' ',') | ≤ 120 | $(field paint_ms | stats | cut -d' ' -f1) | $(field ready_ms | stats | cut -d' ' -f1) | $private_median, $(field private_kb | mb | tail -1) | $private_target | $(field clean_file_kb | mb | stats | cut -d' ' -f1) | $(field heap_kb | mb | stats | cut -d' ' -f1) | $(peak_without_jack | stats | cut -d' ' -f1) |"
        verdicts+=("$name, $period frames: exec → window shown with ports open $load_median ms median, target ≤ 120: $(verdict "$load_median" 120)")
        [ "$name" = FluidR3_GM ] &&
            verdicts+=("$name, $period frames: private memory at rest $private_median MB median, $(field private_kb | mb | tail -1) MB max, target ≤ 40: $(verdict "$(field private_kb | mb | tail -1)" 40)")
    done
done
echo
printf '%s\n' "${verdicts[@]}"
