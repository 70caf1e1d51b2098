// The run mode of scriptc: "scriptc -run file.cs ..." compiles each script
// and executes it at once (no compiled file is written), printing the
// console's output: normal lines on stdout, warnings and errors on stderr.
// The same start-up serves the script conformance tests.
#pragma once

/// Starts what scripts need outside the game: the string table, the console,
/// the simulation and the tagged-string table.
void startScriptRuntime();

/// Runs each file in its own call frame; exit status 0 when every file
/// could be read and compiled, 1 otherwise.
int runScripts(int count, const char** paths);
