#!/usr/bin/env bash
# Sets up, builds with warnings as errors and AddressSanitizer + UBSan, and runs every test.
# Also runs the fuzz targets briefly (with clang), checks formatting and builds the
# benchmarks in Release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPOSTRIDER_WERROR=ON -DPOSTRIDER_SANITIZE=ON -DPOSTRIDER_BUILD_BENCH=OFF >/dev/null
cmake --build build/check -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/check --output-on-failure -j "$jobs" --timeout 600

if command -v clang++ >/dev/null; then
    echo "Fuzzing each target for a few seconds on its seeds"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DPOSTRIDER_WERROR=ON -DPOSTRIDER_FUZZ=ON -DPOSTRIDER_BUILD_UI=OFF \
        -DPOSTRIDER_BUILD_TESTS=OFF -DPOSTRIDER_BUILD_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs" --target fuzz_all
    ctest --test-dir build/fuzz --output-on-failure -j "$jobs"
fi

echo "Checking formatting"
git ls-files -- '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

echo "Building benchmarks (Release)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOSTRIDER_WERROR=ON \
    -DPOSTRIDER_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs"
