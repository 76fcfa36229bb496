#!/usr/bin/env bash
# Runs every benchmark against the build in BUILD_DIR (default: build) and prints the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tools/deps.sh bench
cmake -S . -B "$build" -DBUILD_TESTING=ON -DGLIMO_BENCH=ON > /dev/null
cmake --build "$build"
for part in app sound decor buses; do
    if [[ -x bench/$part/run.sh ]]; then
        echo "== $part"
        bench/$part/run.sh "$build"
    fi
done
