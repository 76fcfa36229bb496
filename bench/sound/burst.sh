#!/usr/bin/env bash
# Click burst and soak on the real panel under Xvfb + openbox with a private PulseAudio server
# (null sink, recorded): first CLICKS_FROZEN clicks 20 ms apart while the server is frozen, then
# CLICKS clicks over the five face buttons as fast as X takes them. Printed: the streams the
# server holds (during and after), and the panel's RSS, threads and descriptors, each beside
# the panel's own figure before the clicks; last, whether the next click is heard.
#   bench/sound/burst.sh [BUILD_DIR] [CLICKS (10000)] [CLICKS_FROZEN (100)]
set -euo pipefail
build=$(realpath "${1:-build}")
clicks=${2:-10000}
frozen_clicks=${3:-100}
source "$(dirname "$0")/../desktop.sh"

# The sound server, as the tests start it.
pulse=$work/pulse
mkdir -p "$pulse/runtime" "$pulse/state" "$pulse/config"
echo "autospawn = no" > "$pulse/client.conf"
HOME=$pulse XDG_RUNTIME_DIR=$pulse XDG_CONFIG_HOME=$pulse/config PULSE_RUNTIME_PATH=$pulse/runtime \
    PULSE_STATE_PATH=$pulse/state PULSE_CLIENTCONFIG=$pulse/client.conf \
    env -u PULSE_SERVER -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    pulseaudio -n --daemonize=no --system=false --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
    --log-target=stderr --log-level=error \
    -L "module-null-sink sink_name=glimo_null format=s16le rate=11025 channels=1 norewinds=1" \
    -L "module-native-protocol-unix socket=$pulse/native auth-anonymous=1" 2> "$pulse/log" &
server=$!
pids+=("$server")
trap 'kill -CONT "$server" 2>/dev/null || true; cleanup' EXIT
export PULSE_SERVER=unix:$pulse/native PULSE_CLIENTCONFIG=$pulse/client.conf
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null || { echo "the sound server did not start" >&2; exit 1; }

"$build/src/glimo" 2> "$work/panel.log" &
panel=$!
pids+=("$panel")
timeout 10 xdotool search --sync --onlyvisible --pid "$panel" > /dev/null || { echo "no panel window" >&2; exit 1; }

# Face button n's centre on the screen: the panel stands at 573, 31.
button() { echo "$(( 573 + 6 + 26 * ($1 - 1) + 11 )) $(( 31 + 17 ))"; }
streams() { pactl list short sink-inputs | wc -l; }
# RSS (KiB), threads and descriptors of the panel.
usage() {
    echo "$(awk '/^VmRSS/ {print $2}' "/proc/$panel/status") $(awk '/^Threads/ {print $2}' "/proc/$panel/status")" \
        "$(ls "/proc/$panel/fd" | wc -l)"
}
# Samples the streams on the server every 50 ms into FILE until the file STOP exists.
sample_streams() {
    rm -f "$work/stop"
    while [[ ! -e $work/stop ]]; do streams >> "$1"; sleep 0.05; done
}
max_of() { sort -n "$1" | tail -1; }
# True when sound reaches the sink within 2 s of a click on button $1.
heard() {
    parec --device=glimo_null.monitor --raw --format=s16le --rate=11025 --channels=1 > "$work/heard.raw" &
    local recorder=$!
    sleep 0.3
    xdotool mousemove $(button "$1") click 1
    sleep 2
    kill "$recorder"; wait "$recorder" 2>/dev/null || true
    local size
    size=$(stat -c %s "$work/heard.raw")
    (( size > 0 )) && ! cmp -s -n "$size" "$work/heard.raw" /dev/zero
}

# Warm up: the first click connects to the server and starts the sound thread.
heard 1 || { echo "the warm-up click was not heard" >&2; exit 1; }
sleep 2
read -r rss0 threads0 fds0 < <(usage)
streams0=$(streams)

# While the server is frozen.
kill -STOP "$server"
xdotool mousemove $(button 2) click --repeat "$frozen_clicks" --delay 20 1
kill -CONT "$server"
sample_streams "$work/frozen" &
sampler=$!
sleep 3
touch "$work/stop"; wait "$sampler"
frozen_most=$(max_of "$work/frozen")
frozen_left=$(streams)

# The burst: runs of 100 clicks, one face button after the other, bounded to 10 minutes.
sample_streams "$work/burst" &
sampler=$!
start=$(date +%s.%N)
deadline=$(( $(date +%s) + 600 ))
sent=0
while (( sent < clicks && $(date +%s) < deadline )); do
    run=$(( clicks - sent < 100 ? clicks - sent : 100 ))
    timeout 60 xdotool mousemove $(button $(( sent / 100 % 5 + 1 ))) click --repeat "$run" --delay 0 1
    sent=$(( sent + run ))
done
burst_s=$(awk "BEGIN {print $(date +%s.%N) - $start}")
sleep 3
touch "$work/stop"; wait "$sampler"
burst_most=$(max_of "$work/burst")
burst_left=$(streams)
read -r rss1 threads1 fds1 < <(usage)
if heard 3; then next=yes; else next=NO; fi
sleep 2
after_next=$(streams)

printf '%-52s %10s %10s   %s\n' "figure" "before" "after" "goal"
printf '%-52s %10d %10d   %s\n' "streams on the server, $frozen_clicks clicks on a frozen server" "$streams0" "$frozen_left" "0 left"
printf '%-52s %10s %10d   %s\n' "  most at once after the thaw (sampled every 50 ms)" "" "$frozen_most" "<= 2 (one fading out)"
printf '%-52s %10d %10d   %s\n' "streams on the server, $sent clicks in ${burst_s%.*} s" "$streams0" "$burst_left" "0 left"
printf '%-52s %10s %10d   %s\n' "  most at once during the burst (every 50 ms)" "" "$burst_most" "<= 2 (one fading out)"
printf '%-52s %10d %10d   %+d KiB (goal < 1024)\n' "panel RSS (KiB)" "$rss0" "$rss1" "$(( rss1 - rss0 ))"
printf '%-52s %10d %10d   %s\n' "panel threads" "$threads0" "$threads1" "no growth"
printf '%-52s %10d %10d   %s\n' "panel descriptors" "$fds0" "$fds1" "no growth"
printf '%-52s %10s %10s   %s\n' "next click heard; streams left after it" "" "$next; $after_next" "yes; 0"
