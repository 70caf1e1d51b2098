// The spine of the Windows program: the switches, PlatformInit, the
// platform pass of the main loop, the window start-up, shutdown, alerts,
// the single-instance lock and the ways out.
#include <windows.h>

#include "console/console.h"
#include "game/testDriver.h"
#include "platform/gameInterface.h"
#include "platform/platformAlerts.h"
#include "platform/platformAssert.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winConsole.h"
#include "platformWindows/winInput.h"
#include "platformWindows/winOGLVideo.h"
#include "platformWindows/winRedBook.h"
#include "platformWindows/winState.h"

bool (*gInitShaderSystem)() = nullptr;

namespace
{
constexpr U32 AlertTitleLength = 1024;
constexpr U32 AlertMessageLength = 2048;
constexpr UINT AlertFlags = MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND;

/// Lets the messages that window creation sends through.
void peekMessages()
{
   MSG message;
   PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

/// The box's answer; with no one there to click (platformAlerts.h) the text
/// goes to the console (its log) and the answer is none of the buttons.
int runAlert(const char* title, const char* message, UINT buttons)
{
   if (Platform::areAlertsUnattended())
   {
      Con::printf("Alert: %s %s", title ? title : "", message ? message : "");
      return 0;
   }
   ShowCursor(TRUE);
   static wchar_t wideTitle[AlertTitleLength];
   static wchar_t wideMessage[AlertMessageLength];
   WinText::toWide(title, wideTitle, AlertTitleLength);
   WinText::toWide(message, wideMessage, AlertMessageLength);
   return MessageBoxW(nullptr, wideMessage, wideTitle, AlertFlags | buttons);
}

void postQuitEvent()
{
   QuitEvent quit;
   quit.type = QuitEventType;
   quit.size = sizeof(QuitEvent);
   if (Game)
      Game->postEvent(quit);
}

/// Keeps the recursion below from being folded away.
volatile bool gKeepRecursing = true;

/// Uses up the stack one page at a time.
__attribute__((noinline)) U32 overflowStack(U32 depth)
{
   volatile char page[4096];
   page[0] = char(depth);
   if (!gKeepRecursing)
      return page[0];
   return overflowStack(depth + 1) + U32(page[0]);
}

/// "-testCrash": a stack overflow once the crash-dump writer is in place,
/// the fault that leaves the faulting thread too little stack to write a
/// dump itself, so that a test can check the dump it leaves.
[[noreturn]] void crashForTest()
{
   Con::printf("  > Crashing on request (-testCrash).");
   overflowStack(0);
   ExitProcess(3);
}
} // namespace

S32 Platform::parseWindowsSwitches(S32 argc, const char** argv)
{
   gWinState.windowWidth = 0;
   gWinState.windowHeight = 0;
   // The arguments are not echoed: they may hold a password.
   const WinCommandLine::Switches switches = WinCommandLine::readSwitches(argc, argv);
   gWinState.noUserFolder = switches.noUserFolder;
   gWinState.sourceScriptsOnly = switches.sourceScriptsOnly;
   gStartupFromScriptSource = switches.sourceScriptsOnly;
   if (switches.wantsCrashDumps())
      installCrashDumpHandler();
   for (S32 i = 1; i < argc; i++)
      if (dStrcasecmp(argv[i], "-testCrash") == 0)
         crashForTest();
   return Game ? Game->main(argc, argv) : 1;
}

void PlatformInit()
{
   Con::setVariable("$platform", "windows");
   // A window program has no terminal: its console goes to "console.log"
   // in the user folder (with the lines printed so far).
   Con::setLogMode(2);
   StdConsole::create();
   addTestFunctionInstaller(StdConsole::addTestFunctions);
   if (!StdConsole::isEnabled())
      Input::init();
   Platform::resetKeyboardState();
   Platform::registerWindowClasses();
   S32 width, height, bits;
   Platform::getDesktopState(width, height, bits);
   Win32RedBook::installDevices();
   gWinState.doubleByteInput = GetSystemMetrics(SM_DBCSENABLED) != 0;
   gWinState.queueMessages = true;
}

void PlatformProcess()
{
   if (!WinInput::isDirectInputMouseActive())
      Platform::processRelativeMouse();
   StdConsole::process();
   if (!Platform::pumpMessages())
      postQuitEvent();
   Input::process();
}

void Platform::initWindow(const Point2I& initialSize, const char* title)
{
   Con::printf("Video Init:");
   Video::init();
   peekMessages();
   if (Video::installDevice(OpenGLDevice::create()))
      Con::printf("   Accelerated OpenGL display device detected.");
   else
      Con::printf("   Accelerated OpenGL display device not detected.");
   WinText::toWide(title, gWinState.title, WindowTitleLength);
   peekMessages();
   setWindowSize(U32(initialSize.x), U32(initialSize.y));
   peekMessages();
   initDisplayDevice();
   peekMessages();
   if (gInitShaderSystem && !gInitShaderSystem())
   {
      if (DisplayDevice* device = Video::getDevice())
         device->shutdown();
      showAlert("Error", "Shader system failed to initialize!\nMake sure your display device drivers are current.\n"
                         "Review the console.log file stored in the local settings directory.");
      exitProcess(1);
   }
}

bool Platform::initDisplayDevice()
{
   Video::resetCurrentMode();
   const Resolution mode = WinCommandLine::parseResolution(Con::getVariable("$pref::Video::resolution"));
   const bool fullScreen = Con::getBoolVariable("$pref::Video::fullScreen", false);
   if (Video::setDevice("OpenGL", mode.w, mode.h, mode.bpp, fullScreen))
      return true;
   showAlert("Error", "Could not find a compatible display device!\nMake sure your display device supports OpenGL 1.2 "
                      "and the following extensions:\n    ARB_multitexture\n    ARB_texture_env_combine\n"
                      "    ARB_texture_env_dot3\n    ARB_texture_compression\n    EXT_texture_compression_s3tc\n"
                      "    EXT_blend_minmax\n    EXT_blend_subtract\n    EXT_blend_color\n"
                      "    (EXT/SGIS)_texture_edge_clamp\nReview the console.log file stored in the local settings "
                      "directory.");
   exitProcess(1);
   return false;
}

void Platform::shutdown()
{
   gWinState.queueMessages = false;
   if (gWinState.singleInstanceLock)
   {
      CloseHandle(gWinState.singleInstanceLock);
      gWinState.singleInstanceLock = nullptr;
   }
   setMouseLocked(false);
   Video::destroy();
   Input::destroy();
   StdConsole::destroy();
}

void Platform::showAlert(const char* title, const char* message) { runAlert(title, message, MB_OK); }

bool Platform::showAlertRetry(const char* title, const char* message)
{
   return runAlert(title, message, MB_RETRYCANCEL) == IDRETRY;
}

bool Platform::showAlertOKCancel(const char* title, const char* message)
{
   return runAlert(title, message, MB_OKCANCEL) == IDOK;
}

bool Platform::lockSingleInstance(const char* name)
{
   wchar_t wideName[1024];
   WinText::toWide(name, wideName, 1024);
   HANDLE mutex = CreateMutexW(nullptr, TRUE, wideName);
   if (!mutex)
      return false;
   if (GetLastError() == ERROR_ALREADY_EXISTS)
   {
      CloseHandle(mutex);
      return false;
   }
   gWinState.singleInstanceLock = mutex;
   return true;
}

void Platform::postQuitMessage(S32 code)
{
   if (Game)
      Game->setExitStatus(code);
   // While a journal plays, the recorded run's quit is a record of the journal.
   if (Game && Game->isJournalReading())
      return;
   PostQuitMessage(code);
}

void Platform::exitProcess(S32 code)
{
   dFflushStdout();
   ExitProcess(UINT(code));
}

void Platform::terminate(S32 status, S32)
{
   Video::destroy();
   Input::destroy();
   exitProcess(status);
}

void Platform::debugBreak()
{
   Con::errorf("Platform::debugBreak: triggering a breakpoint for a crash dump");
   DebugBreak();
}

bool Platform::isDebuggerPresent() { return IsDebuggerPresent() != FALSE; }
