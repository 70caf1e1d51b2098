// The Windows program's command-line and preference-text rules. Nothing here
// calls Win32, so the rules are tested and fuzzed on every platform.
//
// - The command line is split at white space (the C library's isspace in
//   the "C" locale) with no quote handling: a quoted path with a space
//   becomes two arguments. Runs of white space give no empty arguments.
// - Switches: "-nouserdir" (any case) makes the working directory the user
//   folder; an argument containing ".tmp" does that too and makes the game
//   start from the start-up script's source. Either turns the crash-dump
//   writer off. Every argument stays in the vector.
// - "$pref::Video::resolution": width and height tokens split at spaces and
//   "x", the rest the bit depth; 800, 600 and 16 stand for what is missing.
// - Web addresses handed to the browser: only http and https, without white
//   space, quotes or control characters.
#pragma once

#include "core/dynamicArray.h"
#include "platform/platformVideo.h"
#include "platform/types.h"

namespace WinCommandLine
{
/// Appends a dMalloc'd copy of every white-space separated word of text.
void split(const char* text, DynamicArray<char*>& arguments);
/// Frees what split appended and empties the list.
void freeArguments(DynamicArray<char*>& arguments);

struct Switches
{
   bool noUserFolder = false;
   bool sourceScriptsOnly = false;
   /// The crash-dump writer runs unless a switch turned the user folder off.
   bool wantsCrashDumps() const { return !noUserFolder && !sourceScriptsOnly; }
};

/// Reads the switches of argv[1..argc-1].
Switches readSwitches(S32 argc, const char* const* argv);

/// The mode a resolution preference names (see above); none gives 800 600 16.
Resolution parseResolution(const char* text);

/// True for an "http://" or "https://" address (any case) with a host and
/// no white space, quotes or control characters.
bool isWebAddress(const char* url);
} // namespace WinCommandLine
