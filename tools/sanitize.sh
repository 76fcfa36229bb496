#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (Clang) in build-sanitize
# and runs every test there, the fuzz targets included (GLIMO_FUZZ_SECONDS each, 60 by default).
# Extra arguments go to ctest, e.g. `tools/sanitize.sh -L fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh sanitize
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMO_TESTS=ON -DGLIMO_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DGLIMO_SANITIZE=ON -DGLIMO_FUZZ_SECONDS="${GLIMO_FUZZ_SECONDS:-60}"
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build-sanitize
# A failing test gets one more try: in this build the display test's panel has been seen to miss
# its 10 s deadline for showing a window about once in ten runs, never in the plain build.
ctest --output-on-failure --timeout 600 --repeat until-pass:2 "$@"
