// Helpers of the scripts' evaluation and control functions
// (consoleFunctions.cpp), open to tests.
#pragma once

#include "platform/types.h"

/// The statement "yield" posts for argv[0] (the function) and its arguments:
/// name(), or name("a","b") with each argument escaped as a script string, so
/// an argument is always data. False, with nothing written, when argv[0] is
/// not a function name or the statement needs more than size bytes.
bool buildYieldStatement(S32 argc, const char* const* argv, char* statement, U32 size);
/// The address "gotoWebPage" opens: text with "://" as it is; else an
/// existing file or folder as "file://<cwd>/<name>", anything else "http://<name>".
void buildWebAddress(const char* text, char* address, U32 size);
