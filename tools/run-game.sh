#!/usr/bin/env bash
# Installs the packages, builds the release configuration and runs the game
# program on the demo content (build/game/). Until the game has its window it
# runs as a dedicated server: the demo script prints its arguments, runs its
# scheduled calls and quits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target quorl_ep1
cd build/game
exec ../programs/quorl_ep1 -dedicated "$@"
