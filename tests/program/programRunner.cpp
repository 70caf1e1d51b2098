/*
 * Starts a program as a child process, gathers what it prints and turns the way it ended into one
 * number. The run functions fork the child behind a pipe or a pseudo-terminal and pass its pid and
 * the descriptor to collect, which reads until the output ends or time runs out, then reaps the
 * child and closes the descriptor. In the child, execChild sets the directory and environment
 * before the new program takes over. The other helpers split captured output into lines and
 * prepare test directories; compiling a script goes through the same run.
 */
#include "programRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace programTest
{
namespace
{
// The pointers lead into path and args, so both must outlive the returned vector.
std::vector<char*> makeArgv(const std::string& path, const std::vector<std::string>& args)
{
   std::vector<char*> argv;
   argv.push_back(const_cast<char*>(path.c_str()));
   for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
   // execv finds the end of the arguments by this null pointer.
   argv.push_back(nullptr);
   return argv;
}

// Called in the forked child only. A failure leaves through _exit, so the test process's copied
// exit handlers and stream buffers do not run or flush twice. Status 126 means the directory could
// not be entered, 127 that the program could not be started.
[[noreturn]] void execChild(const std::string& path, const std::vector<std::string>& args, const std::string& cwd)
{
   if (chdir(cwd.c_str()) != 0)
      _exit(126);
   // The program's user folder (journals, console.log) stays in the test's directory.
   setenv("HOME", cwd.c_str(), 1);
   // Sound goes to SDL's silent driver: test runs make no noise, on any machine.
   setenv("SDL_AUDIODRIVER", "dummy", 1);
   std::vector<char*> argv = makeArgv(path, args);
   execv(path.c_str(), argv.data());
   _exit(127);
}

// Signals become negative so they cannot be mistaken for exit statuses: exit(3) gives 3, SIGKILL
// gives -9.
int statusOf(int waitStatus)
{
   if (WIFEXITED(waitStatus))
      return WEXITSTATUS(waitStatus);
   if (WIFSIGNALED(waitStatus))
      return -WTERMSIG(waitStatus);
   return -999;
}

/// Reads fd until the child closes it (or the time-out), calling onReady once waitFor appeared.
RunResult collect(pid_t child, int fd, int timeoutMs, const std::string& waitFor,
                  const std::function<void()>& onReady)
{
   RunResult result;
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   // Without a callback there is nothing to wait for, so waitFor is never searched.
   bool sent = !onReady;
   bool timedOut = false;
   for (;;)
   {
      // Measured anew on each pass, so a child that keeps printing cannot push the deadline back.
      const auto left =
         std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0)
      {
         timedOut = true;
         break;
      }
      pollfd p = {fd, POLLIN, 0};
      const int ready = poll(&p, 1, int(left));
      if (ready < 0 && errno == EINTR)
         continue;
      if (ready <= 0)
         continue;
      char buffer[4096];
      const ssize_t count = read(fd, buffer, sizeof(buffer));
      if (count <= 0)
         break; // end of output (EIO on a pty whose child ended)
      result.output.append(buffer, size_t(count));
      // The whole output is searched, not just this buffer, because the awaited text can arrive
      // split over two reads.
      if (!sent && result.output.find(waitFor) != std::string::npos)
      {
         sent = true;
         onReady();
      }
   }
   if (timedOut)
      kill(child, SIGKILL);
   int waitStatus = 0;
   waitpid(child, &waitStatus, 0);
   close(fd);
   // After a time-out the child died from our own SIGKILL; -1000 keeps that apart from the -9 of a
   // deliberate kill.
   result.status = timedOut ? -1000 : statusOf(waitStatus);
   return result;
}

/// Starts the child with its output into a pipe (input from /dev/null); its
/// pid and the pipe's reading end, or -1.
pid_t startPiped(const std::string& path, const std::vector<std::string>& args, const std::string& cwd, int& readEnd)
{
   int pipeFds[2];
   if (pipe(pipeFds) != 0)
      return -1;
   const pid_t child = fork();
   if (child == 0)
   {
      dup2(pipeFds[1], 1);
      dup2(pipeFds[1], 2);
      close(pipeFds[0]);
      close(pipeFds[1]);
      const int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
      execChild(path, args, cwd);
   }
   // The parent must drop its writing end, or read would never report the end of output after the
   // child has gone.
   close(pipeFds[1]);
   readEnd = pipeFds[0];
   return child;
}
} // namespace

RunResult run(const std::string& path, const std::vector<std::string>& args, const std::string& cwd, int timeoutMs)
{
   return runUntil(path, args, cwd, "", nullptr, timeoutMs);
}

RunResult runUntil(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& waitFor, const std::function<void()>& onReady, int timeoutMs)
{
   int readEnd = -1;
   const pid_t child = startPiped(path, args, cwd, readEnd);
   if (child < 0)
      return {-2000, "pipe failed"};
   return collect(child, readEnd, timeoutMs, waitFor, onReady);
}

RunResult runUntilKilled(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& waitFor, int timeoutMs)
{
   int readEnd = -1;
   const pid_t child = startPiped(path, args, cwd, readEnd);
   if (child < 0)
      return {-2000, "pipe failed"};
   // Reading goes on after the kill, so text already in the pipe is still collected.
   return collect(child, readEnd, timeoutMs, waitFor, [child] { kill(child, SIGKILL); });
}

RunResult runInTerminal(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& waitFor, const std::string& typed, int timeoutMs)
{
   int master = -1;
   const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
   if (child < 0)
      return {-2000, "forkpty failed"};
   if (child == 0)
      execChild(path, args, cwd);
   const auto type = [&] {
      if (write(master, typed.data(), typed.size()) != ssize_t(typed.size()))
         ADD_FAILURE() << "could not type into the terminal";
   };
   return collect(child, master, timeoutMs, waitFor, typed.empty() ? std::function<void()>() : type);
}

std::vector<std::string> consoleLines(const std::string& output)
{
   std::vector<std::string> lines;
   size_t start = 0;
   while (start < output.size())
   {
      size_t end = output.find('\n', start);
      if (end == std::string::npos)
         end = output.size();
      std::string line = output.substr(start, end - start);
      // A terminal ends its lines with "\r\n".
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      // The trailing carriage return had to go first, or this cut would empty the line. "old\rnew"
      // becomes "new".
      const size_t cr = line.rfind('\r');
      if (cr != std::string::npos)
         line = line.substr(cr + 1);
      lines.push_back(line);
      start = end + 1;
   }
   return lines;
}

std::string makeTempDir()
{
   const char* base = std::getenv("TMPDIR");
   std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/programTestXXXXXX";
   // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
   std::vector<char> text(pattern.begin(), pattern.end());
   text.push_back(0);
   if (!mkdtemp(text.data()))
      ADD_FAILURE() << "mkdtemp failed";
   return text.data();
}

void writeFile(const std::string& path, const std::string& text)
{
   std::ofstream out(path, std::ios::binary);
   out << text;
}

bool fileExists(const std::string& path)
{
   struct stat info;
   return stat(path.c_str(), &info) == 0;
}

void writeMainScript(const std::string& dir, const std::string& script)
{
   writeFile(dir + "/main.cs", script);
   const RunResult compiled = run(SCRIPTC_PATH, {dir + "/main.cs"}, dir);
   // A failed assertion returns from this helper only; the calling test continues with the failure
   // recorded.
   ASSERT_EQ(compiled.status, 0) << compiled.output;
   ASSERT_TRUE(fileExists(dir + "/main.cs.dso"));
}
} // namespace programTest
