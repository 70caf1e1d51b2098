#!/usr/bin/env bash
# Checks that a build's game folder holds the demo content of the sources:
# each game script (game/*.cs) copied unchanged, with its compiled file
# written after the copy, and every other file of game/ that the build
# copies (same path below BUILD/game) unchanged. The game's end-to-end
# scripts come from the sources while the program runs the build's copies,
# so a build left behind the sources (a merge not built yet) would run new
# checks on old content and fail them all for nothing.
#   check-game-content.sh SOURCE_ROOT BUILD_DIR
# Exits 1 naming each file that is missing or behind.
set -uo pipefail
if [ $# -ne 2 ]; then
   echo "usage: $0 SOURCE_ROOT BUILD_DIR" >&2
   exit 2
fi
source=$1/game
content=$2/game
behind=0

report() { # report FILE WHY
   echo "check-game-content: $content/$1 $2"
   behind=$((behind + 1))
}

for script in "$source"/*.cs; do
   [ -e "$script" ] || continue
   name=${script#"$source"/}
   if [ ! -f "$content/$name" ]; then
      report "$name" "is missing"
   elif ! cmp -s "$script" "$content/$name"; then
      report "$name" "differs from game/$name"
   elif [ ! -f "$content/$name.dso" ] || [ "$content/$name.dso" -ot "$content/$name" ]; then
      report "$name.dso" "is missing or older than its script"
   fi
done

# The other copied files: those of the sources beside a file of the same path in the build.
while IFS= read -r -d '' file; do
   name=${file#"$source"/}
   case "$name" in
   tests/* | *.cs) continue ;;
   esac
   if [ -f "$content/$name" ] && ! cmp -s "$file" "$content/$name"; then
      report "$name" "differs from game/$name"
   fi
done < <(find "$source" -type f -print0)

if [ "$behind" -ne 0 ]; then
   echo "check-game-content: $behind file(s) behind the sources; build the game first" \
      "(tools/run-game.sh, or cmake --build $2 --target quorl_ep1 game_flash_caches)"
   exit 1
fi
echo "check-game-content: $content holds the sources' game content"
