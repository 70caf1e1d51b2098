#!/usr/bin/env bash
# Fails when a portable engine folder includes a header of the Linux
# platform folder (platformX86UNIX/) or of the game (game/): those folders
# reach the platform through platform/ declarations and the game through the
# service tables the game fills. Prints each offending line.
#   check-includes.sh [ROOT]   (ROOT: the source tree, default: this one)
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The folders below the platform implementation and the game.
portable="engine/core engine/math engine/console engine/sim engine/net engine/dgl engine/audio engine/ts engine/sceneGraph engine/collision engine/platform"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](platformX86UNIX|game)/' $portable \
   --include='*.h' --include='*.cpp' 2>/dev/null)
if [ -n "$found" ]; then
   echo "check-includes: portable folders include platform or game headers:"
   echo "$found"
   exit 1
fi
echo "check-includes: portable folders include no platform or game headers"
