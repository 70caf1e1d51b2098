// The small Windows services: the web browser, the heap's free pages and
// isKoreanBuild.
#include <windows.h>
#include <malloc.h>
#include <shellapi.h>

#include "console/console.h"
#include "platform/platformWindow.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winState.h"

void Platform::releaseFreedMemory() { _heapmin(); }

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
