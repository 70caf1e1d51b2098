// Text names of the font character sets (used in font cache file names).
#include "platform/platformAssert.h"
#include "platform/platformWindow.h"

// The position is the character set number, from 0 "ansi" to 18 "baltic", so inserting or
// reordering names would change the names of existing sets.
static const char* const CharSetNames[] = {
   "ansi",   "symbol", "shiftjis", "hangeul",    "hangul",     "gb2312",  "chinesebig5", "oem",
   "johab",  "hebrew", "arabic",   "greek",      "turkish",    "vietnamese", "thai",      "easteurope",
   "russian", "mac",   "baltic",
};

const char* getCharSetName(S32 charSet)
{
   if (charSet < 0 || charSet >= S32(sizeof(CharSetNames) / sizeof(CharSetNames[0])))
   {
      PlatformAssert::processAssert(PlatformAssert::Fatal, __FILE__, __LINE__,
                                    "getCharSetName - unknown charset! Update table in platformString!");
      // Reached when the reporter returns; callers get a valid string, not null.
      return "";
   }
   return CharSetNames[charSet];
}
