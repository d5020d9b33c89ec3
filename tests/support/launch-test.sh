#!/usr/bin/env bash
# Runs one test program in the surroundings it needs, then becomes that program (exec): its exit status,
# its signals and ctest's timeout act on the test program itself.
#
#   --own-network  a network namespace of its own holding only the loopback link, so that the program's
#                  fixed port, and a free port once asked for, stay free whatever else runs on this machine
#   --display      a private Xvfb on a display it picks itself (its screen WIDTHxHEIGHT from
#                  ORMA_TEST_SCREEN, 1600x1200 when unset); Xvfb gets the test program's death as
#                  its parent-death signal, so it ends however the test program ends (even killed), and
#                  it also ends when its last client has gone (for a PROGRAM that runs the test as a
#                  child and waits for all its children, such as strace)
#   --accessibility-bus
#                  a private D-Bus session bus with the accessibility bus (AT-SPI) on it, switched on as a
#                  screen reader such as Orca switches it on; both end with the test program, like Xvfb.
#                  ORMA_TEST_SESSION_BUS=private tells the test program that the session bus is its own.
#
# Usage: launch-test.sh [--own-network] [--display] [--accessibility-bus] -- PROGRAM [ARGUMENTS...]
set -euo pipefail

readonly xvfb_ready_seconds=30
readonly bus_ready_seconds=30

fail() {
    echo "launch-test: $*" >&2
    exit 1
}

own_network=0
inside_own_network=0
display=0
accessibility_bus=0
while [ $# -gt 0 ]; do
    case "$1" in
        --own-network) own_network=1 ;;
        --inside-own-network) inside_own_network=1 ;; # the launcher's own second start, in the namespace
        --display) display=1 ;;
        --accessibility-bus) accessibility_bus=1 ;;
        --) shift; break ;;
        *) fail "unknown option $1" ;;
    esac
    shift
done
[ $# -gt 0 ] || fail "no test program given"

if [ "$own_network" = 1 ]; then
    # Root creates the namespace directly; anyone else inside a user namespace of their own.
    unshare_options=(--net)
    [ "$(id -u)" -eq 0 ] || unshare_options=(--map-root-user --net)
    unshare "${unshare_options[@]}" true 2>/dev/null ||
        fail "cannot create a network namespace (unshare ${unshare_options[*]}); run as root or allow" \
            "user namespaces (sysctl kernel.unprivileged_userns_clone=1)"
    options=()
    [ "$display" = 0 ] || options+=(--display)
    [ "$accessibility_bus" = 0 ] || options+=(--accessibility-bus)
    exec unshare "${unshare_options[@]}" -- "$0" --inside-own-network "${options[@]}" -- "$@"
fi

if [ "$inside_own_network" = 1 ]; then
    ip link set lo up || fail "cannot bring up the loopback link in the test's network namespace"
fi

# Starts Xvfb on a display it picks itself and sets number to that display; returns 1 when Xvfb ended
# before it reported one (its output in $folder/xvfb.log) and ends the launcher when it reported none in
# time.
start_xvfb() {
    mkfifo "$folder/display"
    # Opened for reading and writing, so that opening it does not wait for Xvfb.
    exec 3<>"$folder/display"
    # Xvfb gets a clean environment: the test's preloads and sanitizer options are not meant for it.
    env -i PATH="$PATH" setpriv --pdeathsig TERM -- \
        Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -terminate >"$folder/xvfb.log" 2>&1 &
    xvfb=$!
    number=""
    local waited=0
    until read -r -t 1 number <&3; do
        waited=$((waited + 1))
        if ! kill -0 "$xvfb" 2>/dev/null; then
            exec 3>&-
            rm -f "$folder/display"
            return 1
        fi
        if [ "$waited" -ge "$xvfb_ready_seconds" ]; then
            kill "$xvfb" 2>/dev/null || true
            echo "launch-test: Xvfb reported no display within $waited s; its output:" >&2
            cat "$folder/xvfb.log" >&2
            rm -rf "$folder"
            exit 1
        fi
    done
    exec 3>&-
}

if [ "$display" = 1 ]; then
    screen="${ORMA_TEST_SCREEN:-1600x1200}"
    [[ "$screen" =~ ^[0-9]+x[0-9]+$ ]] || fail "ORMA_TEST_SCREEN must be WIDTHxHEIGHT, not \"$screen\""
    folder="$(mktemp -d "${TMPDIR:-/tmp}/orma-xvfb.XXXXXX")"
    # Several Xvfb starting at once (a parallel ctest) now and then fail to compile their keyboard map
    # and end at once; a new start succeeds.
    for attempt in 1 2 3; do
        start_xvfb && break
        if [ "$attempt" = 3 ]; then
            echo "launch-test: Xvfb ended before it reported a display, three times; its output:" >&2
            cat "$folder/xvfb.log" >&2
            rm -rf "$folder"
            exit 1
        fi
    done
    rm -rf "$folder"
    [[ "$number" =~ ^[0-9]+$ ]] || fail "Xvfb reported \"$number\" instead of a display number"
    export DISPLAY=":$number"
fi

if [ "$accessibility_bus" = 1 ]; then
    # The accessibility bus puts its socket into the user's runtime folder, the same for every run of
    # this user's: each run gets a folder of its own, removed when the test program ends. The session
    # bus has it too, for a bus launcher it would start itself.
    runtime="$(mktemp -d "${TMPDIR:-/tmp}/orma-a11y.XXXXXX")"
    setpriv --pdeathsig TERM -- \
        sh -c 'trap "kill \$!; rm -rf \"\$0\"; exit 0" TERM; while :; do sleep 3600 & wait $!; done' "$runtime" &
    bus_environment=(env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime")
    # The bus daemon prints its address once it listens.
    "${bus_environment[@]}" setpriv --pdeathsig TERM -- \
        dbus-daemon --session --nofork --print-address=1 >"$runtime/address" 2>"$runtime/bus.log" &
    bus=$!
    waited=0
    until [ -s "$runtime/address" ]; do
        if ! kill -0 "$bus" 2>/dev/null || [ "$waited" -ge $((bus_ready_seconds * 10)) ]; then
            echo "launch-test: the session bus did not start; its output:" >&2
            cat "$runtime/bus.log" >&2
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$runtime/address")"
    export DBUS_SESSION_BUS_ADDRESS
    # The accessibility bus, announced as a screen reader does: programs that start afterwards expose
    # their accessible tree on it. Programs find it through the session bus; given the display, the
    # launcher would also note it there, and Xvfb, which ends with its last client, would end with it.
    "${bus_environment[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" setpriv --pdeathsig TERM -- \
        /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 >/dev/null 2>&1 &
    # Asked before the launcher owns its name, the session bus would start a launcher of its own.
    waited=0
    until dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; do
        [ "$waited" -lt $((bus_ready_seconds * 10)) ] || fail "the accessibility bus did not start"
        sleep 0.1
        waited=$((waited + 1))
    done
    a11y_address="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d '[:space:]')"
    # The registry, which the program registers with once as it starts, is started on the first call;
    # a program whose registration met a registry still starting would stay unknown to the reader.
    waited=0
    until dbus-send --bus="$a11y_address" --print-reply --dest=org.a11y.atspi.Registry \
        /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; do
        [ "$waited" -lt $((bus_ready_seconds * 10)) ] || fail "the accessibility registry did not start"
        sleep 0.1
        waited=$((waited + 1))
    done
    export ORMA_TEST_SESSION_BUS=private
fi

exec "$@"
