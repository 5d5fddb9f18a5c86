#!/usr/bin/env bash
# Installs what is missing, builds, starts a JACK server with the dummy
# driver and runs every test; then runs the JACK device tests (label "jack")
# a second time on PipeWire's JACK, a headless PipeWire of the tests' own.
# With --sanitize: the same build under AddressSanitizer and
# UndefinedBehaviorSanitizer. TESTS=REGEX runs only the tests whose names
# match (ctest -R), in both rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-sanitize

# The tests' own JACK server, under a private name; one that was already
# running under that name is left as it is.
export JACK_DEFAULT_SERVER=${JACK_DEFAULT_SERVER:-corvala-tests}
stop_jack=false
stop_pipewire=false
cleanup() {
  if $stop_jack; then scripts/jack-server.sh stop; fi
  if $stop_pipewire; then scripts/pipewire-server.sh stop; fi
}
trap cleanup EXIT
if ! scripts/jack-server.sh running; then
  scripts/jack-server.sh start
  stop_jack=true
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Tests that start JACK servers of their own need free places in JACK's
# registry of servers; ones left by servers that are gone are freed.
scripts/jack-stale-servers.py || true
ctest --test-dir "$dir" --output-on-failure -j 2 --timeout 300 ${TESTS:+-R "$TESTS"} || status=1

echo "The JACK device tests on PipeWire's JACK:"
if ! scripts/pipewire-server.sh running; then
  scripts/pipewire-server.sh start
  stop_pipewire=true
fi
(
  eval "$(scripts/pipewire-server.sh env)"
  scripts/jack-stale-servers.py || true
  CORVALA_JACK_SERVER=pipewire ctest --test-dir "$dir" --output-on-failure -L jack --timeout 300 \
    ${TESTS:+-R "$TESTS"}
) || status=1
exit $status
