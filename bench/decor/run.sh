#!/usr/bin/env bash
# The GIF decoder's steps on the panel's animation (time, and instructions under callgrind where
# valgrind is installed); then CPU and frame timing of the running animation, side by side with
# the same panel animated by a stock QLabel with a QMovie (every frame cached) and with a bare Qt
# window repainting 100 x 61 pixels every 110 ms in the same run, then the panel's memory over a
# longer run; all under Xvfb + openbox.
#   bench/decor/run.sh [BUILD_DIR] [SECONDS (60)] [RSS_SECONDS (600, 0 skips)]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-60}
rss_seconds=${3:-600}
bench=$build/bench/decor/bench_decor_anim
decoder=$build/bench/decor/bench_decor_gif
[[ -x $bench && -x $decoder ]] || cmake --build "$build" --target bench_decor_anim bench_decor_gif
source "$(dirname "$0")/../desktop.sh"

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" "$2"; }

"$decoder" 2000 > "$work/decoder"
printf '%-52s %12s %12s %14s\n' "GIF decoder, laugh.gif ($(field frames "$work/decoder") frames)" \
    "median (us)" "least (us)" "instructions"
for step in first sixth rest whole; do
    instructions=-
    if command -v valgrind > /dev/null; then
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$step" --collect-atstart=no \
            --toggle-collect='*measuredStep*' "$decoder" once "$step" > /dev/null 2>&1
        instructions=$(sed -n 's/^summary: //p' "$work/callgrind.$step")
    fi
    case $step in
        first) label="load, first frame composed" ;;
        sixth) label="load, frames up to the sixth (the panel's start)" ;;
        rest) label="compose the rest after the first" ;;
        whole) label="whole load" ;;
    esac
    printf '%-52s %12.1f %12.1f %14s\n' "$label" "$(field "${step}_us" "$work/decoder")" \
        "$(field "${step}_min_us" "$work/decoder")" "$instructions"
done
echo

"$bench" panel "$seconds" > "$work/panel" 2> /dev/null &
panel_pid=$!
"$bench" qmovie "$seconds" > "$work/qmovie" 2> /dev/null &
qmovie_pid=$!
"$bench" reference "$seconds" > "$work/reference" 2> /dev/null &
reference_pid=$!
wait "$panel_pid" "$qmovie_pid" "$reference_pid"

row() { # label key format goal
    local p q r
    p=$(field "$2" "$work/panel"); q=$(field "$2" "$work/qmovie"); r=$(field "$2" "$work/reference")
    printf "%-36s %12$3 %12$3 %12$3   %s\n" "$1" "$p" "$q" "$r" "$4"
}
printf '%-36s %12s %12s %12s   %s\n' "figure ($seconds s, after 3 s warm-up)" "glimo" "QMovie" "bare window" "goal"
row "CPU time (ms)" cpu_ms .1f ""
row "CPU (% of one core)" cpu_percent .3f "glimo <= 0.35"
row "frames shown" frames d ""
row "display-time error, median (ms)" err_median_ms .3f "glimo <= 2"
row "display-time error, p99 (ms)" err_p99_ms .3f "glimo <= 10"
row "display-time error, max (ms)" err_max_ms .3f ""
printf '%-36s %12.2fx %50s\n' "CPU, glimo / bare window" \
    "$(awk "BEGIN {print $(field cpu_ms "$work/panel") / $(field cpu_ms "$work/reference")}")" "goal <= 1.1x"
printf '%-36s %12.2fx\n' "CPU, glimo / QMovie" \
    "$(awk "BEGIN {print $(field cpu_ms "$work/panel") / $(field cpu_ms "$work/qmovie")}")"

if (( rss_seconds > 0 )); then
    interval=$(( rss_seconds >= 60 ? 10 : 1 ))
    "$bench" panel "$rss_seconds" "$interval" > "$work/rss" 2> /dev/null
    IFS=, read -r -a rss < <(field rss_kib "$work/rss")
    # Steady state: from the first minute's end (or the run's middle, if shorter) to the end.
    settle=$(( rss_seconds >= 120 ? 60 / interval : ${#rss[@]} / 2 ))
    first=${rss[0]}; base=${rss[$settle]}; last=${rss[-1]}
    max=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    printf '\nRSS of the panel over %d s (KiB): at start %d, after %d s %d, max %d, last %d\n' \
        "$rss_seconds" "$first" "$(( settle * interval ))" "$base" "$max" "$last"
    printf 'steady growth %+d KiB (goal: none), samples every %d s: %s\n' \
        "$(( last - base ))" "$interval" "${rss[*]}"
fi
