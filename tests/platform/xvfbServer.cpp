// The private X server of the display tests.
#include "xvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

namespace xvfbTest
{
namespace
{
pid_t gServer = -1;

bool displayNumberFree(int n)
{
   struct stat info;
   const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
   const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
   return stat(lock.c_str(), &info) != 0 && stat(socket.c_str(), &info) != 0;
}

} // namespace

bool startServer(std::string* why)
{
   if (gServer > 0)
      return true;
   int number = 100 + int(getpid() % 400);
   for (int tries = 0; tries < 200 && !displayNumberFree(number); ++tries)
      number = 100 + (number - 100 + 7) % 800;
   const std::string display = ":" + std::to_string(number);
   const pid_t pid = fork();
   if (pid < 0)
   {
      *why = "fork failed";
      return false;
   }
   if (pid == 0)
   {
      // The server ends with the test program, after the program's own X
      // connections are gone (stopping it earlier would break them).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
   }
   gServer = pid;
   for (int i = 0; i < 200; ++i)
   {
      if (Display* d = XOpenDisplay(display.c_str()))
      {
         XCloseDisplay(d);
         setenv("DISPLAY", display.c_str(), 1);
         return true;
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid)
      {
         gServer = -1;
         *why = "Xvfb ended at once";
         return false;
      }
      usleep(50000);
   }
   stopServer();
   *why = "Xvfb did not answer within 10 s";
   return false;
}

void stopServer()
{
   if (gServer <= 0)
      return;
   kill(gServer, SIGTERM);
   waitpid(gServer, nullptr, 0);
   gServer = -1;
}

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
