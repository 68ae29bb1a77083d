#!/usr/bin/env bash
# Builds the program in Release (build/release) and makes the Debian package there:
# build/release/postrider_VERSION_ARCH.deb. Its dependencies come from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOSTRIDER_WERROR=ON -DPOSTRIDER_BUILD_TESTS=OFF \
    -DPOSTRIDER_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
(cd build/release && cpack -G DEB)
