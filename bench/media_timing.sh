#!/usr/bin/env bash
# Builds and runs bench/media_timing: the sound-file player's timing error and
# CPU use while playing a dense two-minute file to a JACK port, and a
# 100,000-event recording saved and read back. Starts the dummy JACK server
# when none answers, and stops it again afterwards. Arguments go to the
# program (seconds of playback); BUILD_DIR picks the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target media_timing >/dev/null
if ! JACK_NO_START_SERVER=1 timeout 5 jack_lsp >/dev/null 2>&1; then
    scripts/jack-server.sh start >/dev/null
    trap 'scripts/jack-server.sh stop >/dev/null' EXIT
fi
"$dir/bench/media_timing" "$@"
