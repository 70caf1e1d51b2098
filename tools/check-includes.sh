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

# Only the Windows platform folder and engine/util include <windows.h>
# (any case): the rest of the engine reaches Win32 through platform/.
windows_header_check() {
   local found
   found=$(grep -rniE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows|winsock2|ws2tcpip)\.h[>"]' engine \
      --include='*.h' --include='*.cpp' 2>/dev/null | grep -vE '^engine/(platformWindows|util)/')
   if [ -n "$found" ]; then
      echo "check-includes: only engine/platformWindows and engine/util include windows.h:"
      echo "$found"
      return 1
   fi
   echo "check-includes: windows.h only in engine/platformWindows and engine/util"
}
windows_header_check || exit 1
