#!/usr/bin/env bash
# Installs what the tests need, builds the test configuration with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets as
# libFuzzer programs from the same build) and runs every test with CTest
# but the soak (label soak: twenty plays of the episode in one program).
#   --plain: the plain build instead (GCC, the default generator, no
#            sanitizers, in build/, the one the run command uses), so what a
#            developer builds without options stays green too; after the
#            suite it runs the soak (about 25 minutes on two cores), whose
#            resident sizes mean something only without AddressSanitizer.
#            SOAK=0 leaves the soak out.
# JOBS sets the job count (default nproc); BUILD_DIR the build folder
# (default build-test, or build with --plain). Set TIMINGS_FILE to a file to
# have the step times appended to it.
set -euo pipefail
cd "$(dirname "$0")/.."

plain=0
case "${1:-}" in
  --plain) plain=1 ;;
  "") ;;
  *) echo "usage: $0 [--plain]" >&2; exit 2 ;;
esac

bash tools/setup/install-deps.sh
jobs=${JOBS:-$(nproc)}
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

launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
exclude=(-LE soak)
if [ "$plain" -eq 1 ]; then
   build=${BUILD_DIR:-build}
   prefix="plain "
   # The run command (tools/run-game.sh) configures the same way, so it finds this build up to date.
   step "${prefix}configure" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SANITIZE=OFF \
      "${launchers[@]}"
else
   build=${BUILD_DIR:-build-test}
   prefix=""
   step configure env CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON "${launchers[@]}"
   export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
   export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
step "${prefix}build" cmake --build "$build" -j "$jobs"
step "${prefix}test" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 "${exclude[@]}"
if [ "$plain" -eq 1 ] && [ "${SOAK:-1}" != 0 ]; then
   step "${prefix}soak" ctest --test-dir "$build" --output-on-failure -V -L soak
fi
