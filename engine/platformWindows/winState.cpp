#include "platformWindows/winState.h"

#include "core/unicode.h"

// Zero-filled before any constructor runs (static storage).
WinPlatformState gWinState;

static_assert(sizeof(wchar_t) == sizeof(UTF16));

U32 WinText::toWide(const char* text, wchar_t* out, U32 count)
{
   if (count == 0)
      return 0;
   // The converter writes its terminator after capacity units.
   return convertUTF8toUTF16(text ? text : "", reinterpret_cast<UTF16*>(out), count - 1);
}

U32 WinText::toUtf8(const wchar_t* text, char* out, U32 size)
{
   if (size == 0)
      return 0;
   static const wchar_t empty[1] = {0};
   return convertUTF16toUTF8(reinterpret_cast<const UTF16*>(text ? text : empty), out, size);
}
