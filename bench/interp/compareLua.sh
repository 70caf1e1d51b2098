#!/usr/bin/env bash
# Runs the interpreter micro-suite in the engine (bench_interp) and the same
# programs in Debian's lua5.4, and prints each pair and the engine/Lua ratio.
# Usage: bash bench/interp/compareLua.sh [path/to/bench_interp]
# (default build/bench/bench_interp; lua5.4 must be installed: apt-get install lua5.4).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build/bench/bench_interp}
lua=${LUA:-lua5.4}
if [ ! -x "$bench" ]; then
   echo "compareLua: no benchmark program at $bench (build the target bench_interp)" >&2
   exit 2
fi
if ! command -v "$lua" >/dev/null; then
   echo "compareLua: $lua not found (apt-get install lua5.4)" >&2
   exit 2
fi

# CSV rows: "Suite/fib/iterations:3",iterations,real_time,cpu_time,unit,...
engine=$("$bench" --benchmark_filter='^Suite/' --benchmark_format=csv 2>/dev/null | grep '^"Suite/')
printf '%-14s %12s %12s %8s\n' program "engine ms" "lua ms" ratio
while IFS=, read -r name _ _ cpu _; do
   program=${name#\"Suite/}
   program=${program%%/*}
   program=${program%\"}
   luaMs=$("$lua" "$here/runLua.lua" "$here/$program.lua" 3)
   awk -v p="$program" -v e="$cpu" -v l="$luaMs" 'BEGIN { printf "%-14s %12.1f %12.1f %7.1fx\n", p, e, l, e / l }'
done <<<"$engine"
