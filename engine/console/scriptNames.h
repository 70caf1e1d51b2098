// The identifier rules of the script language, in one place: the scanner
// matches names and variables with them, and every writer of script text
// that must be read back (variable exports, key bindings, saved objects)
// checks its names with them.
//
// Rules:
// - A letter is A-Z, a-z or "_"; a name character a letter or a digit 0-9.
//   Bytes 0x80-0xFF are neither.
// - A name: a letter, then name characters ("::" is not part of a name).
// - A variable: "$" or "%", a letter, then name characters and runs of one
//   or more ":" each followed by a name character; trailing colons are not
//   part of it.
// - The matchers take at(i), the byte at index i (0 past the end), so the
//   scanner can match in text it takes a line at a time.
#pragma once

#include "platform/types.h"

namespace ScriptNames
{
inline bool isLetter(U8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool isDigit(U8 c) { return c >= '0' && c <= '9'; }
inline bool isNameChar(U8 c) { return isLetter(c) || isDigit(c); }

/// Length of the run of name characters at p.
template <typename At> U32 matchNameChars(At at, U32 p)
{
   U32 n = 0;
   while (isNameChar(at(p + n)))
      n++;
   return n;
}

/// Length of the name at p; 0 when none starts there.
template <typename At> U32 matchName(At at, U32 p) { return isLetter(at(p)) ? 1 + matchNameChars(at, p + 1) : 0; }

/// Length of a variable's tail at p: name characters and colon runs followed by one.
template <typename At> U32 matchVariableTail(At at, U32 p)
{
   U32 n = 0;
   for (;;)
   {
      n += matchNameChars(at, p + n);
      U32 colons = 0;
      while (at(p + n + colons) == ':')
         colons++;
      if (!colons || !isNameChar(at(p + n + colons)))
         return n;
      n += colons;
   }
}

/// Length of the variable at p ("$" or "%" included); 0 when none starts there.
template <typename At> U32 matchVariable(At at, U32 p)
{
   const U8 c = at(p);
   if ((c != '$' && c != '%') || !isLetter(at(p + 1)))
      return 0;
   return 2 + matchVariableTail(at, p + 2);
}

/// Whether the whole of text is one match of matcher.
template <typename Matcher> bool isWhole(const char* text, Matcher matcher)
{
   if (!text)
      return false;
   auto at = [text](U32 i) { return U8(text[i]); };
   const U32 length = matcher(at, 0);
   return length > 0 && text[length] == 0;
}

/// Whether the scanner reads text back as one name.
inline bool isName(const char* text)
{
   return isWhole(text, [](auto at, U32 p) { return matchName(at, p); });
}

/// Whether the scanner reads text back as one variable.
inline bool isVariable(const char* text)
{
   return isWhole(text, [](auto at, U32 p) { return matchVariable(at, p); });
}
} // namespace ScriptNames
