// scriptc: the command-line script compiler. Each ".cs" file named on the
// command line is compiled into its compiled file, the name followed by
// ".dso" (x.cs -> x.cs.dso). Syntax errors are reported through the console
// in the engine's own format (file, line, "parse error" and the context
// block).
#pragma once

/// Exit status 0 when every file compiled, 1 after a syntax error or a file
/// that could not be read or written, 2 for a usage error.
int runScriptCompiler(int argc, const char** argv);
