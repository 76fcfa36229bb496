#!/usr/bin/env bash
# Start-up (exec to first complete paint) and steady memory of the panel, side by side with a
# bare frameless Qt window of the same size, place and colour, and with the same bare window
# drawing one line of italic text, under Xvfb + openbox.
#   bench/app/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-10}
source "$(dirname "$0")/../desktop.sh"

# A pixel of plain panel colour inside the frame, at screen (573 + 120, 31 + 70).
probe() { "$build/bench/app/bench_startprobe" 693 101 62b0ff 2000 -- "$@"; }

declare -a panel_ms bare_ms text_ms panel_rss bare_rss text_rss
for i in $(seq "$runs"); do
    read -r s r < <(probe "$build/src/glimo" | sed 's/[a-z_]*=//g')
    panel_ms+=("$s"); panel_rss+=("$r")
    read -r s r < <(probe "$build/bench/app/bench_barewindow" | sed 's/[a-z_]*=//g')
    bare_ms+=("$s"); bare_rss+=("$r")
    read -r s r < <(probe "$build/bench/app/bench_barewindow" text | sed 's/[a-z_]*=//g')
    text_ms+=("$s"); text_rss+=("$r")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
pm=$(median "${panel_ms[@]}"); bm=$(median "${bare_ms[@]}"); tm=$(median "${text_ms[@]}")
pr=$(median "${panel_rss[@]}"); br=$(median "${bare_rss[@]}"); tr=$(median "${text_rss[@]}")
printf '%-36s %9s %12s %12s  %s\n' "figure ($runs runs, median)" "glimo" "bare window" "bare + text" "glimo against bare window"
printf '%-36s %9.1f %12.1f %12.1f  %.2fx (goal <= 1.15x)\n' "start-up, exec to first paint (ms)" "$pm" "$bm" "$tm" "$(awk "BEGIN {print $pm / $bm}")"
printf '%-36s %9.0f %12.0f %12.0f  %+.1f MiB (goal <= +4 MiB)\n' "steady RSS after 2 s (KiB)" "$pr" "$br" "$tr" "$(awk "BEGIN {print ($pr - $br) / 1024}")"
