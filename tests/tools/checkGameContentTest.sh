#!/usr/bin/env bash
# tools/check-game-content.sh on a scratch source tree and build: the build
# made from the sources passes; each case leaves one file behind (a script
# of the last commit, a script not copied yet, a compiled file older than
# its script, a copied data file of the last commit) and checks the
# script's status and the file it names. The end-to-end scripts come from
# the sources, so a game folder left behind by a merge must be caught
# before they run on it.
#   checkGameContentTest.sh SOURCE_ROOT
set -uo pipefail
script="$1/tools/check-game-content.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
src=$scratch/src
build=$scratch/build
failures=0

# A source tree (its tests and a description the build does not copy) and
# the build made from it: each script copied and compiled after, the
# sound project copied.
make_tree() {
   rm -rf "$src" "$build"
   mkdir -p "$src/game/tests" "$src/game/quorl/data/sounds" "$src/game/quorl/data/shapes" "$build/game/quorl/data/sounds"
   echo 'exec("combat.cs");' >"$src/game/level.cs"
   echo '$Battle::experience = 120;' >"$src/game/combat.cs"
   echo 'echo("PASS battle");' >"$src/game/tests/battle.cs"
   echo 'events' >"$src/game/quorl/data/sounds/ep_1.fev"
   echo 'shape' >"$src/game/quorl/data/shapes/figure.txt"
   for name in level.cs combat.cs quorl/data/sounds/ep_1.fev; do
      cp "$src/game/$name" "$build/game/$name"
   done
   touch -d '2 minutes ago' "$build/game/level.cs" "$build/game/combat.cs"
   touch -d '1 minute ago' "$build/game/level.cs.dso" "$build/game/combat.cs.dso"
}

# check STATUS TEXT WHAT: the script's status is STATUS and its output holds TEXT.
check() {
   local out status
   out=$(bash "$script" "$src" "$build" 2>&1)
   status=$?
   if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" <<<"$out"; then
      echo "FAIL $3: status $status, output:"
      echo "$out"
      failures=$((failures + 1))
   else
      echo "ok $3"
   fi
}

make_tree
check 0 "holds the sources' game content" "a build made from the sources"

make_tree
echo '// the level before the party' >"$build/game/level.cs"
check 1 "$build/game/level.cs differs from game/level.cs" "a script of the last commit"

make_tree
rm "$build/game/combat.cs" "$build/game/combat.cs.dso"
check 1 "$build/game/combat.cs is missing" "a new script the build has not copied"

make_tree
touch -d '3 minutes ago' "$build/game/combat.cs.dso"
check 1 "$build/game/combat.cs.dso is missing or older than its script" "a compiled file older than its script"

make_tree
echo 'old events' >"$build/game/quorl/data/sounds/ep_1.fev"
check 1 "$build/game/quorl/data/sounds/ep_1.fev differs" "a copied data file of the last commit"

make_tree
echo '// a newer test' >"$src/game/tests/battle.cs"
check 0 "holds the sources' game content" "the tests and uncopied files are not the build's"

[ "$failures" -eq 0 ]
