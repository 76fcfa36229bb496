#!/usr/bin/env bash
# Sound player figures, each side by side with a reference measured in the same run:
# the time play() takes on the calling thread, and click-to-first-sample at a null sink
# against a bare libpulse program playing the same clip, then the click burst and soak on the
# real panel (burst.sh). Each run starts its own private PulseAudio server.
#   bench/sound/run.sh [BUILD_DIR] [STARTS]
set -euo pipefail
build=$(realpath "${1:-build}")
starts=${2:-20}
bin="$build/bench/sound"
"$bin/bench_sound_playtime" 3000
echo
"$bin/bench_sound_latency" "$bin/bench_sound_player" "$bin/bench_sound_bare" "$starts"
echo
"$(dirname "$0")/burst.sh" "$build"
