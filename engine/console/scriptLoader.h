// Loading script files: the `exec` and `compile` console functions.
//
// Concepts:
// - exec runs a script from its compiled file ("<name>.dso", or ".edso" for
//   an editor script ending in ".ed.cs" / ".ed.gui") or from its source.
//   A compiled file in a packed archive is always taken; one on disk only
//   when it is newer than the source beside it (the same time: the source
//   wins) and lies in the source's root (both in the user folder or both
//   outside it: one compiled in the user folder from another copy of a
//   working-directory source is not taken). A compiled file of another
//   version is ignored. When none is taken, the source is compiled to a
//   new compiled file which then runs.
// - Save games ($QUORL::SaveGame::extension, $QUORL::SaveGame::ep2extension),
//   missions (".mis") and any path containing "prefs.cs" run from source and
//   are never compiled; so does every script when $Scripts::ignoreDSOs is
//   true or the call is journalled.
// - A compile that fails leaves no compiled file behind: an older one is
//   deleted, so it can never run in the source's place.
// - Each step prints its own line ("exec: Compiling %s", ...) and a timing
//   line " --- 0.012s (0.345s)" with the step's time and the running total.
// - Journals: while a journal is recorded the source of every journalled
//   exec is written to it, and read back from it during playback. The
//   loader reaches the journal only through ScriptJournalHooks, which the
//   application fills; unset hooks mean no journal.
//
// - Every compiled file read is reported to the compiled-script hook (the
//   developer tools' file-access log sets it).
//
// Rules: main thread only; file names are expanded with
// Con::expandScriptFilename against the running script.
#pragma once

#include "platform/types.h"

class Stream;

namespace Con
{
/// What the loader needs of the application's journal.
struct ScriptJournalHooks
{
   bool (*isRecording)();
   bool (*isPlaying)();
   /// The journal's stream, for the script name and the one-byte flag.
   Stream* (*getStream)();
   void (*writeValue)(U32 value);
   /// False when no whole value is left.
   bool (*readValue)(U32* value);
   bool (*writeBytes)(U32 count, const void* bytes);
   /// False when count goes beyond what is left.
   bool (*readBytes)(U32 count, void* bytes);
};

/// The installed hooks; all none by default.
ScriptJournalHooks& scriptJournalHooks();

/// Sets the hook told the name of every compiled script file read (none: nobody).
void setCompiledScriptReadHook(void (*hook)(const char* codeFileName));
/// Tells the hook that a compiled script file was read; readers outside
/// the loader (the program's start-up script) call it too.
void noteCompiledScriptRead(const char* codeFileName);

/// The `exec` console function: loads and runs fileName; true on success.
bool executeFile(const char* fileName, bool noCalls = false, bool journal = false);
/// The `compile` console function: compiles fileName to its compiled file
/// without running it; false when the source is missing or does not compile.
bool compileFile(const char* fileName);
} // namespace Con
