#!/usr/bin/env bash
# Runs every fuzz target of a clang test build (tools/run-tests.sh) for a
# bounded time from its seed corpus, a few at a time. Prints one line per
# target with its executions; a crash, leak, time-out or sanitizer report
# fails the run and its input and log are printed.
#   FUZZ_TOTAL_SECONDS (default 720): the time all targets share, so the step
#     takes about that long however many targets there are; each gets at
#     least FUZZ_MIN_SECONDS (default 10).
#   FUZZ_SECONDS: a fixed time per target instead.
#   FUZZ_JOBS (default nproc): targets at a time.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-test}
jobs=${FUZZ_JOBS:-$(nproc)}
list="$build/fuzz-targets.txt"
if [ ! -f "$list" ]; then
   echo "run-fuzz: $list is missing; build with tools/run-tests.sh first" >&2
   exit 2
fi
count=$(grep -c '=' "$list" || true)
if [ -n "${FUZZ_SECONDS:-}" ]; then
   seconds=$FUZZ_SECONDS
else
   # The targets run in rounds of $jobs; the rounds share the total.
   rounds=$(((count + jobs - 1) / jobs))
   seconds=$((${FUZZ_TOTAL_SECONDS:-720} / (rounds > 0 ? rounds : 1)))
   minimum=${FUZZ_MIN_SECONDS:-10}
   if [ "$seconds" -lt "$minimum" ]; then seconds=$minimum; fi
fi
echo "fuzz: $count targets, $jobs at a time, ${seconds}s each"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() { # run_one NAME PROGRAM: fuzzes one target; prints its result line
   local name=$1 program=$2 work="$build/fuzz/$1"
   rm -rf "$work/corpus" "$work/crash" && mkdir -p "$work/corpus" "$work/crash"
   if ! FUZZ_WRITE_SEEDS="$work/corpus" "$program" >"$work/log" 2>&1; then
      echo "fuzz $name: FAILED writing its seeds"; cat "$work/log"; return 1
   fi
   "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/crash/" "$work/corpus" >"$work/log" 2>&1
   local status=$?
   local runs
   runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1)
   if [ $status -ne 0 ] || [ -n "$(ls -A "$work/crash")" ]; then
      echo "fuzz $name: FAILED after ${runs:-?} executions (status $status)"
      tail -n 60 "$work/log"
      for input in "$work/crash"/*; do
         [ -f "$input" ] || continue
         echo "input $input (base64):"; base64 "$input" | head -c 20000; echo
      done
      return 1
   fi
   echo "fuzz $name: ${runs:-0} executions, no failure"
}
export -f run_one
export build seconds

failed=0
# Each target runs in the background; at most $jobs at once.
pids=() names=()
while IFS='=' read -r name program; do
   [ -n "$name" ] || continue
   while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
   run_one "$name" "$program" >"$build/fuzz/$name.result" 2>&1 &
   pids+=($!) names+=("$name")
done < <(mkdir -p "$build/fuzz"; cat "$list")
for i in "${!pids[@]}"; do
   wait "${pids[$i]}" || failed=1
   cat "$build/fuzz/${names[$i]}.result"
done
exit $failed
