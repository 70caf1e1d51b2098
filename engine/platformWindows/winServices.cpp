// The small Windows services: the web browser, isKoreanBuild, and the seams
// that stand in until their own parts come (processor and math start-up,
// the console window, CD audio and sound output).
#include <windows.h>
#include <shellapi.h>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "math/mMathFn.h"
#include "platform/platformAudio.h"
#include "platform/platformRedBook.h"
#include "platform/platformWindow.h"
#include "platform/processor.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winState.h"

bool Platform::openWebBrowser(const char* url)
{
   // Only a web address, opened by the shell as one: no text of the
   // address ever becomes part of a command line.
   if (!WinCommandLine::isWebAddress(url))
   {
      Con::warnf("Platform::openWebBrowser: refusing to open '%s' (only http and https addresses)", url ? url : "");
      return false;
   }
   wchar_t wide[1024];
   WinText::toWide(url, wide, 1024);
   const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide, nullptr, nullptr, SW_SHOWNORMAL));
   return result > 32;
}

ConsoleFunction(isKoreanBuild, bool, 1, 1, "")
{
   HKEY key;
   if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Marrowfield\\Halcyne", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
   DWORD value = 0, size = sizeof(value), type = 0;
   const bool found = RegQueryValueExW(key, L"Korean", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                         ERROR_SUCCESS &&
                      size == sizeof(value);
   RegCloseKey(key);
   return found && value != 0;
}

// ---- processor and math: the portable routines -------------------------------------

ProcessorInfo gProcessorInfo;

void Processor::init()
{
   gProcessorInfo = ProcessorInfo();
   Con::printf("Processor Init:");
   Con::printf("   %s, %d Mhz", gProcessorInfo.name, S32(gProcessorInfo.mhz));
   Con::printf(" ");
   GBitmap::mipFilterTable.rgb = GBitmap::portableMipFilters.rgb;
   GBitmap::mipFilterTable.rgb5551 = GBitmap::portableMipFilters.rgb5551;
}

void MathInit(U32)
{
   Con::printf("Math Init:");
   Con::printf("   Installing Standard C extensions");
   MathRoutines::installPlain();
   Con::printf(" ");
}

// ---- no console window yet --------------------------------------------------------

ConsoleFunction(enableWinConsole, void, 2, 2, "(enable)") {}

// ---- no CD drives yet ---------------------------------------------------------------

void RedBook::init() {}
void RedBook::checkPlayback() {}

// ---- silent sound --------------------------------------------------------------------

bool PlatformAudio::open(const char*, Format&, FillCallback, void*, char* error, U32 errorSize)
{
   if (error && errorSize > 0)
      dStrcpyBounded(error, errorSize, "no sound output on this platform yet");
   return false;
}
void PlatformAudio::close() {}
bool PlatformAudio::isOpen() { return false; }
void PlatformAudio::lock() {}
void PlatformAudio::unlock() {}
