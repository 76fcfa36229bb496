#!/usr/bin/env bash
# Instructions run by the first paint (callgrind, every thread, up to the first flush of a window
# to the X server) of the panel beside the bare window drawing one line of italic text, on the
# three desktops of desktops.sh: no session bus; a session bus with the accessibility launcher
# running and accessibility off; accessibility on. Unlike processor time, which moves by a tenth
# from launch to launch on a shared machine, these counts repeat to within a few thousandths.
#   bench/app/instructions.sh [BUILD_DIR]
# BUILD_DIR holds the benchmarks (bench_barewindow). The panel is built anew in BUILD_DIR-valgrind
# with a start-up budget of 20 s: under valgrind, fifty times slower, the checks of the buses would
# not finish in 100 ms and Qt would be given no bus at all. The animation's first advance, which
# under valgrind comes before the first paint and in a real start a second after it, is left out
# of the count (callgrind's --toggle-collect).
set -euo pipefail
build=$(realpath "${1:-build}")
source=$(realpath "$(dirname "$0")/../..")
panelBuild=$build-valgrind
cmake -S "$source" -B "$panelBuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMO_STARTUP_BUDGET_MS=20000 > /dev/null
cmake --build "$panelBuild" --target glimo > /dev/null
source "$(dirname "$0")/../desktop.sh"
export HOME=$work/home
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

call() { dbus-send --session --print-reply=literal "$@"; }
session=
setUp() {
    rm -rf "$HOME"
    mkdir "$HOME"
    [[ $1 == none ]] && return
    dbus-daemon --session --address="unix:path=$work/session" --fork --print-pid=3 3> "$work/session.pid" > /dev/null
    session=$(<"$work/session.pid")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session"
    call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.StartServiceByName \
        string:org.a11y.Bus uint32:0 > /dev/null
    if [[ $1 == on ]]; then
        call --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
            string:org.a11y.Status string:IsEnabled variant:boolean:true > /dev/null
        local address
        address=$(call --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
        dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
            org.freedesktop.DBus.Peer.Ping > /dev/null
    fi
    sleep 0.2
}
tearDown() {
    if [[ -n $session ]]; then
        pkill -g "$session" 2>/dev/null || true
        sleep 0.3
    fi
    session=
    unset DBUS_SESSION_BUS_ADDRESS
    xprop -root -remove AT_SPI_BUS 2> /dev/null || true
}
trap 'tearDown; cleanup' EXIT

# Instructions by the first flush: PROGRAM [ARGS...]; callgrind's first dump is taken just before
# it, and the program is ended once the dump is written.
count() {
    local out=$work/callgrind first=
    rm -f "$out".*
    # --toggle-collect turns collecting off at the start unless --collect-atstart follows it.
    valgrind --tool=callgrind --separate-threads=no --dump-before='QBackingStore::flush*' \
        --toggle-collect='GifAnimation::clockExpired*' --collect-atstart=yes --callgrind-out-file="$out.%p" "$@" \
        > /dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 1200); do
        first=$(ls "$out".*.1 2> /dev/null | head -1)
        [[ -n $first ]] && grep -q '^totals:' "$first" && break
        first=
        sleep 0.05
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    [[ -n $first ]] || { echo "no first paint from $1 within 60 s" >&2; exit 1; }
    sed -n 's/^summary: //p' "$first"
}

printf '%-42s %12s %12s %8s\n' "desktop (instructions by the first paint)" glimo text glimo/text
for desktop in none off on; do
    setUp $desktop
    glimo=$(count "$panelBuild/src/glimo")
    tearDown
    setUp $desktop
    if [[ $desktop == none ]]; then
        text=$(DBUS_SESSION_BUS_ADDRESS=disabled: count "$build/bench/app/bench_barewindow" text)
    else
        text=$(count "$build/bench/app/bench_barewindow" text)
    fi
    tearDown
    case $desktop in
    none) label="no session bus" ;;
    off) label="session bus, launcher, accessibility off" ;;
    on) label="accessibility on" ;;
    esac
    awk -v label="$label" -v g="$glimo" -v t="$text" 'BEGIN {printf "%-42s %11.2fM %11.2fM %8.3f\n", label, g / 1e6, t / 1e6, g / t}'
done
