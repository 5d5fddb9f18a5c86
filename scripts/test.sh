#!/usr/bin/env bash
# Installs what is missing, builds, starts a JACK server with the dummy
# driver and runs every test. With --sanitize: the same build under
# AddressSanitizer and UndefinedBehaviorSanitizer. TESTS=REGEX runs only the
# tests whose names match (ctest -R).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-sanitize

# The tests' own JACK server, under a private name; one that was already
# running under that name is left as it is.
export JACK_DEFAULT_SERVER=${JACK_DEFAULT_SERVER:-corvala-tests}
if ! scripts/jack-server.sh running; then
  scripts/jack-server.sh start
  trap 'scripts/jack-server.sh stop' EXIT
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j 2 --timeout 300 ${TESTS:+-R "$TESTS"}
