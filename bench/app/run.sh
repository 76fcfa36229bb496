#!/usr/bin/env bash
# Start-up (exec to first complete paint, and the processor time used by then) and steady memory
# of the panel, side by side with references measured in the same run under Xvfb + openbox: a
# bare frameless Qt window of the same size, place and colour; the same bare window drawing one
# line of italic text; and the same panel built from stock Qt parts (QToolButton, QMovie on a
# QLabel, QSoundEffect). Memory is read twice: with the pointer kept away, and after it has rested
# on the window (glimo sets up its sound side then).
#   bench/app/run.sh [BUILD_DIR] [RUNS]
# GLIMO=path runs that program in place of the panel of BUILD_DIR; BEFORE=path adds another build
# of the panel as a column of its own, measured in the same runs (before and after a change).
# On a busy machine the elapsed times spread widely; the least of the runs is the one least
# disturbed by other work, and the processor time spreads far less.
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-10}
glimo=${GLIMO:-$build/src/glimo}
source "$(dirname "$0")/../desktop.sh"

# A pixel of plain panel colour inside the frame, at screen (573 + 120, 31 + 70). Qt Multimedia
# complaining that there is no sound server is left out of the output.
probe() {
    "$build/bench/app/bench_startprobe" 693 101 62b0ff 2000 -- "$@" \
        2> >(grep -v -e 'No audio device detected' -e 'PulseAudioService' >&2) | sed 's/[a-z_]*=//g'
}

names=(glimo bare text stock)
declare -A command=([glimo]="$glimo" [bare]="$build/bench/app/bench_barewindow"
                    [text]="$build/bench/app/bench_barewindow text" [stock]="$build/bench/app/bench_stockpanel")
declare -A title=([glimo]=glimo [before]=before [bare]="bare window" [text]="bare + text" [stock]="stock Qt")
if [[ -n ${BEFORE:-} ]]; then
    names=(glimo before bare text stock)
    command[before]=$BEFORE
fi
declare -A ms cpu rss used
for i in $(seq "$runs"); do
    for n in "${names[@]}"; do
        read -r s c r u < <(probe ${command[$n]})
        ms[$n]+="$s "; cpu[$n]+="$c "; rss[$n]+="$r "; used[$n]+="$u "
    done
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
declare -A m b c r u
for n in "${names[@]}"; do
    m[$n]=$(median ${ms[$n]}); b[$n]=$(least ${ms[$n]}); c[$n]=$(median ${cpu[$n]}); r[$n]=$(median ${rss[$n]})
    u[$n]=$(median ${used[$n]})
done
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
# row LABEL FORMAT ARRAY: one figure for every program measured.
row() {
    local -n values=$3
    printf '%-36s' "$1"
    for n in "${names[@]}"; do printf " %12$2" "${values[$n]}"; done
    echo
}
printf '%-36s' "figure ($runs runs, median)"
for n in "${names[@]}"; do printf ' %12s' "${title[$n]}"; done
echo
row "start-up, exec to first paint (ms)" .1f m
row "  the same, least of the runs (ms)" .1f b
row "processor time by first paint (ms)" .1f c
row "steady RSS after 2 s (KiB)" .0f r
row "  2 s after the pointer came (KiB)" .0f u
echo
echo "start-up: $(ratio "${m[glimo]}" "${m[bare]}")x the bare window (goal <= 1.15x)," \
     "$(ratio "${m[glimo]}" "${m[stock]}")x the stock-Qt panel (goal <= 0.85x)"
echo "  least of the runs: $(ratio "${b[glimo]}" "${b[bare]}")x the bare window, $(ratio "${b[glimo]}" "${b[stock]}")x the stock-Qt panel"
echo "processor time: $(ratio "${c[glimo]}" "${c[bare]}")x the bare window, $(ratio "${c[glimo]}" "${c[stock]}")x the stock-Qt panel"
mib() { awk "BEGIN {printf \"%+.1f\", ($1 - $2) / 1024}"; }
echo "against the bare window with text: processor time $(ratio "${c[glimo]}" "${c[text]}")x (goal <= 1.05x)," \
     "steady RSS $(mib "${r[glimo]}" "${r[text]}") MiB (goal <= +2 MiB), $(mib "${u[glimo]}" "${u[text]}") MiB once approached"
echo "steady RSS: $(awk "BEGIN {printf \"%+.1f\", (${r[glimo]} - ${r[bare]}) / 1024}") MiB against the bare window," \
     "$(awk "BEGIN {printf \"%+.1f\", (${r[glimo]} - ${r[stock]}) / 1024}") MiB against the stock-Qt panel"
if [[ -n ${BEFORE:-} ]]; then
    echo "before, against the bare window with text: processor time $(ratio "${c[before]}" "${c[text]}")x," \
         "steady RSS $(mib "${r[before]}" "${r[text]}") MiB, $(mib "${u[before]}" "${u[text]}") MiB once approached"
fi
