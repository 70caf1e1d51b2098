// Breaking into the debugger, the assertion reporter's process end, and the
// console functions that exercise the debugger and the mutexes.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/threads.h"

void Platform::debugBreak()
{
   Con::errorf("Platform::debugBreak: triggering SIGSEGV for core dump");
   kill(getpid(), SIGTRAP);
}

bool Platform::isDebuggerPresent()
{
   // The kernel names the tracing process in the status file's "TracerPid:" line (0: none).
   FILE* status = std::fopen("/proc/self/status", "r");
   if (!status)
      return false;
   char line[256];
   int tracer = 0;
   while (std::fgets(line, sizeof(line), status))
      if (std::sscanf(line, "TracerPid: %d", &tracer) == 1)
         break;
   std::fclose(status);
   return tracer > 0;
}

// The program's entry defines the full Platform::exitProcess (it knows the
// dedicated-server state and the clean-up order); this one stands in for
// programs without it, such as tests.
__attribute__((weak)) void Platform::exitProcess(S32 code)
{
   if (code != 0)
   {
      Con::errorf("Nonzero exit code: %d, triggering SIGSEGV for core dump", code);
      kill(getpid(), SIGSEGV);
   }
   _exit(code);
}

ConsoleFunction(debug_debugbreak, void, 1, 1, "") { Platform::debugBreak(); }

ConsoleFunction(debug_testx86unixmutex, void, 1, 1, "")
{
   void* mutex = Mutex::create();
   Con::printf("created mutex");
   Mutex::lock(mutex);
   Con::printf("locked mutex");
   Mutex::unlock(mutex);
   Con::printf("unlocked mutex");
   Mutex::destroy(mutex);
   Con::printf("destroyed mutex");
}
