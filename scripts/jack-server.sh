#!/bin/sh
# Starts or stops the tests' own JACK server: a dummy backend, no realtime
# scheduling, under a private name (JACK_DEFAULT_SERVER, "corvala-tests"
# unless set), so a user's running server is never touched. "start" does
# nothing when that server already answers; "stop" ends only the server that
# "start" launched (its pid is kept in a file); "running" tells whether it
# answers.
set -u
export JACK_DEFAULT_SERVER=${JACK_DEFAULT_SERVER:-corvala-tests}
PIDFILE=/tmp/corvala-jackd-$(id -u)-$JACK_DEFAULT_SERVER.pid
LOGFILE=/tmp/corvala-jackd-$(id -u)-$JACK_DEFAULT_SERVER.log
export JACK_NO_START_SERVER=1

answers() { timeout 5 jack_lsp >/dev/null 2>&1; }

case "${1:-}" in
start)
    if answers; then
        echo "jack-server: a JACK server is already running"
        exit 0
    fi
    python3 "$(dirname "$0")/jack-stale-servers.py" || true
    # A long period (85 ms) gives every client time to finish its cycle on a
    # loaded machine, so functional tests see no xruns and lose no messages.
    nohup jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 4096 >"$LOGFILE" 2>&1 &
    echo $! >"$PIDFILE"
    i=0
    while [ $i -lt 100 ]; do
        if answers; then
            echo "jack-server: started (pid $(cat "$PIDFILE"))"
            exit 0
        fi
        if ! kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
            break
        fi
        sleep 0.1
        i=$((i + 1))
    done
    echo "jack-server: the server did not come up; see $LOGFILE" >&2
    exit 1
    ;;
running)
    answers
    ;;
stop)
    if [ ! -f "$PIDFILE" ]; then
        echo "jack-server: no server started by this script"
        exit 0
    fi
    pid=$(cat "$PIDFILE")
    if kill -0 "$pid" 2>/dev/null && grep -q jackd "/proc/$pid/cmdline" 2>/dev/null; then
        kill "$pid"
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
    fi
    rm -f "$PIDFILE"
    echo "jack-server: stopped"
    ;;
*)
    echo "usage: $0 start|stop|running" >&2
    exit 2
    ;;
esac
