#!/usr/bin/env bash
# Fuzzes the MIDI file reader: builds fuzz/smf_reader_fuzz.cpp with the reader
# sources under clang 14 (libFuzzer, AddressSanitizer, UBSan), runs it for the
# given seconds (default 60) on a copy of fuzz/corpus, prints executions and
# crashes, and exits non-zero when it found a crash.
# Usage: fuzz/run.sh [seconds]   (FUZZ_WORK=<dir> keeps the build and findings)
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 is missing: apt-get install -y clang-14 libclang-rt-14-dev" >&2
  exit 2
fi
if [ ! -f "$(clang++-14 -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
  echo "libFuzzer is missing: apt-get install -y libclang-rt-14-dev" >&2
  exit 2
fi

work=${FUZZ_WORK:-$(mktemp -d /tmp/smf_fuzz.XXXXXX)}
mkdir -p "$work"
echo "Building in $work"
clang++-14 -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$here/smf_reader_fuzz.cpp" "$root/src/engine/media/smf_codec.cpp" "$root/src/engine/media/tempo_map.cpp" \
  -o "$work/smf_reader_fuzz"

rm -rf "$work/corpus" && cp -r "$here/corpus" "$work/corpus"
mkdir -p "$work/findings"
echo "Fuzzing for $seconds s"
set +e
"$work/smf_reader_fuzz" "$work/corpus" \
  -dict="$here/smf.dict" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
  >"$work/fuzz.log" 2>&1
status=$?
set -e

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -1)
crashes=$(find "$work/findings" -type f | wc -l)
echo "executions: ${executions:-unknown}"
echo "crashes:    $crashes"
echo "corpus:     $(find "$work/corpus" -type f | wc -l) files"
if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  find "$work/findings" -type f -printf "  %p\n"
  grep -m1 -A12 "ERROR\|runtime error\|deadly signal" "$work/fuzz.log" || tail -20 "$work/fuzz.log"
  exit 1
fi
# A clean run keeps nothing unless FUZZ_WORK asked for it.
[ -n "${FUZZ_WORK:-}" ] || rm -rf "$work"
