#!/usr/bin/env bash
# Builds the panel on a Debian 12 or 13 machine (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release --target glimo
exec build-release/src/glimo
