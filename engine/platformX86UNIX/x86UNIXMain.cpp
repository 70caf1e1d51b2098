// The Linux program's entry: main, the application object, and the full
// forms of Platform::terminate and Platform::exitProcess (which need the
// program's own state). Linked into the program only (programs/), so the
// test programs keep their own main and the libraries' stand-ins.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "console/console.h"
#include "game/demoGame.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXMain.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"
#include "platformX86UNIX/x86UNIXUtils.h"

#include <SDL/SDL.h>

/// The program's one application object.
static DemoGame demoGame;

void Platform::terminate(S32 status, S32 sig)
{
   if (sig <= 0)
   {
      Video::destroy();
      Input::destroy();
   }
   StdConsole::destroy();
   SDL_Quit();
   getProcessLock().release();
   if (sig > 0)
   {
      // The handler was put back to the default, so this ends the process
      // the way the signal would have (with a core dump).
      kill(getpid(), sig);
      return;
   }
   dPrintf("Exiting\n");
   dFflushStdout();
   _exit(status);
}

void Platform::exitProcess(S32 code)
{
   if (code != 0)
   {
      Con::errorf("Nonzero exit code: %d, triggering SIGSEGV for core dump", code);
      kill(getpid(), SIGSEGV);
   }
   x86UNIX::leaveProcess(code);
}

static bool xDisplayAvailable()
{
   Display* display = XOpenDisplay(nullptr);
   if (!display)
      return false;
   XCloseDisplay(display);
   return true;
}

int main(int argc, char** argv)
{
   // Into a pipe or a file standard output would go out in blocks: each line
   // goes out as it is printed, so a run that is killed or crashes keeps its
   // output, as console.log does.
   setvbuf(stdout, nullptr, _IOLBF, 0);
   x86UNIX::fixLargeBlockThreshold();
   PlatformState* state = new PlatformState;
   x86UNIXState = state;
   x86UNIX::setExecutablePath(*state, argc > 0 ? argv[0] : nullptr);

   x86UNIX::ArgumentList forwarded;
   S32 status = x86UNIX::readSwitches(argc, argv, *state, forwarded);
   if (status == 0)
   {
      setTimeManagerLastTime(Platform::getRealMilliseconds());
      Platform::installSignalHandlers();
      state->xDisplayAvailable = xDisplayAvailable();
      status = Game->main(S32(forwarded.size()), const_cast<const char**>(forwarded.begin()));
   }

   x86UNIX::freeArguments(forwarded);
   x86UNIXState = nullptr;
   delete state;
   return status;
}
