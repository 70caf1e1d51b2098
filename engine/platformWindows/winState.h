// The Windows platform layer.
//
// Concepts:
// - WinPlatformState (gWinState) is the one record the whole layer shares:
//   the game window, its device context, the program instance, the GL
//   context, the saved input-method context, the window size and title, the
//   start-up flags and the crash-dump path. It is zero-filled before
//   anything runs; the window exists from Platform::initWindow on.
// - The program's life: WinMain splits the command line and hands it to
//   Platform::parseWindowsSwitches, which reads the Windows switches,
//   installs the crash-dump writer and runs the game's main (the same
//   start-up, main loop and shutdown as on Linux). The game calls back
//   PlatformInit once, then PlatformProcess and TimeManagerProcess on every
//   main-loop pass, Platform::initWindow when the scripts make the canvas,
//   and Platform::shutdown at the end.
// - Text is UTF-8 inside the engine and UTF-16 only at the system boundary,
//   in fixed buffers; paths use "/" inside and "\\" in system calls.
//   Progress lines in the console log begin "  >", failure lines "  !".
// - The Win32-free rules of the layer are in winCommandLine.h,
//   winPathRules.h, winDisplayModes.h, winKeyTables.h, winClock.h,
//   winDInputRules.h and winProcessorRules.h.
// - The services: DirectInput devices (winDInput.h, managed by winInput.h),
//   the console window (winConsole.h), Winsock sockets (winNet.cpp, the
//   interface net/net.h), CD audio (winRedBook.h), processor start-up
//   (winProcessor.cpp), sound on wave-out (winAudio.cpp), HTTPCommand
//   (winHttp.h). The loading screen lives in engine/util.
//
// Rules: main thread only, except the crash-dump writer and postEvent.
#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "platform/types.h"

constexpr U32 WindowTitleLength = 512;
constexpr U32 CrashDumpPathLength = 1024;

struct WinPlatformState
{
   HWND window;
   HDC deviceContext;
   HINSTANCE instance;
   HGLRC glContext;
   HIMC savedImeContext;
   S32 windowWidth;
   S32 windowHeight;
   S32 desktopWidth;
   S32 desktopHeight;
   S32 desktopBitsPerPixel;
   bool desktopRead;
   wchar_t title[WindowTitleLength];
   bool noUserFolder;
   bool sourceScriptsOnly;
   bool queueMessages;
   bool doubleByteInput;
   HANDLE singleInstanceLock;
   wchar_t crashDumpPath[CrashDumpPathLength];
   /// The multisample pixel format found for the current window creation.
   bool multisampleFound;
   S32 multisampleFormat;
   S32 multisampleSamples;
};

extern WinPlatformState gWinState;

namespace WinText
{
/// UTF-8 to UTF-16 into out (count units with the terminator; cut at a
/// whole character); the number of units written.
U32 toWide(const char* text, wchar_t* out, U32 count);
/// UTF-16 to UTF-8 into out (size bytes with the terminator).
U32 toUtf8(const wchar_t* text, char* out, U32 size);
} // namespace WinText

namespace Platform
{
/// Runs the game's main with the switches read (see above).
S32 parseWindowsSwitches(S32 argc, const char** argv);
void installCrashDumpHandler();
LONG WINAPI writeCrashDump(EXCEPTION_POINTERS* exception);

void registerWindowClasses();
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// False once the system's quit message came.
bool pumpMessages();
void processQueuedMessages();
void processKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
void processMouseButton(U16 code, U8 action);
void processMouseWheel(S32 delta);
void processRelativeMouse();
void processImeChar(U16 character);
void resetKeyboardState();
void clipCursorToWindow();
void minimizeWindow();
void getDesktopState(S32& width, S32& height, S32& bitsPerPixel);
void setModifierState(U32 modifiers);
const wchar_t* getWindowClassName();

bool createWindowAndContext(U32 width, U32 height, bool fullScreen, bool modeAlreadyChanged);
void destroyWindowAndContext(bool restoreDesktopMode);
bool changeDisplayMode(U32 width, U32 height, U32 bitsPerPixel);
bool findMultisampleFormat();

/// The file dialogs behind getLoadFilename and getSaveFilename.
bool showOpenFileDialog(const char* pattern, char* fileName, U32 length);
bool showSaveFileDialog(const char* pattern, char* fileName, U32 length);

/// The performance counter in microseconds.
F64 getHighResolutionMicroseconds();
/// A Win32 file time (100 ns units) as local time; nothing for no record.
void fileTimeToLocalTime(U64 fileTime, LocalTime* out);
} // namespace Platform

/// The time manager's clock (performance counter, else tick count).
struct CounterClock& getTimeManagerClock();

namespace WinGL
{
/// The renderer's vendor text names Intel (the movie host draws its triangles one by one there).
extern bool gIntelRenderer;
/// Set once the extension test passed.
extern bool gExtensionsInitialised;

/// The extension test on a driver's version and extensions: the first
/// missing requirement's error line and false, else the capability record
/// filled (limits from the driver through the GL calls) and printed.
bool testDriver(const char* vendor, const char* renderer, const char* version, bool (*hasExtension)(const char*),
                bool swapControl);
} // namespace WinGL
