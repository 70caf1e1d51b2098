// The open and save dialogs behind getLoadFilename and getSaveFilename.
// The dialog may change the working directory; it is put back afterwards.
#include <windows.h>
#include <commdlg.h>

#include "platform/platform.h"
#include "platformWindows/winState.h"

namespace
{
constexpr U32 FilterSize = 256;

// fileName works both ways: the dialog shows its text as the initial name and writes the choice
// back, so it must hold a terminated string on entry.
bool runDialog(const char* pattern, char* fileName, U32 length, bool save)
{
   if (!fileName || length == 0)
      return false;
   if (!pattern)
      pattern = "*.*";
   // One entry whose description and pattern are both the pattern.
   char filter[FilterSize];
   dSprintf(filter, sizeof(filter) - 1, "%s;%s;", pattern, pattern);
   filter[sizeof(filter) - 1] = 0;
   // The length is taken before the loop, since the first replaced ';' would end the string early.
   // For "*.cs" the text "*.cs;*.cs;" becomes two terminated strings, and the terminator after
   // them closes the list with the double null that Win32 expects.
   const U32 filterLength = dStrlen(filter);
   for (U32 i = 0; i < filterLength; i++)
      if (filter[i] == ';')
         filter[i] = 0;

   OPENFILENAMEA dialog;
   dMemset(&dialog, 0, sizeof(dialog));
   dialog.lStructSize = sizeof(dialog);
   dialog.hwndOwner = gWinState.window;
   dialog.hInstance = gWinState.instance;
   dialog.lpstrFilter = filter;
   dialog.lpstrFile = fileName;
   dialog.nMaxFile = length;
   dialog.Flags = save ? (OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN | OFN_ENABLESIZING)
                       : (OFN_PATHMUSTEXIST | OFN_ENABLESIZING);
   // ShowCursor changes a counter and the pointer is visible only from 0 up, so a cursor hidden
   // several times needs several calls.
   while (ShowCursor(TRUE) < 0)
   {
   }
   char workingDirectory[2048] = "";
   GetCurrentDirectoryA(sizeof(workingDirectory) - 1, workingDirectory);
   const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
   SetCurrentDirectoryA(workingDirectory);
   // FALSE covers a cancelled dialog as well as a failed one.
   return chosen != FALSE;
}
} // namespace

bool Platform::showOpenFileDialog(const char* pattern, char* fileName, U32 length)
{
   return runDialog(pattern, fileName, length, false);
}

bool Platform::showSaveFileDialog(const char* pattern, char* fileName, U32 length)
{
   return runDialog(pattern, fileName, length, true);
}
