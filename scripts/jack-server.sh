#!/bin/sh
# Starts or stops a JACK server for the tests: a dummy backend, no realtime
# scheduling. "start" does nothing when a server already answers; "stop" ends
# only the server that "start" launched (its pid is kept in a file); "running"
# tells whether any server answers.
set -u
PIDFILE=/tmp/corvala-jackd-$(id -u).pid
LOGFILE=/tmp/corvala-jackd-$(id -u).log
export JACK_NO_START_SERVER=1

answers() { timeout 5 jack_lsp >/dev/null 2>&1; }

case "${1:-}" in
start)
    if answers; then
        echo "jack-server: a JACK server is already running"
        exit 0
    fi
    # A long period (85 ms) gives every client time to finish its cycle on a
    # loaded machine, so functional tests see no xruns and lose no messages.
    nohup jackd --no-realtime -d dummy -r 48000 -p 4096 >"$LOGFILE" 2>&1 &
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
