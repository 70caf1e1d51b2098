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
// While the scripts run, and only then, the console has five functions that
// drive the game through its real event queue (their forms are in the
// README): testPostMouse and testPostKey post input records, testRunFrames
// handles what was posted and runs frames of a given length, testRunPasses
// runs whole main-loop passes (the sockets, the window and its devices,
// real time), testSaveFrame writes the last drawn frame as
// "testFrames/<name>.png" under the working directory and answers the
// CRC-32 of its pixels. A platform may add functions of its own for the
// runs (addTestFunctionInstaller).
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

/// Registers a platform's own test functions when the scripts run (called
/// before runTestScripts; the installer adds them with Con::addCommand).
void addTestFunctionInstaller(void (*installer)());

/// Execs every "*.cs" file of folder in name order, counting the report
/// lines printed meanwhile, and prints the summary line. A folder that
/// cannot be listed is reported and counts as nothing passed.
TestScriptTally runTestScripts(const char* folder);
