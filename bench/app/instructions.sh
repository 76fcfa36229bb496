#!/usr/bin/env bash
# Instructions run by the first paint (callgrind, every thread, up to the first flush of a window
# to the X server) of the panel beside the bare window drawing one line of italic text, on the
# three desktops of desktops.sh: no session bus; a session bus with the accessibility launcher
# running and accessibility off; accessibility on. Unlike processor time, which moves by a tenth
# from launch to launch on a shared machine, these counts repeat to within a few thousandths,
# but for one race: with accessibility on, Qt's bridge may connect to the accessibility bus before
# a program's first paint or after it (see bench/README.md).
#   bench/app/instructions.sh [BUILD_DIR]
# BUILD_DIR holds the benchmarks (bench_barewindow). The panel is built anew in BUILD_DIR-valgrind
# with a start-up budget of 20 s: under valgrind, fifty times slower, the checks of the buses would
# not finish in 100 ms and Qt would be given no bus at all. The animation's first advance, which
# under valgrind comes before the first paint and in a real start a second after it, is left out
# of the count (callgrind's --toggle-collect).
set -euo pipefail
build=$(realpath "${1:-build}")
tree=$(realpath "$(dirname "$0")/../..")
panelBuild=$build-valgrind
cmake -S "$tree" -B "$panelBuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMO_STARTUP_BUDGET_MS=20000 > /dev/null
cmake --build "$panelBuild" --target glimo > /dev/null
source "$(dirname "$0")/../desktop.sh"
source "$(dirname "$0")/threedesktops.sh"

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
    text=$(asReference $desktop count "$build/bench/app/bench_barewindow" text)
    tearDown
    awk -v label="${label[$desktop]}" -v g="$glimo" -v t="$text" 'BEGIN {printf "%-42s %11.2fM %11.2fM %8.3f\n", label, g / 1e6, t / 1e6, g / t}'
done
