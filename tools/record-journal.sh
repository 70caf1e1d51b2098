#!/usr/bin/env bash
# Records a journal of the demo into tests/journals and writes what its
# playback must show there: its console lines (<name>.lines), its exit status
# and the CRCs of its checked frames (<name>.crc), and those frames' pictures
# (<name>-frame-<n>.png). The journal tests (ctest -R Journal) play it back.
#
#   bash tools/record-journal.sh NAME [--script FILE] [--frames LIST]
#   bash tools/record-journal.sh NAME --replay
#
# - With --script FILE, or when tests/journals/NAME.cs exists, the session is
#   that test script's (game/tests style: testPostMouse, testPostKey,
#   testRunFrames, testSaveFrame), run with "-testScripts" on a private X
#   server; the frames it saves are the frames checked. The script must reach
#   the game only through posted input and yield() (a direct call is not in
#   the journal); it starts from the demo's main menu, so yield opens its
#   screen ('yield("showStartScreen");'). The script is kept as NAME.cs.
# - Otherwise the session is a person's: the game opens on $DISPLAY, you play
#   (a bug found by hand, up to where it shows), then quit. The frames
#   checked are LIST (frame numbers from the journal's start, and "last",
#   the default).
# - --replay records nothing: it writes the expected files again from a
#   playback of the journal as it is (after a fix, or a change that means to
#   change what the journal shows).
# Recordings and playbacks run on a fresh copy of the content with the
# defaults (no saved settings, no saves), sound silent, the window 800x600.
# BUILD (default: build) is the build folder, configured when missing.
set -euo pipefail

# A sanitizer build's leak check would fail on what Mesa and Xlib keep until exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
journals="$root/tests/journals"

usage() {
  sed -n '2,/^set -e/p' "$0" | sed -e '/^set -e/d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

name=""
script=""
frames="last"
replay=false
while [ $# -gt 0 ]; do
  case "$1" in
    --script) [ $# -ge 2 ] || usage; script="$2"; shift 2 ;;
    --frames) [ $# -ge 2 ] || usage; frames="$2"; shift 2 ;;
    --replay) replay=true; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) [ -z "$name" ] || usage; name="$1"; shift ;;
  esac
done
[ -n "$name" ] || usage
if ! [[ "$name" =~ ^[a-z0-9][a-z0-9-]*$ ]]; then
  echo "record-journal: a journal's name is lower-case letters, digits and '-': $name" >&2
  exit 2
fi

targets=(quorl_ep1 game_content program_journal_playback_tests)
build_targets() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SANITIZE=OFF
  fi
  cmake --build "$build" -j"${JOBS:-4}" --target "${targets[@]}"
}
build_targets

work=$(mktemp -d -t record-journal.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! $replay; then
  if [ -n "$script" ]; then
    cp "$script" "$journals/$name.cs"
  fi
  mkdir -p "$work/run" "$work/session"
  cp -r "$build/game/." "$work/run/"
  program=("$build/programs/quorl_ep1" -journalRecord "$work/$name.jrn")
  if [ -f "$journals/$name.cs" ]; then
    cp "$journals/$name.cs" "$work/session/"
    echo "record-journal: recording the session of $journals/$name.cs"
    status=0
    (cd "$work/run" && HOME="$work/run" TMPDIR="$work" \
      bash "$root/tools/run-on-private-display.sh" "${program[@]}" -testScripts "$work/session") \
      >"$work/recording.log" 2>&1 || status=$?
    if [ $status -ne 0 ] || grep -q "FAIL " "$work/recording.log"; then
      cat "$work/recording.log" >&2
      echo "record-journal: the session's script did not pass (status $status); nothing written" >&2
      exit 1
    fi
  else
    if [ -z "${DISPLAY:-}" ]; then
      echo "record-journal: a person's session needs a display (DISPLAY), or give it a --script" >&2
      exit 2
    fi
    echo "record-journal: the game opens; play the session, then quit (Escape on the main menu)."
    (cd "$work/run" && HOME="$work/run" "${program[@]}" -journalFrames "$frames") 2>&1 | tee "$work/recording.log" || true
    export JOURNAL_RECORDED_ELSEWHERE=1
  fi
  cp "$work/$name.jrn" "$journals/$name.jrn"
  # The journal tests list the journals as they are built.
  build_targets
  update="$work/recording.log"
else
  [ -f "$journals/$name.jrn" ] || { echo "record-journal: no $journals/$name.jrn" >&2; exit 2; }
  update=replay
fi

filter="Journals/JournalPlaybackTest.ReplaysItsConsoleLinesAndFrames/${name//-/_}"
status=0
JOURNAL_UPDATE="$update" "$build/tests/program/program_journal_playback_tests" --gtest_filter="$filter" \
  >"$work/update.log" 2>&1 || status=$?
cat "$work/update.log"
if [ $status -ne 0 ] || ! grep -q "^Wrote the expected lines" "$work/update.log"; then
  echo "record-journal: the expected files of $name were not written" >&2
  exit 1
fi
echo "record-journal: wrote $journals/$name.{jrn,lines,crc} and its frames; add them with git add tests/journals/$name*"
