#!/usr/bin/env bash
# The Windows program's check: cross-builds it (cmake/mingw-w64-x86_64.cmake,
# the libraries of tools/setup/windows-deps.sh), then under wine in a private
# X server runs its tests, the game's end-to-end scripts on the Linux
# build's game data (build/game, brought up to date first by
# tools/run-game.sh --build-only and checked by tools/check-game-content.sh)
# with the Linux program's PASS count to match, the start-up report in
# console.log, the Windows program's own scripts (game/tests/windows: the
# loading screen, the console window, DirectInput with keys sent by
# xdotool), the single-instance lock and a crash dump.
#   run-windows.sh
#   JOBS=n                    parallel build jobs (default: all processors)
# Runs started at once each get their own X server (run-on-private-display.sh)
# and take turns at the one wine prefix: its programs share a wineserver, so
# two runs would share the single-instance lock and console.log.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=${JOBS:-$(nproc)}
cache=${HOME:-/root}/.cache/halcyne
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$repo}

# A wine prefix made once and kept: no Mono or Gecko is fetched, and a
# crash prints its backtrace instead of opening WineDbg's dialog.
makePrefix() {
   local prefixDir=$cache/wine-prefix reg
   [ -f "$prefixDir/.halcyne-ready" ] && return 0
   echo "run-windows: making the wine prefix"
   rm -rf "$prefixDir"
   mkdir -p "$cache"
   reg=$(mktemp --suffix=.reg)
   printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n' >"$reg"
   WINEPREFIX=$prefixDir WINEARCH=win64 timeout 300 \
      sh -c "wineboot --init && wineserver -w && wine regedit /S '$reg' && wineserver -w" >/dev/null 2>&1
   rm -f "$reg"
   touch "$prefixDir/.halcyne-ready"
}

# ---- under the private X server, holding the wine prefix: the checks -------------
if [ "${1:-}" = "--checks" ]; then
   export WINEPREFIX=$cache/wine-prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
   exe=$repo/build-windows/programs/quorl_ep1_final.exe
   user="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/VelmoraGames/DunmarshEp1"
   fail() { echo "run-windows: FAIL: $*"; exit 1; }
   # This run holds the prefix: every wine process in it is this run's.
   trap 'wineserver -k 2>/dev/null || true' EXIT
   makePrefix

   # The Linux program first, while no wine process holds the X server.
   bash tools/check-game-content.sh "$repo" build || fail "build/game is behind the sources"
   cd build/game
   rm -rf tests && cp -r "$repo/game/tests" tests
   echo "run-windows: the Linux program's count"
   count='Test scripts: [0-9]* passed, [0-9]* failed'
   linux=$(timeout 900 ../programs/quorl_ep1 -testScripts tests </dev/null 2>&1 | grep -ao "$count" | tail -1 || true)
   [ -n "$linux" ] || fail "the Linux program printed no test count"
   echo "  $linux"

   echo "run-windows: tests/windows under wine"
   ctest --test-dir "$repo/build-windows" --output-on-failure --timeout 300

   # Every game script in one run: ten minutes or more under wine on a busy
   # machine, growing with the scripts (460 of them took past fifteen).
   echo "run-windows: quorl_ep1_final.exe -testScripts tests"
   rm -f "$user/console.log"
   status=0
   timeout 2100 wine "$exe" -testScripts tests >/dev/null 2>&1 || status=$?
   windows=$(grep -ao "$count" "$user/console.log" | tail -1 || true)
   echo "  $windows (exit $status)"
   [ "$status" -eq 0 ] || fail "the Windows program exited with $status"
   [ "$windows" = "$linux" ] || fail "the counts differ"
   case "$windows" in *" 0 failed"*) ;; *) fail "a script failed" ;; esac
   log=$(tr -d '\r' <"$user/console.log")
   for line in 'Processor Init:' 'Math Init:' '   keyboard0 input device created.' '   mouse0 input device created.' \
      '   Accelerated OpenGL display device detected.'; do
      grep -aqxF "$line" <<<"$log" || fail "console.log lacks the line '$line'"
   done

   echo "run-windows: quorl_ep1_final.exe -testScripts tests/windows (arrow keys by xdotool)"
   rm -f "$user/console.log"
   timeout 300 wine "$exe" -testScripts tests/windows >/dev/null 2>&1 &
   game=$!
   # The window gets the keyboard focus (there is no window manager) and an
   # arrow key now and then, which DirectInput reads once the script asks.
   (
      while kill -0 "$game" 2>/dev/null; do
         window=$(xdotool search --name 'Quorl Demo' 2>/dev/null | head -1 || true)
         if [ -n "$window" ]; then
            xdotool windowfocus "$window" 2>/dev/null || true
            xdotool key Right 2>/dev/null || true
         fi
         sleep 0.3
      done
   ) &
   keys=$!
   status=0
   wait "$game" || status=$?
   kill "$keys" 2>/dev/null || true
   wait "$keys" 2>/dev/null || true
   log=$(tr -d '\r' <"$user/console.log")
   windows=$(grep -ao "$count" <<<"$log" | tail -1 || true)
   echo "  $windows (exit $status)"
   [ "$status" -eq 0 ] || fail "the Windows program's own scripts exited with $status"
   case "$windows" in *" 0 failed"*) ;; *) fail "a Windows script failed" ;; esac
   for line in 'PASS console' 'DirectInput is enabled and active.' 'PASS keys read through DirectInput walk the player'; do
      grep -aqxF "$line" <<<"$log" || fail "console.log lacks the line '$line'"
   done

   echo "run-windows: a second copy gets no canvas"
   timeout 120 wine "$exe" -quitAfter 20 >/dev/null 2>&1 &
   first=$!
   # Long enough for the first copy to hold the lock and open its window.
   sleep 8
   rm -f console.log
   timeout 120 wine "$exe" -nouserdir >/dev/null 2>&1 || true
   grep -aq 'Demo: the game is running already' console.log || fail "the second copy opened a canvas"
   rm -f console.log
   wait "$first" || true

   echo "run-windows: a crash leaves a dump in the user folder"
   rm -f "$user"/*.dmp
   timeout 120 wine "$exe" -testCrash >/dev/null 2>&1 || true
   dump=$(ls "$user"/*.dmp 2>/dev/null | head -1 || true)
   [ -n "$dump" ] && [ "$(head -c 4 "$dump")" = "MDMP" ] || fail "no MDMP dump in $user"
   rm -f "$user"/*.dmp
   wineserver -k 2>/dev/null || true
   echo "run-windows: all checks passed"
   exit 0
fi

# ---- the build -----------------------------------------------------------------
bash tools/setup/install-deps.sh
# The Linux program and the game content the scripts run on, from these
# sources: new scripts on a game folder left behind by a merge fail for nothing.
JOBS=$jobs bash tools/run-game.sh --build-only
prefix=$(JOBS=$jobs bash tools/setup/windows-deps.sh | tail -1)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DWINDOWS_DEPS_PREFIX="$prefix" \
   -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build-windows -j "$jobs"

lock=$cache/wine-prefix.lock
mkdir -p "$cache"
flock -n "$lock" true || echo "run-windows: another run holds the wine prefix; waiting for it"
# The lock is held by flock itself (-o), so wine's lingering processes never
# keep it after this run.
exec flock -o "$lock" bash tools/run-on-private-display.sh bash "$0" --checks
