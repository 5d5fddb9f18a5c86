#!/bin/sh
# Starts or stops a headless PipeWire with its session manager, for running
# JACK programs on PipeWire's JACK: a private runtime folder, no sound card,
# a null sink ("corvala-null", two playback ports) on PipeWire's dummy clock.
#   start|stop|running   as scripts/jack-server.sh
#   env                  prints the variables a JACK program needs to reach
#                        this instance (eval "$(scripts/pipewire-server.sh env)")
# The folder is CORVALA_PIPEWIRE_DIR, by default one per user and
# JACK_DEFAULT_SERVER name, so a desktop's PipeWire is never touched.
# CORVALA_PIPEWIRE_QUANTUM sets the period in frames (default 256);
# CORVALA_PIPEWIRE_NO_SINK=1 starts it without the null sink (no playback
# ports, as before a desktop's session manager found the sound card).
set -u
name=${JACK_DEFAULT_SERVER:-corvala-tests}
dir=${CORVALA_PIPEWIRE_DIR:-/tmp/corvala-pipewire-$(id -u)-$name}
quantum=${CORVALA_PIPEWIRE_QUANTUM:-256}
jacklib=$(for d in /usr/lib/*/pipewire-0.3/jack /usr/lib/pipewire-0.3/jack; do
    [ -e "$d/libjack.so.0" ] && echo "$d" && break
done)

environment() {
    echo "export PIPEWIRE_RUNTIME_DIR='$dir/run'"
    echo "export LD_LIBRARY_PATH='$jacklib'\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}"
    echo "export PIPEWIRE_QUANTUM='$quantum/48000'"
}

# Whether PipeWire's JACK answers in that folder.
answers() {
    [ -S "$dir/run/pipewire-0" ] &&
        PIPEWIRE_RUNTIME_DIR="$dir/run" LD_LIBRARY_PATH="$jacklib" timeout 5 jack_lsp >/dev/null 2>&1
}

stop() {
    for f in wireplumber pipewire dbus-daemon; do
        [ -f "$dir/$f.pid" ] || continue
        pid=$(cat "$dir/$f.pid")
        if kill -0 "$pid" 2>/dev/null && grep -q "$f" "/proc/$pid/cmdline" 2>/dev/null; then
            kill "$pid"
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
                sleep 0.1
                i=$((i + 1))
            done
        fi
        rm -f "$dir/$f.pid"
    done
}

case "${1:-}" in
start)
    if [ -z "$jacklib" ]; then
        echo "pipewire-server: PipeWire's JACK library is not installed (pipewire-jack)" >&2
        exit 1
    fi
    if answers; then
        echo "pipewire-server: already running in $dir"
        exit 0
    fi
    mkdir -p "$dir/run" "$dir/config/pipewire/pipewire.conf.d" "$dir/state"
    chmod 700 "$dir/run"
    sink='
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "corvala-null"
            node.description = "Null output"
            media.class      = "Audio/Sink"
            audio.position   = [ FL FR ]
            object.linger    = true
            port.physical    = true
            port.terminal    = true
        }
    }'
    [ "${CORVALA_PIPEWIRE_NO_SINK:-}" = 1 ] && sink=""
    cat >"$dir/config/pipewire/pipewire.conf.d/corvala.conf" <<CONF
context.properties = {
    default.clock.rate = 48000
    default.clock.quantum = $quantum
    default.clock.min-quantum = $quantum
    default.clock.max-quantum = $quantum
    default.clock.force-quantum = $quantum
}
context.objects = [ $sink
]
CONF
    # Only this instance's folders and bus: no desktop session, no sound card.
    export XDG_RUNTIME_DIR="$dir/run" PIPEWIRE_RUNTIME_DIR="$dir/run"
    export XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
    unset PIPEWIRE_REMOTE
    # A session bus of its own: the session manager stops without one.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/bus"
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork \
        --print-pid=3 3>"$dir/dbus-daemon.pid" >/dev/null 2>&1
    nohup pipewire >"$dir/pipewire.log" 2>&1 &
    echo $! >"$dir/pipewire.pid"
    i=0
    while [ ! -S "$dir/run/pipewire-0" ] && [ $i -lt 100 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    nohup wireplumber >"$dir/wireplumber.log" 2>&1 &
    echo $! >"$dir/wireplumber.pid"
    i=0
    while [ $i -lt 100 ]; do
        if answers; then
            echo "pipewire-server: started in $dir"
            exit 0
        fi
        sleep 0.1
        i=$((i + 1))
    done
    echo "pipewire-server: PipeWire did not come up; see $dir/*.log" >&2
    stop
    exit 1
    ;;
running)
    answers
    ;;
stop)
    stop
    echo "pipewire-server: stopped"
    ;;
env)
    environment
    ;;
*)
    echo "usage: $0 start|stop|running|env" >&2
    exit 2
    ;;
esac
