#!/usr/bin/env bash
# Fuzzes every reader of user files: the MIDI file reader, the setup reader
# and the own tunings reader, each with its write->read round trip as the
# property. Builds each fuzz/*_fuzz.cpp with the reader sources under clang 14
# (libFuzzer, AddressSanitizer, UBSan), runs them one after the other within
# the given total seconds (default 60, shared equally) on copies of their seed
# corpora, prints executions and crashes, and exits non-zero when one found a
# crash.
# Usage: fuzz/run.sh [seconds]   (FUZZ_WORK=<dir> keeps the builds and findings)
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
src=$root/src

if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 is missing: apt-get install -y clang-14 libclang-rt-14-dev" >&2
  exit 2
fi
if [ ! -f "$(clang++-14 -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
  echo "libFuzzer is missing: apt-get install -y libclang-rt-14-dev" >&2
  exit 2
fi

work=${FUZZ_WORK:-$(mktemp -d /tmp/corvala_fuzz.XXXXXX)}
mkdir -p "$work"
each=$((seconds / 3))
[ "$each" -ge 1 ] || each=1
failed=0

# fuzz_one <name> <corpus folder> <dictionary> <max length> <sources...>
fuzz_one() {
  local name=$1 corpus=$2 dict=$3 maxlen=$4
  shift 4
  local dir=$work/$name
  mkdir -p "$dir"
  echo "== $name: building in $dir"
  clang++-14 -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "$here/$name.cpp" "$@" -o "$dir/$name"
  rm -rf "$dir/corpus" && cp -r "$here/$corpus" "$dir/corpus"
  rm -rf "$dir/findings" && mkdir -p "$dir/findings"
  echo "== $name: fuzzing for $each s"
  local status=0
  "$dir/$name" "$dir/corpus" \
    -dict="$here/$dict" -max_total_time="$each" -max_len="$maxlen" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    >"$dir/fuzz.log" 2>&1 || status=$?
  local executions crashes
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz.log" | tail -1)
  crashes=$(find "$dir/findings" -type f | wc -l)
  echo "executions: ${executions:-unknown}"
  echo "crashes:    $crashes"
  echo "corpus:     $(find "$dir/corpus" -type f | wc -l) files"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    find "$dir/findings" -type f -printf "  %p\n"
    grep -m1 -A12 "ERROR\|runtime error\|deadly signal" "$dir/fuzz.log" || tail -20 "$dir/fuzz.log"
    failed=1
  fi
}

fuzz_one smf_reader_fuzz corpus smf.dict 8192 \
  "$src/engine/media/smf_codec.cpp" "$src/engine/media/tempo_map.cpp"
fuzz_one setup_reader_fuzz corpus_setup setup.dict 4096 \
  "$src/engine/shell/setup_file.cpp" "$src/engine/live/foot_controls.cpp" \
  "$src/core/quoted_text.cpp"
fuzz_one own_tunings_reader_fuzz corpus_tunings tunings.dict 4096 \
  "$src/engine/presets/own_tunings.cpp" "$src/engine/presets/tuning_presets.cpp" \
  "$src/engine/media/smf_file_io.cpp" "$src/engine/shell/bounded_read.cpp" \
  "$src/core/quoted_text.cpp"

[ "$failed" -eq 0 ] || exit 1
# A clean run keeps nothing unless FUZZ_WORK asked for it.
[ -n "${FUZZ_WORK:-}" ] || rm -rf "$work"
