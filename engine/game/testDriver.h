// The test driver: "-testScripts <folder>" runs every "*.cs" of the folder,
// in name order, after the start-up script, then ends the program; and the
// support of every test run (the test scripts, or a journal recorded or
// played back: "-journalRecord <file>", "-journalPlay <file>", which the
// start-up script hands to "saveJournal" / "playJournal").
//
// Rules: a test script reports by printing console lines that start with
// "PASS " or "FAIL " (echo); the driver counts them while the scripts run
// (for a script that cannot be read or compiled it prints a "FAIL " line),
// prints "Test scripts: <n> passed, <m> failed" and the program exits with
// status 0 when nothing failed and something passed, else 1, after an
// orderly shutdown (onExit runs, the window closes).
//
// A test run is pinned down so that two runs of one journal on one build
// and machine take the same path and draw the same frames: sound is silent
// (no output device), and the clocks the game reads besides the frame's own
// (tooltips, sound timing, "getRealTime", the frame-rate counters) follow
// the virtual clock, which only the frames advance. The start-up script
// skips the saved settings, so the window keeps its size, and seeds the
// random numbers through the journal.
//
// In a test run, and only then, the console has the functions that drive
// the game through its real event queue and look at its frames (their forms
// are in the README): testPostMouse and testPostKey post input records,
// testRunFrames handles what was posted and runs frames of a given length,
// testRunPasses runs whole main-loop passes (the sockets, the window and its
// devices, real time), testSaveFrame writes the last drawn frame as "testFrames/<name>.png" under
// the working directory and answers the CRC-32 of its pixels, and
// testFrameCRCs names frames (numbered from the journal's start) whose CRC
// is printed as "Frame <n> CRC <crc>" once drawn (game/testFrames.cpp),
// testAudioChannels tells what the audio layer plays ("<channels> <voices>"),
// testAudioEventsPlaying how many instances of a sound event play now,
// testRunScript runs another test script from its source (a soak plays the
// episode's scripts again and again in one process).
// A platform may add functions of its own (addTestFunctionInstaller): the
// Linux one testResidentKilobytes, the process's resident memory.
#pragma once

#include "platform/types.h"

/// The switch's folder among the game arguments (the argument after the
/// last "-testScripts"); none when the switch is absent or has no value.
const char* findTestScriptFolder(S32 argc, const char** argv);

/// Whether the arguments make a test run: "-testScripts", "-journalRecord"
/// or "-journalPlay" with a value.
bool isTestRun(S32 argc, const char** argv);
/// Whether no one watches the test run (the test scripts, a journal played
/// back); a recording may be a person's session.
bool isUnattendedTestRun(S32 argc, const char** argv);
/// Pins the run down (silent sound, the clocks on the virtual clock) and
/// adds the test functions; after the libraries start, before the start-up
/// script runs.
void prepareTestRun();
/// As a test run leaves its main loop (or its test scripts end): the last
/// frame's CRC when testFrameCRCs named "last", then the line
/// "Test run: the session ends after frame <n>", which ends what the
/// journal tests compare (shutdown follows). Nothing outside a test run.
void endTestRun();

/// Registers a platform's own test functions: the installer adds them with
/// Con::addCommand when the test functions are added.
void addTestFunctionInstaller(void (*installer)());

/// Counts of the report lines.
struct TestScriptTally
{
   U32 passed = 0;
   U32 failed = 0;
   /// 0 when nothing failed and something passed, else 1.
   S32 exitStatus() const { return failed == 0 && passed > 0 ? 0 : 1; }
};

/// Execs every "*.cs" file of folder in name order, counting the report
/// lines printed meanwhile, and prints the summary line. A folder that
/// cannot be listed is reported and counts as nothing passed.
TestScriptTally runTestScripts(const char* folder);

// ---- frames (game/testFrames.cpp) ------------------------------------------------------

/// Adds testSaveFrame and testFrameCRCs to the console.
void addTestFrameFunctions();
/// After a canvas frame: prints the CRC of frame number (and writes it as
/// "testFrames/journal-frame-<n>.png") when testFrameCRCs named it.
void watchFrame(U32 frameNumber);
/// The CRC of the last frame drawn, when testFrameCRCs named "last" (endTestRun).
void reportLastFrame();
