#!/usr/bin/env bash
# Installs the packages, builds the release configuration and runs the game
# program as it ships (build/ship/: the start-up script and the archives
# packed from the demo content in build/game/) in its window; Escape quits.
# Without an X display the window opens on a private X server
# (tools/run-on-private-display.sh) and the program quits by itself after
# five seconds. The arguments go to the program: "-dedicated" runs it
# headless. Exits with the program's status. The build is the plain one
# (GCC, the default generator, no sanitizers) that "tools/run-tests.sh
# --plain" tests; JOBS sets the build's job count (default nproc).
#   --build-only   builds the program and its content, runs nothing
set -euo pipefail
cd "$(dirname "$0")/.."
buildOnly=0
if [ "${1:-}" = "--build-only" ]; then
  buildOnly=1
  shift
fi

bash tools/setup/install-deps.sh
jobs=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SANITIZE=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
# The program, its content, the caches of its movies (written by the program) and the archives.
cmake --build build -j "$jobs" --target quorl_ep1 game_flash_caches game_archives
[ "$buildOnly" -eq 0 ] || exit 0
cd build/ship

dedicated=0
for arg in "$@"; do
  if [ "$arg" = "-dedicated" ]; then dedicated=1; fi
done
if [ -n "${DISPLAY:-}" ] || [ "$dedicated" -eq 1 ]; then
  exec ../programs/quorl_ep1 "$@"
fi
exec bash ../../tools/run-on-private-display.sh ../programs/quorl_ep1 -quitAfter 5 "$@"
