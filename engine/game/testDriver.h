// The test driver: "-testScripts <folder>" runs every "*.cs" of the folder,
// in name order, after the start-up script, then ends the program.
//
// Rules: a test script reports by printing console lines that start with
// "PASS " or "FAIL " (echo); the driver counts them while the scripts run
// (for a script that cannot be read or compiled it prints a "FAIL " line),
// prints "Test scripts: <n> passed, <m> failed" and the program exits with
// status 0 when nothing failed and something passed, else 1, after an
// orderly shutdown (onExit runs, the window closes).
//
// While the scripts run, and only then, the console has four functions that
// drive the game through its real event queue (their forms are in the
// README): testPostMouse and testPostKey post input records, testRunFrames
// handles what was posted and runs frames of a given length, testSaveFrame
// writes the last drawn frame as "testFrames/<name>.png" under the working
// directory and answers the CRC-32 of its pixels; and testAudioChannels
// tells what the audio layer plays ("<channels> <voices>").
#pragma once

#include "platform/types.h"

/// The switch's folder among the game arguments (the argument after the
/// last "-testScripts"); none when the switch is absent or has no value.
const char* findTestScriptFolder(S32 argc, const char** argv);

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
