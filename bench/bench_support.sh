# Sourced by the bench/*.sh scripts, from the top of the source tree.
#
# bench_build TARGET: builds the benchmark program in BUILD_DIR (build/) and
# sets $bench to its path. bench_run ARGS...: runs it with its log lines kept
# in a file that is shown only when the run fails.
#
# start_private_server PERIOD [--realtime|--no-realtime]: a dummy JACK server
# at 48 kHz with PERIOD frames per period, no realtime scheduling unless
# asked; it runs under a name of its own (JACK_DEFAULT_SERVER), so a server
# that runs for the tests or for anyone else is neither used nor disturbed.
# True once it answers; otherwise it is stopped again and the call fails. Its
# output goes to $jack_server_log. stop_private_server stops it; only the
# server started here is ever stopped, and on exit at the latest.

export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER=corvala-bench-$(basename "$0" .sh)-$$
jack_server_pid=""
jack_server_log=$(mktemp)
bench_log=$(mktemp)

bench_build() {
    local dir=${BUILD_DIR:-build}
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
    cmake --build "$dir" --target "$1" >/dev/null
    bench="$dir/bench/$1"
}

bench_run() {
    "$bench" "$@" 2>"$bench_log" || {
        cat "$bench_log" >&2
        return 1
    }
}

jack_answers() { timeout 5 jack_lsp >/dev/null 2>&1; }

start_private_server() {
    stop_private_server
    jackd "${2:---no-realtime}" -d dummy -r 48000 -p "$1" >"$jack_server_log" 2>&1 &
    jack_server_pid=$!
    for _ in $(seq 50); do
        jack_answers && return 0
        kill -0 "$jack_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop_private_server
    return 1
}

stop_private_server() {
    [ -n "$jack_server_pid" ] || return 0
    kill "$jack_server_pid" 2>/dev/null || true
    wait "$jack_server_pid" 2>/dev/null || true
    jack_server_pid=""
}

bench_finish() {
    stop_private_server
    rm -f "$jack_server_log" "$bench_log"
}
trap bench_finish EXIT
