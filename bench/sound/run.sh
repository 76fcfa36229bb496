#!/usr/bin/env bash
# Sound player figures, each side by side with a reference measured in the same run:
# the time play() takes on the calling thread; click-to-first-sample and the cut at a null sink
# against a bare libpulse program (the clip alone for the cut); then the click burst and soak on
# the real panel (burst.sh). Each run starts its own private PulseAudio server.
#   bench/sound/run.sh [BUILD_DIR] [STARTS=20] [CUTS=3]
set -euo pipefail
build=$(realpath "${1:-build}")
starts=${2:-20}
cuts=${3:-3}
bin="$build/bench/sound"
"$bin/bench_sound_playtime" 3000
echo
"$bin/bench_sound_latency" "$bin/bench_sound_player" "$bin/bench_sound_bare" "$starts" "$cuts"
echo
"$(dirname "$0")/burst.sh" "$build"
