// The Linux program's entry and its ways out.
//
// Concepts:
// - The program's main (x86UNIXMain.cpp, linked into the program only) fixes
//   the C library's large-block threshold (fixLargeBlockThreshold), makes
//   the PlatformState, reads the switches "-cdaudio", "-dedicated", "-dsleep",
//   "-nohomedir" and "-chdir" (readSwitches below), keeps every other
//   argument, installs the signal handlers and hands the kept arguments to
//   the application object's main.
// - PlatformInit is the platform's part of the library start-up: the
//   "$platform" variables, the terminal console, and either SDL with input,
//   CD audio and video, or (dedicated) the sleep-latency probe.
// - Ways out: Platform::cleanup undoes PlatformInit in an orderly shutdown;
//   Platform::terminate ends the process at once from any state; the
//   program's main supplies the full Platform::terminate and
//   Platform::exitProcess (libraries and tests have stand-ins).
//
// Rules: main thread only.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"

struct PlatformState;

namespace x86UNIX
{
/// The arguments main forwards to the application object: owned copies.
typedef DynamicArray<char*> ArgumentList;

/// Walks every argument (argv[0] included) with exact, case-sensitive
/// comparisons: sets the state's flags, enters the "-chdir" directory and
/// appends copies of the other arguments ("-dedicated" included) to
/// forwarded. 0 on success; 1 after printing the "-chdir" message to
/// standard output.
S32 readSwitches(S32 argc, const char* const* argv, PlatformState& state, ArgumentList& forwarded);
/// Frees the copies and empties the list.
void freeArguments(ArgumentList& arguments);
/// Fills exePath with argv0 (none: the empty text) and exeName with its base name.
void setExecutablePath(PlatformState& state, const char* argv0);
/// The end of exitProcess and of a quit without a window: on a dedicated
/// server still running, clears the running flag (the main loop ends in
/// order); otherwise Platform::terminate with code as status.
void leaveProcess(S32 code);
/// The dedicated server's sleep probe: average real time of ten 1 ms sleeps.
U32 measureSleepLatency();
/// Fixes the C library's threshold above which a block gets its own mapping
/// (ReturnedBlockBytes), so a large block goes back to the system when freed.
/// Left to itself the library raises the threshold to the largest block
/// freed, after which frame reads, texture copies and the rasteriser's
/// texture storage come from the heap and stay resident, in holes and in a
/// top it trims rarely: the resident size then swings by megabytes from one
/// play of a level to the next. 128 KiB, the library's own starting value:
/// at 256 KiB the blocks between (a level's load has many) crept the heap
/// up by megabytes over a level's first plays. Whether the library took it.
bool fixLargeBlockThreshold();
constexpr S32 ReturnedBlockBytes = 128 * 1024;
} // namespace x86UNIX

/// The Linux platform start-up (the last library step of DemoGame::main).
void PlatformInit();

namespace Platform
{
/// Unless minimal: destroys the display devices and the input manager; then
/// the terminal console, SDL and the single-instance lock.
void cleanup(bool minimal);
/// cleanup(false).
void shutdown();
/// SIGTTIN, SIGTTOU and SIGCHLD ignored; SIGSEGV and SIGTRAP to handleSignal.
void installSignalHandlers();
void handleSignal(int signal);
} // namespace Platform
