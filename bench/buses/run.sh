#!/usr/bin/env bash
# How quickly the panel's UI thread answers the window manager's pings (every 10 ms for
# DURATION_MS) with the session bus healthy, absent, frozen (SIGSTOP) before the start, and
# frozen one second after the window appeared; beside a bare Qt window (bench/app's) in the same
# states, in the same run. Each state gets a private dbus-daemon. Prints, per state and program,
# the time until the window is listed (median over the runs) and the median, 99th percentile and
# slowest answer (slowest over all runs).
#   bench/buses/run.sh [BUILD_DIR] [RUNS=3] [DURATION_MS=3000]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
duration=${3:-3000}
source "$(dirname "$0")/../desktop.sh"
probe="$build/bench/buses/bench_pingprobe"
declare -A command=([glimo]="$build/src/glimo" [bare]="$build/bench/app/bench_barewindow")

# One measurement: STATE PROGRAM; prints the probe's figures without their names.
measure() {
    local state=$1 program=$2 address pid stopAt=-1
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$work/address" 4> "$work/pid" > /dev/null
    address=$(cat "$work/address") pid=$(cat "$work/pid")
    case $state in
        frozen-at-start) kill -STOP "$pid" ;;
        frozen-later) stopAt=1000 ;;
    esac
    if [[ $state == absent ]]; then
        env -u DBUS_SESSION_BUS_ADDRESS "$probe" "$duration" -1 0 -- ${command[$program]}
    else
        DBUS_SESSION_BUS_ADDRESS=$address "$probe" "$duration" "$stopAt" "$pid" -- ${command[$program]}
    fi 2> >(grep -v '^Accessibility is off' >&2) | sed 's/[a-z0-9_]*=//g'
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
most() { printf '%s\n' "$@" | sort -g | tail -1; }

printf '%-18s %-6s %10s %8s %8s %8s %10s\n' "session bus" "" "window ms" "pings" "median" "p99" "slowest"
worst=0
for state in healthy absent frozen-at-start frozen-later; do
    for program in glimo bare; do
        windows=() medians=() p99s=() slowests=() pings=0
        for _ in $(seq "$runs"); do
            read -r w n m p s < <(measure "$state" "$program")
            windows+=("$w"); medians+=("$m"); p99s+=("$p"); slowests+=("$s"); pings=$((pings + n))
        done
        slowest=$(most "${slowests[@]}")
        printf '%-18s %-6s %10.1f %8d %8.2f %8.2f %10.2f\n' "$state" "$program" "$(median "${windows[@]}")" "$pings" \
            "$(median "${medians[@]}")" "$(most "${p99s[@]}")" "$slowest"
        [[ $program == glimo ]] && worst=$(most "$worst" "$slowest")
    done
done
echo "(5000: no answer within 5 s; the program's UI thread was blocked)"
echo
echo "glimo's slowest answer in any state: $worst ms (goal: the UI thread never blocked for more than 20 ms)"
