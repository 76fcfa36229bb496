#!/usr/bin/env bash
# Processor time by the first paint and start-up (exec to first complete paint) of the panel
# beside the bare window drawing one line of italic text (bench/app's "bare + text"), launch by
# launch in the same run, on three desktops under Xvfb + openbox:
#   1. no session bus: DBUS_SESSION_BUS_ADDRESS unset, no "bus" socket in XDG_RUNTIME_DIR;
#   2. a private session bus with the accessibility bus launcher running and accessibility off
#      (nobody has asked the launcher for the accessibility bus, so it does not run);
#   3. the same with accessibility on: IsEnabled set on the launcher, the accessibility bus
#      started and its registry running, as on a screen reader user's desktop.
# Every launch gets its desktop afresh (its own session bus, launcher and accessibility bus, all
# ended after it), so what one program starts through the bus is never there for the next. The
# daemons a launch started through the session bus, and what each program printed on its first
# launch on each desktop, are printed after the figures.
#   bench/app/desktops.sh [BUILD_DIR] [RUNS]
# GLIMO=path runs that program in place of the panel of BUILD_DIR; BEFORE=path adds another build
# of the panel as a column of its own, measured in the same runs (before and after a change);
# ALSO adds more (below). DESKTOPS="on" (or "none off", ...) measures only those desktops.
#
# On desktop 1 the reference is told outright that there is no bus (asReference, in
# threedesktops.sh). HOME is a scratch folder, and the run stops if a ~/.dbus appears in it (an
# autolaunched bus leaves its address there).
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-10}
glimo=${GLIMO:-$build/src/glimo}
settle=300
source "$(dirname "$0")/../desktop.sh"
source "$(dirname "$0")/threedesktops.sh"

# The reference, the bare window with text, comes last.
names=(glimo)
declare -A command=([glimo]="$glimo" [text]="$build/bench/app/bench_barewindow text")
# ALSO="name=command;name=command" adds columns of other programs (a command may begin with
# "/usr/bin/env NAME=value"), each measured in the same runs; BEFORE=path is "before=path".
also=()
[[ -z ${BEFORE:-} ]] || also+=("before=$BEFORE")
if [[ -n ${ALSO:-} ]]; then
    IFS=';' read -ra more <<< "$ALSO"
    also+=("${more[@]}")
