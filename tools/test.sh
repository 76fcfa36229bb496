#!/usr/bin/env bash
# Builds everything on Debian 12 or 13 (installing what is missing) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DGLIMO_WERROR=ON
cmake --build build
cd build
ctest --output-on-failure --timeout 300 "$@"
