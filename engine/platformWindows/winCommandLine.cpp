/*
 * Turns start-up and preference text into plain values without changing the caller's text. The
 * command line is cut into separately allocated words, which the caller owns until freeArguments,
 * and readSwitches scans such a list for flags. parseResolution cuts up a local copy and puts a
 * default in place of each unusable number, while isWebAddress only accepts or refuses.
 */
#include "platformWindows/winCommandLine.h"

#include "platform/platform.h"

namespace
{
/// The most a resolution preference may hold (longer text is cut, like a buffer copy).
constexpr U32 ResolutionTextSize = 256;

char* copyWord(const char* start, U32 length)
{
   char* copy = static_cast<char*>(dMalloc(length + 1));
   dMemcpy(copy, start, length);
   copy[length] = 0;
   return copy;
}

/// A positive number from a token, else the fallback.
U32 tokenValue(const char* token, U32 fallback)
{
   if (!token)
      return fallback;
   // Zero, negative and non-numeric text all take the fallback.
   const S32 value = dAtoi(token);
   return value > 0 ? U32(value) : fallback;
}

/// The next token of text at *cursor split by the delimiters (strtok without its hidden state).
const char* nextToken(char*& cursor, const char* delimiters)
{
   // Writes a terminator over the delimiter after the token and leaves the cursor behind it, so
   // the text must be writable.
   cursor += dStrspn(cursor, delimiters);
   if (!*cursor)
      return nullptr;
   char* token = cursor;
   cursor += dStrcspn(cursor, delimiters);
   if (*cursor)
      *cursor++ = 0;
   return token;
}
} // namespace

namespace WinCommandLine
{
void split(const char* text, DynamicArray<char*>& arguments)
{
   if (!text)
      return;
   const char* p = text;
   while (*p)
   {
      while (*p && dIsspace(*p))
         p++;
      const char* start = p;
      while (*p && !dIsspace(*p))
         p++;
      if (p > start)
         arguments.push_back(copyWord(start, U32(p - start)));
   }
}

void freeArguments(DynamicArray<char*>& arguments)
{
   for (char* argument : arguments)
      dFree(argument);
   arguments.clear();
}

Switches readSwitches(S32 argc, const char* const* argv)
{
   Switches switches;
   for (S32 i = 1; i < argc; i++)
   {
      if (!argv[i])
         continue;
      if (dStrcasecmp(argv[i], "-nouserdir") == 0)
         switches.noUserFolder = true;
      // The match is case-sensitive and may lie anywhere in the argument.
      if (dStrstr(argv[i], ".tmp"))
      {
         switches.noUserFolder = true;
         switches.sourceScriptsOnly = true;
      }
   }
   return switches;
}

Resolution parseResolution(const char* text)
{
   char copy[ResolutionTextSize];
   dStrcpyBounded(copy, sizeof(copy), text ? text : "");
   char* cursor = copy;
   Resolution mode;
   // The order of the calls matters, as each moves the cursor: "1024x768 32" gives 1024, then 768,
   // and leaves "32" as the depth. "1024x768" leaves nothing, so the depth is 16.
   mode.w = tokenValue(nextToken(cursor, " x"), 800);
   mode.h = tokenValue(nextToken(cursor, " x"), 600);
   mode.bpp = tokenValue(*cursor ? cursor : nullptr, 16);
   return mode;
}

bool isWebAddress(const char* url)
{
   if (!url)
      return false;
   static const char* const schemes[] = {"http://", "https://"};
   const char* host = nullptr;
   for (const char* scheme : schemes)
      if (dStrncasecmp(url, scheme, dStrlen(scheme)) == 0)
         host = url + dStrlen(scheme);
   if (!host || !*host || *host == '/')
      return false;
   for (const char* c = url; *c; c++)
   {
      // Unsigned, so that bytes above 0x7F do not turn negative and fail the comparison with a
      // space.
      const U8 byte = U8(*c);
      if (byte <= ' ' || byte == 0x7F || byte == '"' || byte == '\'' || byte == '`')
         return false;
   }
   return true;
}
} // namespace WinCommandLine