fi
for entry in "${also[@]}"; do
    names+=("${entry%%=*}")
    command[${entry%%=*}]=${entry#*=}
done
names+=(text)
read -ra desktops <<< "${DESKTOPS:-none off on}"

declare -A cpu ms started stderr
# One launch: DESKTOP PROGRAM RUN. A pixel of plain panel colour inside the frame, as in run.sh.
launch() {
    local desktop=$1 n=$2 before after s c
    local probe=("$build/bench/app/bench_startprobe" 693 101 62b0ff "$settle" --)
    setUp "$desktop"
    before=$(daemons)
    if [[ $n == text ]]; then
        asReference "$desktop" "${probe[@]}" ${command[$n]}
    else
        "${probe[@]}" ${command[$n]}
    fi > "$work/figures" 2> "$work/stderr" || true
    read -r s c _ < <(sed 's/[a-z_]*=//g' "$work/figures") || { echo "no figures from $n on ${label[$desktop]}:" >&2; cat "$work/stderr" >&2; exit 1; }
    after=$(daemons)
    ms[$desktop.$n]+="$s "; cpu[$desktop.$n]+="$c "
    started[$desktop.$n]+=$(comm -13 <(echo "$before" | sort) <(echo "$after" | sort) | cut -d' ' -f2- | tr '\n' ',')";"
    [[ $3 -eq 1 ]] && stderr[$desktop.$n]=$(grep -v -e 'No audio device detected' -e 'PulseAudioService' "$work/stderr" || true)
    tearDown
    [[ ! -e $HOME/.dbus ]] || { echo "$n autolaunched a session bus on ${label[$desktop]}: $(ls -R "$HOME/.dbus")" >&2; exit 1; }
}

# Every other run launches the programs in the opposite order, so that neither always comes
# first after the desktop is set up, nor always after the same program.
reversed=()
for ((k = ${#names[@]} - 1; k >= 0; k--)); do reversed+=("${names[k]}"); done
for i in $(seq "$runs"); do
    order=("${names[@]}")
    ((i % 2)) || order=("${reversed[@]}")
    for d in "${desktops[@]}"; do
        for n in "${order[@]}"; do launch "$d" "$n" "$i"; done
    done
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
others=("${names[@]:0:${#names[@]}-1}")
printf '%-42s' "desktop ($runs runs, median ms)"
for f in cpu start; do
    for n in "${names[@]}"; do printf ' %12s' "$n $f"; done
    for n in "${others[@]}"; do printf ' %11s' "$n/text"; done
done
echo
declare -A cpuRatio
for d in "${desktops[@]}"; do
    declare -A c=() m=()
    for n in "${names[@]}"; do c[$n]=$(median ${cpu[$d.$n]}); m[$n]=$(median ${ms[$d.$n]}); done
    printf '%-42s' "${label[$d]}"
    for n in "${names[@]}"; do printf ' %12.1f' "${c[$n]}"; done
    for n in "${others[@]}"; do cpuRatio[$d.$n]=$(ratio "${c[$n]}" "${c[text]}"); printf ' %11s' "${cpuRatio[$d.$n]}"; done
    for n in "${names[@]}"; do printf ' %12.1f' "${m[$n]}"; done
    for n in "${others[@]}"; do printf ' %11s' "$(ratio "${m[$n]}" "${m[text]}")"; done
    echo
done
echo
# The machine's own drift, seen in the launch-by-launch ratios: within a run the program and the
# reference are launched one after the other, so each pair met much the same load.
echo "Processor time against the bare window with text, launch by launch (median, and the middle half of the $runs):"
for d in "${desktops[@]}"; do
    for n in "${others[@]}"; do
        ratios=$(paste -d' ' <(tr ' ' '\n' <<< "${cpu[$d.$n]}") <(tr ' ' '\n' <<< "${cpu[$d.text]}") |
                     awk 'NF == 2 {print $1 / $2}')
        middle=$(sort -g <<< "$ratios" |
                     awk '{r[NR] = $1} END {printf "%.2fx to %.2fx", r[int(NR / 4) + 1], r[int(3 * NR / 4) + (NR % 4 ? 1 : 0)]}')
        printf '  %-42s %-8s %.2fx (%s)\n' "${label[$d]}" "$n" "$(median $ratios)" "$middle"
    done
done
echo
for n in "${others[@]}"; do
    verdict=met
    for d in "${desktops[@]}"; do
        awk "BEGIN {exit !(${cpuRatio[$d.$n]} > 1.05)}" && verdict="missed"
    done
    echo "$n: processor time against the bare window with text $(for d in "${desktops[@]}"; do printf '%sx ' "${cpuRatio[$d.$n]}"; done)(goal <= 1.05x on each desktop): $verdict"
done
echo
echo "Daemons started through the session bus during a launch (launches of $runs):"
for d in "${desktops[@]}"; do
    [[ $d == none ]] && continue
    for n in "${names[@]}"; do
        list=$(tr ';' '\n' <<< "${started[$d.$n]}" | sed 's/,$//' | sort | uniq -c | awk '$2 != "" {$1 = $1 "x:"; print}' | paste -sd ' ')
        printf '  %-42s %-8s %s\n' "${label[$d]}" "$n" "${list:-none}"
    done
done
echo
echo "Standard error of the first launch (Qt Multimedia's missing sound server left out):"
for d in "${desktops[@]}"; do
    for n in "${names[@]}"; do
        text=${stderr[$d.$n]:-}
        printf '  %-42s %-8s %s\n' "${label[$d]}" "$n" "$( [[ -n $text ]] && paste -sd '|' <<< "$text" || echo "(nothing)")"
    done
done
