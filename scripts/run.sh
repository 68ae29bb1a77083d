#!/usr/bin/env bash
# Sets up, builds (Release) and starts postrider. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPOSTRIDER_BUILD_TESTS=OFF -DPOSTRIDER_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target postrider postrider-cli
exec build/release/postrider "$@"
