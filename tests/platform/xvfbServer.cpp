// The private X servers of the display tests.
#include "xvfbServer.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Mesa and Xlib keep per-process caches until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
   return "leak:libGLX\nleak:libGLX_mesa\nleak:libgallium\nleak:libLLVM\nleak:swrast\nleak:libX11\nleak:libxcb\n"
          "leak:libSDL\nleak:libdrm\nleak:libglapi\nleak:dri\n";
}

// The driver's dynamic thread-local storage, tracked through __tls_get_addr,
// can crash the leak check's tracer at exit (clang 14): the display tests
// leave those blocks untracked.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace xvfbTest
{
namespace
{
constexpr int StartTimeoutMs = 20000;
/// A server can still lose its number to one that took the number's lock
/// file first (xvfb-run's way); the next start picks another.
constexpr int StartTries = 3;

pid_t gServer = -1;

void stop(pid_t& pid)
{
   if (pid <= 0)
      return;
   kill(pid, SIGTERM);
   waitpid(pid, nullptr, 0);
   pid = -1;
}

/// Starts Xvfb, which writes its display number to a pipe once it accepts
/// connections; the server's pid and ":N", or empty with the reason.
std::string launchOnce(bool resetsWhenIdle, pid_t& pid, std::string* why)
{
   int ends[2];
   if (pipe(ends) != 0)
   {
      *why = "pipe failed";
      return "";
   }
   pid = fork();
   if (pid < 0)
   {
      *why = "fork failed";
      close(ends[0]);
      close(ends[1]);
      return "";
   }
   if (pid == 0)
   {
      // The server ends with the test program, after the program's own X
      // connections are gone (stopping it earlier would break them).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(ends[0]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(ends[1]);
      const char* noReset = resetsWhenIdle ? nullptr : "-noreset";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", noReset,
             static_cast<char*>(nullptr));
      _exit(127);
   }
   close(ends[1]);
   std::string number;
   pollfd waiting = {ends[0], POLLIN, 0};
   char c = 0;
   while (poll(&waiting, 1, StartTimeoutMs) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
      number += c;
   close(ends[0]);
   if (c != '\n' || number.empty())
   {
      stop(pid);
      *why = "Xvfb gave no display number";
      return "";
   }
   return ":" + number;
}

std::string launch(bool resetsWhenIdle, pid_t& pid, std::string* why)
{
   for (int i = 0; i < StartTries; ++i)
   {
      const std::string display = launchOnce(resetsWhenIdle, pid, why);
      if (!display.empty())
         return display;
   }
   return "";
}
} // namespace

bool startServer(std::string* why)
{
   if (gServer > 0)
      return true;
   const std::string display = launch(false, gServer, why);
   if (display.empty())
      return false;
   setenv("DISPLAY", display.c_str(), 1);
   // One connection before the tests, as a check that the server answers.
   // Without Xlib's first connection made here, early, the leak checker's
   // tracer at exit crashed now and then in the GL display tests run side by side.
   Display* check = XOpenDisplay(display.c_str());
   if (!check)
   {
      stopServer();
      *why = "Xvfb does not answer on " + display;
      return false;
   }
   XCloseDisplay(check);
   return true;
}

void stopServer() { stop(gServer); }

ExtraServer::ExtraServer(bool resetsWhenIdle) { mDisplay = launch(resetsWhenIdle, mPid, &mWhy); }

ExtraServer::~ExtraServer() { stop(mPid); }

int runCommand(const std::string& command)
{
   const int status = system(command.c_str());
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandOutput(const std::string& command)
{
   std::string out;
   if (FILE* p = popen(command.c_str(), "r"))
   {
      char buffer[256];
      size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
         out.append(buffer, n);
      pclose(p);
   }
   while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
   return out;
}
} // namespace xvfbTest
