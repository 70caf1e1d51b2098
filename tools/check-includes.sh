#!/usr/bin/env bash
# Checks the engine's include rules (engine/CMakeLists.txt states them):
# - the portable folders include nothing of the Linux platform folder
#   (platformX86UNIX/) or of the game (game/): they reach the platform
#   through platform/ declarations and the game through the service tables
#   the game fills;
# - a file includes headers of its own folder and of the folders before it
#   in the folder order, never of a folder after it, except the includes
#   listed in tools/include-order-baseline.txt (those of the day the order
#   was set down, to be cut, never added to);
# - only engine/platformWindows and engine/util include windows.h.
# Prints each offending line and fails when there is one.
#   check-includes.sh [ROOT]   (ROOT: the source tree, default: this one)
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The folders below the platform implementation and the game (but for
# engine/gui/game and engine/gui/editor, which sit above the game).
portable="engine/core engine/math engine/console engine/sim engine/net engine/dgl engine/audio engine/swf engine/ts engine/sceneGraph engine/terrain engine/collision engine/platform engine/gui"
# The folder order, lowest first. A sub-folder named here has its own place;
# any other belongs to the folder above it (gui/core is gui). Folders joined
# by "=" share a place: the shape base's statistics use the combat rules'
# level table and timer banks, which work on shape bases.
order="platform core console math sim net dgl sceneGraph ts terrain collision audio swf gui game=game/combat gui/game gui/editor platformX86UNIX platformWindows util"
baseline=tools/include-order-baseline.txt
status=0

found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](platformX86UNIX|game)/' $portable \
   --include='*.h' --include='*.cpp' --include='*.inc' --exclude-dir=game --exclude-dir=editor 2>/dev/null)
if [ -n "$found" ]; then
   echo "check-includes: portable folders include platform or game headers:"
   echo "$found"
   status=1
else
   echo "check-includes: portable folders include no platform or game headers"
fi

# Every include of an engine header that runs against the order, as
# "FILE HEADER" lines; the baseline holds the same form.
upward=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' engine \
   --include='*.h' --include='*.cpp' --include='*.inc' 2>/dev/null |
   awk -v order="$order" '
      BEGIN {
         n = split(order, names, " ")
         for (i = 1; i <= n; i++) { m = split(names[i], same, "="); for (j = 1; j <= m; j++) rank[same[j]] = i }
      }
      # The place of a path below engine/: its longest named folder.
      function place(path,    parts, count, two) {
         count = split(path, parts, "/")
         if (count < 2) return 0
         two = parts[1] "/" parts[2]
         if (count > 2 && (two in rank)) return rank[two]
         return (parts[1] in rank) ? rank[parts[1]] : 0
      }
      {
         file = $0; sub(/:.*/, "", file)
         header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
         from = place(substr(file, 8)); to = place(header)
         if (from && to && to > from) print file, header
      }' | sort -u)

if [ -n "$upward" ]; then
   new=$(comm -23 <(echo "$upward") <(grep -v '^#' "$baseline" | sort -u))
   if [ -n "$new" ]; then
      echo "check-includes: includes against the folder order ($order):"
      echo "$new"
      status=1
   fi
fi
stale=$(comm -13 <(echo "$upward") <(grep -v '^#' "$baseline" | sort -u))
if [ -n "$stale" ]; then
   echo "check-includes: no longer needed in $baseline (remove them):"
   echo "$stale"
fi
if [ $status -eq 0 ]; then
   echo "check-includes: every include follows the folder order but the $(grep -vc '^#' "$baseline") of the baseline"
fi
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
windows_header_check || status=1

exit $status
