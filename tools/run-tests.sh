#!/usr/bin/env bash
# Installs what the tests need, builds the test configuration with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets as
# libFuzzer programs from the same build) and runs every test with CTest.
# Set TIMINGS_FILE to a file to have the step times appended to it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup/install-deps.sh
jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build-test}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}

step() { # step NAME COMMAND...: runs a step and notes its time
   local name=$1 start=$SECONDS
   shift
   "$@"
   local took=$((SECONDS - start))
   echo "time: $name ${took}s"
   if [ -n "${TIMINGS_FILE:-}" ]; then echo "$name ${took}s" >>"$TIMINGS_FILE"; fi
}

step configure env CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
   -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON \
   -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
step build cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step test ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
