// The Linux platform start-up and clean-up, the switch walk of the program's
// entry, the signal handlers and the scripts' quit request.
#include "platformX86UNIX/x86UNIXMain.h"

#include <SDL/SDL.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

#include "console/console.h"
#include "core/stringTable.h"
#include "game/testDriver.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"
#include "platform/platformAssert.h"
#include "platform/platformInput.h"
#include "platform/platformRedBook.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXOGLVideo.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"
#include "platformX86UNIX/x86UNIXUtils.h"

namespace
{
/// The most a dedicated server's 1 ms sleep may take for "-dsleep" to be turned on.
constexpr U32 MaxDedicatedSleepLatencyMs = 9;
constexpr U32 SleepProbeCount = 10;

char* copyArgument(const char* text)
{
   const U32 size = dStrlen(text) + 1;
   char* copy = static_cast<char*>(dMalloc(size));
   dMemcpy(copy, text, size);
   return copy;
}

/// How long a failed SDL start is tried again while the X display answers,
/// and the pause between tries: an X server resets when its last client
/// leaves (xvfb-run's does), and drops the connections that arrive meanwhile;
/// our own probe of the display in main and SDL's probe each leave it so.
constexpr U32 SDLStartRetryMs = 5000;
constexpr U32 SDLStartRetryPauseMs = 100;

/// One start of SDL's video and its X display; false (SDL's video shut
/// again, its error text in error) when either fails.
bool tryStartSDLVideo(char* error, U32 errorSize)
{
   if (SDL_Init(SDL_INIT_VIDEO) == 0 && x86UNIXReadDisplayFromSDL())
      return true;
   const char* reason = SDL_GetError();
   dStrcpyBounded(error, errorSize, reason ? reason : "");
   SDL_QuitSubSystem(SDL_INIT_VIDEO);
   return false;
}

/// SDL's video, its X display, and the desktop; a failure ends the process.
void initSDLVideo(const PlatformState& state)
{
   // The name alone removes an inherited value.
   putenv(const_cast<char*>("SDL_VIDEO_WINDOW_POS"));
   putenv(const_cast<char*>("SDL_VIDEO_CENTERED=1"));
   // This layer needs SDL's X display: without the choice SDL would take a
   // terminal driver when the X server dropped its probe, and draw on the
   // terminal. A driver named by the user stays.
   setenv("SDL_VIDEODRIVER", "x11", 0);
   char error[512] = "";
   bool started = tryStartSDLVideo(error, sizeof(error));
   // Only a display that answered our own probe is worth waiting for.
   const U32 start = Platform::getRealMilliseconds();
   while (!started && state.xDisplayAvailable && Platform::getRealMilliseconds() - start < SDLStartRetryMs)
   {
      Platform::sleep(SDLStartRetryPauseMs);
      started = tryStartSDLVideo(error, sizeof(error));
   }
   if (!started)
   {
      char message[1024];
      dStrcpyBounded(message, sizeof(message), "Unable to initialize SDL.");
      if (error[0])
         dStrcatl(message, sizeof(message), "  (Error: ", error, ")", nullptr);
      Platform::showAlert("Error", message);
      Platform::terminate(1, 0);
      return;
   }
   atexit(SDL_Quit);
   // The clipboard answers other programs through SDL's window-manager events.
   SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void initDevicesAndVideo(const PlatformState& state)
{
   Input::init();
   if (state.cdAudio)
      RedBook::init();
   Con::printf("Video Init:");
   Video::init();
   const bool detected = Video::installDevice(OpenGLDevice::create());
   Con::printf(detected ? "   OpenGL display device detected." : "   OpenGL display device not detected.");
   Con::printf(" ");
}

void probeDedicatedSleep(PlatformState& state)
{
   const U32 latency = x86UNIX::measureSleepLatency();
   Con::printf("Sleep latency: %ums", latency);
   dPrintf("Sleep latency: %ums\n", latency);
   if (!state.dedicatedSleep && latency <= MaxDedicatedSleepLatencyMs)
   {
      const char* message = "Sleep latency ok, enabling dsleep for lower cpu utilization";
      Con::printf("%s", message);
      dPrintf("%s\n", message);
      state.dedicatedSleep = true;
   }
}
} // namespace

// ---- the switch walk -----------------------------------------------------------

void x86UNIX::setExecutablePath(PlatformState& state, const char* argv0)
{
   dStrcpyBounded(state.exePath, sizeof(state.exePath), argv0 ? argv0 : "");
   char copy[2048];
   dStrcpyBounded(copy, sizeof(copy), state.exePath);
   const char* slash = dStrrchr(copy, '/');
   dStrcpyBounded(state.exeName, sizeof(state.exeName), slash ? slash + 1 : copy);
}

const char* Platform::getExecutableName()
{
   // Interned once the start-up has recorded it, and kept from then on.
   static StringTableEntry name = nullptr;
   if (!name && x86UNIXState && x86UNIXState->exeName[0])
      name = StringTable::insert(x86UNIXState->exeName);
   return name ? name : "";
}

S32 x86UNIX::readSwitches(S32 argc, const char* const* argv, PlatformState& state, ArgumentList& forwarded)
{
   bool dedicated = false;
   for (S32 i = 0; i < argc; i++)
   {
      const char* arg = argv[i];
      if (dStrcmp(arg, "-cdaudio") == 0)
         state.cdAudio = true;
      else if (dStrcmp(arg, "-dsleep") == 0)
         state.dedicatedSleep = true;
      else if (dStrcmp(arg, "-nohomedir") == 0)
         continue;
      else if (dStrcmp(arg, "-chdir") == 0)
      {
         if (i + 1 >= argc)
         {
            dPrintf("Follow -chdir option with the desired working directory.\n");
            dFflushStdout();
            return 1;
         }
         const char* directory = argv[++i];
         if (chdir(directory) != 0)
         {
            dPrintf("Unable to chdir to %s: %s\n", directory, strerror(errno));
            dFflushStdout();
            return 1;
         }
      }
      else
      {
         // "-dedicated" is noted and still forwarded: the scripts read it too.
         if (dStrcmp(arg, "-dedicated") == 0)
            dedicated = true;
         forwarded.push_back(copyArgument(arg));
      }
   }
   state.dedicated = dedicated;
   return 0;
}

void x86UNIX::freeArguments(ArgumentList& arguments)
{
   for (char* copy : arguments)
      dFree(copy);
   arguments.clear();
}

bool x86UNIX::fixLargeBlockThreshold()
{
   return mallopt(M_MMAP_THRESHOLD, ReturnedBlockBytes) == 1;
}

void Platform::releaseFreedMemory() { malloc_trim(0); }

U32 x86UNIX::measureSleepLatency()
{
   U32 total = 0;
   for (U32 i = 0; i < SleepProbeCount; i++)
   {
      const U32 before = Platform::getRealMilliseconds();
      const timespec oneMs = {0, 1000000};
      nanosleep(&oneMs, nullptr);
      total += Platform::getRealMilliseconds() - before;
   }
   return total / SleepProbeCount;
}

// ---- the platform's test functions -------------------------------------------------

namespace
{
/// The process's resident memory in KiB: the second field of
/// "/proc/self/statm", in pages; 0 when it cannot be read.
S32 testResidentKilobytes(SimObject*, S32, const char**)
{
   FILE* statm = std::fopen("/proc/self/statm", "r");
   if (!statm)
      return 0;
   unsigned long size = 0, resident = 0;
   const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
   std::fclose(statm);
   const long pageBytes = sysconf(_SC_PAGESIZE);
   return read && pageBytes > 0 ? S32(resident * (unsigned long)(pageBytes) / 1024) : 0;
}

void addTestFunctions()
{
   Con::addCommand(nullptr, "testResidentKilobytes", testResidentKilobytes,
                   "() the process's resident memory in KiB (0 when unknown)", 1, 1);
}
} // namespace

// ---- start-up and clean-up ---------------------------------------------------------

void PlatformInit()
{
   Con::setVariable("$platform", "x86UNIX");
   Con::setVariable("$platformUnixType", "Linux");
   StdConsole::create();
   addTestFunctionInstaller(addTestFunctions);
   PlatformState* state = x86UNIXState;
   if (!state)
      return;
   if (state->dedicated)
   {
      probeDedicatedSleep(*state);
      return;
   }
   initSDLVideo(*state);
   initDevicesAndVideo(*state);
}

void Platform::cleanup(bool minimal)
{
   if (!minimal)
   {
      Video::destroy();
      Input::destroy();
   }
   StdConsole::destroy();
   SDL_Quit();
   getProcessLock().release();
}

void Platform::shutdown() { cleanup(false); }

// ---- signals and quitting ------------------------------------------------------------

void Platform::installSignalHandlers()
{
   signal(SIGTTIN, SIG_IGN);
   signal(SIGTTOU, SIG_IGN);
   signal(SIGCHLD, SIG_IGN);
   signal(SIGSEGV, handleSignal);
   signal(SIGTRAP, handleSignal);
}

void Platform::handleSignal(int sig)
{
   if (sig == SIGSEGV || sig == SIGTRAP)
   {
      signal(SIGSEGV, SIG_DFL);
      signal(SIGTRAP, SIG_DFL);
      terminate(-sig, sig);
      return;
   }
   signal(sig, SIG_DFL);
   dPrintf("Unknown signal caught by SignalHandler: %d\n", sig);
   dFflushStdout();
   terminate(1, 0);
}

void Platform::postQuitMessage(S32 code)
{
   // The scripts' status is the program's own; it never dumps core (only an
   // assertion does, through exitProcess), so a window open shuts down in order.
   if (Game)
      Game->setExitStatus(code);
   if (!x86UNIXState || !x86UNIXState->windowOpen)
   {
      x86UNIX::leaveProcess(code);
      return;
   }
   // While a journal plays, the quit that this request became in the recorded
   // run is a record of the journal and ends the playback at the same point;
   // a quit of our own would arrive a pass early and drop the frames between.
   if (Game && Game->isJournalReading())
      return;
   SDL_Event quit;
   quit.type = SDL_QUIT;
   SDL_PushEvent(&quit);
}

void x86UNIX::leaveProcess(S32 code)
{
   // A dedicated server leaves through its main loop, so the game shuts down in order.
   if (x86UNIXState && x86UNIXState->dedicated && Game && Game->isRunning())
   {
      Game->setRunning(false);
      return;
   }
   Platform::terminate(code, 0);
}
