// Runs the built program (or scriptc) as a child process and collects what
// it printed, for the end-to-end tests of the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace programTest
{
struct RunResult
{
   /// The exit status, or -signal when a signal ended the child; -1000 on a time-out.
   int status = 0;
   std::string output;
};

/// Runs path with args (argv[0] is path) in directory cwd, standard output
/// and error collected; killed after timeoutMs.
RunResult run(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
              int timeoutMs = 60000);

/// As run; once the output holds waitFor, calls onReady (the child runs on
/// meanwhile), then collects the output until the child ends.
RunResult runUntil(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& waitFor, const std::function<void()>& onReady, int timeoutMs = 60000);

/// As run; once the output holds waitFor, the child is killed (SIGKILL),
/// and what it printed until then is collected.
RunResult runUntilKilled(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& waitFor, int timeoutMs = 60000);

/// Runs path in a pseudo-terminal; once the output holds waitFor, writes
/// typed to the terminal. Collects the output until the child ends.
RunResult runInTerminal(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& waitFor, const std::string& typed, int timeoutMs = 60000);

/// The console lines of the output: each line's text after its last
/// carriage return (the terminal console redraws its prompt that way).
std::vector<std::string> consoleLines(const std::string& output);

/// A fresh directory under the test temporary folder.
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
/// Writes script as dir/main.cs and compiles it into dir/main.cs.dso with scriptc.
void writeMainScript(const std::string& dir, const std::string& script);
} // namespace programTest
