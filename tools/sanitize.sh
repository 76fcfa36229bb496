#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (Clang) in build-sanitize
# and runs every test there, the fuzz targets included (GLIMO_FUZZ_SECONDS each, 60 by default).
# Extra arguments go to ctest, e.g. `tools/sanitize.sh -L fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh sanitize
# This build runs several times slower: every deadline and timing window of the tests, and CTest's
# limit for the system tests (read when configuring), are stretched by this whole factor
# (tests/support/testtime.h). A failing test fails; it is not run again.
export GLIMO_TEST_TIME_SCALE=${GLIMO_TEST_TIME_SCALE:-4}
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DGLIMO_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DGLIMO_SANITIZE=ON -DGLIMO_FUZZ_SECONDS="${GLIMO_FUZZ_SECONDS:-60}"
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build-sanitize
ctest --output-on-failure --timeout 600 "$@"
