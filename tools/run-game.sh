#!/usr/bin/env bash
# Installs the packages, builds the release configuration and runs it.
# Until the game program exists this runs the test suite of the release build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
