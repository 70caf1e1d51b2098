#!/usr/bin/env bash
# tools/check-includes.sh on a scratch tree: each case adds one file and
# checks the script's status and a line of its output; the tree without
# the case's file passes.
#   checkIncludesTest.sh SOURCE_ROOT
set -uo pipefail
script="$1/tools/check-includes.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools"
printf '# the baseline\nengine/core/known.cpp sim/simBase.h\n' >"$scratch/tools/include-order-baseline.txt"
add() { mkdir -p "$(dirname "$scratch/$1")" && echo "#include \"$2\"" >"$scratch/$1"; }
add engine/core/known.cpp sim/simBase.h
add engine/game/fine.cpp core/stream.h
failures=0

# check STATUS TEXT WHAT: the script's status is STATUS and its output holds TEXT.
check() {
   local out status
   out=$(bash "$script" "$scratch" 2>&1)
   status=$?
   if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" <<<"$out"; then
      echo "FAIL $3: status $status, output:"
      echo "$out"
      failures=$((failures + 1))
   else
      echo "ok $3"
   fi
}
# case FILE HEADER STATUS TEXT WHAT: the tree with FILE including HEADER.
case_() {
   add "$1" "$2"
   check "$3" "$4" "$5"
   rm -f "$scratch/$1"
}

check 0 "every include follows the folder order" "a tree in order, its one exception in the baseline"
case_ engine/core/scratch.cpp gui/core/guiCanvas.h 1 "engine/core/scratch.cpp gui/core/guiCanvas.h" \
   "a lower folder including a higher one"
case_ engine/gui/core/scratch.cpp game/gameServices.h 1 'engine/gui/core/scratch.cpp:1:#include "game/gameServices.h"' \
   "a portable folder including a game header"
case_ engine/dgl/scratch.h platformX86UNIX/x86UNIXMain.h 1 "portable folders include platform or game headers" \
   "a portable folder including the platform implementation"
case_ engine/gui/game/scratch.cpp game/gameBase.h 0 "every include follows the folder order" \
   "a sub-folder placed above its parent's neighbour"
case_ engine/game/scratch.cpp gui/game/guiHud.h 1 "engine/game/scratch.cpp gui/game/guiHud.h" \
   "the game including a sub-folder placed above it"
case_ engine/sim/scratch.cpp math/mPoint.h 0 "every include follows the folder order" "a higher folder including a lower one"
rm "$scratch/engine/core/known.cpp"
check 0 "no longer needed in tools/include-order-baseline.txt" "a baseline line whose include is gone"

[ "$failures" -eq 0 ]
