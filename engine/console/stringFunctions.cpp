// Console functions that take texts apart and put them together.
//
// Scripts keep lists in plain text: words are separated by spaces, tabs or
// newlines, fields by tabs or newlines, records by newlines. Every delimiter
// character ends one unit, so two delimiters in a row enclose an empty unit;
// the empty text has no units and a delimiter at the very end does not start
// another one. Each family gets the same operations, driven by the one
// table of delimiter sets below.
//
// Results are the argument itself, a tail of it, or a new text in the
// console's return buffer.
#include <string>

#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/stringStack.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
/// Default last unit of getWords / getFields / getRecords.
constexpr S32 DefaultLastUnit = 1000000;
/// First byte of a tagged text: the tag id follows, then a space and the text.
constexpr char TagMarkerByte = 1;

/// The delimiter characters of one unit family; the first is the one added
/// when a set operation has to make missing units.
struct UnitFamily
{
   const char* delimiters;
   /// Per byte value, whether it is a delimiter: this is asked of every
   /// character a unit walk passes.
   bool delimiterBytes[256] = {};

   constexpr explicit UnitFamily(const char* set) : delimiters(set)
   {
      for (const char* d = set; *d; ++d)
         delimiterBytes[U8(*d)] = true;
   }
   bool isDelimiter(char c) const { return delimiterBytes[U8(c)]; }
   char filler() const { return delimiters[0]; }
};

constexpr UnitFamily WordFamily{" \t\n"};
constexpr UnitFamily FieldFamily{"\t\n"};
constexpr UnitFamily RecordFamily{"\n"};

/// Whether text lies inside the return or argument storage of the string
/// stack, which growing a return buffer may move.
bool inReturnStorage(const char* text)
{
   return (STR.buffer && text >= STR.buffer && text < STR.buffer + STR.bufferSize) ||
          (STR.argBuffer && text >= STR.argBuffer && text < STR.argBuffer + STR.argBufferSize);
}

/// A new result text: length bytes of source.
const char* returnSlice(const char* source, size_t length)
{
   std::string kept;
   if (inReturnStorage(source))
   {
      kept.assign(source, length);
      source = kept.data();
   }
   char* out = Con::getReturnBuffer(U32(length + 1));
   dMemmove(out, source, length);
   out[length] = 0;
   return out;
}

const char* returnText(const std::string& text) { return returnSlice(text.data(), text.size()); }

/// The end of the unit that starts at unit (its delimiter or the text's end).
const char* unitEnd(const char* unit, const UnitFamily& family)
{
   while (*unit && !family.isDelimiter(*unit))
      ++unit;
   return unit;
}

/// Moves over the first n units. Returns the start of unit n, or none when
/// the text has no unit n. passed counts the delimiters moved over and *at
/// is left where the walk stopped (the text's end when units ran out).
const char* skipUnits(const char* text, S32 n, const UnitFamily& family, S32* passed = nullptr,
                      const char** at = nullptr)
{
   const char* position = text;
   S32 count = 0;
   for (; count < n; ++count)
   {
      const char* end = unitEnd(position, family);
      if (*end == 0)
      {
         position = end;
         break;
      }
      position = end + 1;
   }
   if (passed)
      *passed = count;
   if (at)
      *at = position;
   return count == n ? position : nullptr;
}

S32 countUnits(const char* text, const UnitFamily& family)
{
   S32 count = 0;
   const char* p = text;
   for (; *p; ++p)
      if (family.isDelimiter(*p))
         ++count;
   if (p != text && !family.isDelimiter(p[-1]))
      ++count;
   return count;
}

const char* getUnit(const char* text, S32 n, const UnitFamily& family)
{
   if (n < 0)
      return "";
   const char* unit = skipUnits(text, n, family);
   if (!unit)
      return "";
   return returnSlice(unit, size_t(unitEnd(unit, family) - unit));
}

const char* getUnits(S32 argc, const char** argv, const UnitFamily& family)
{
   const S32 first = dAtoi(argv[2]);
   const S32 last = argc > 3 ? dAtoi(argv[3]) : DefaultLastUnit;
   if (first < 0 || last < first)
      return "";
   const char* begin = skipUnits(argv[1], first, family);
   if (!begin)
      return "";
   const char* end = begin;
   for (S64 taken = 0, wanted = S64(last) - first + 1; taken < wanted; ++taken)
   {
      end = unitEnd(end, family);
      // A delimiter that ends the text belongs to no unit taken.
      if (*end == 0 || end[1] == 0 || taken + 1 == wanted)
         break;
      ++end;
   }
   return returnSlice(begin, size_t(end - begin));
}

const char* setUnit(const char* text, S32 n, const char* replacement, const UnitFamily& family)
{
   if (n < 0)
      return text;
   S32 passed = 0;
   const char* at = nullptr;
   skipUnits(text, n, family, &passed, &at);
   std::string result(text, size_t(at - text));
   result.append(size_t(n - passed), family.filler());
   result += replacement;
   result += unitEnd(at, family);
   return returnText(result);
}

const char* removeUnit(const char* text, S32 n, const UnitFamily& family)
{
   const char* unit = n < 0 ? nullptr : skipUnits(text, n, family);
   if (!unit || *unit == 0)
      return text;
   const char* end = unitEnd(unit, family);
   std::string result;
   if (*end)
      result.assign(text, size_t(unit - text)).append(end + 1);
   else
      result.assign(text, size_t(unit == text ? 0 : unit - text - 1));
   return returnText(result);
}

bool isTrimmed(char c) { return c == ' ' || c == '\n' || c == '\t'; }

const char* skipLeading(const char* text)
{
   while (isTrimmed(*text))
      ++text;
   return text;
}

/// The length of text without its trailing spaces, newlines and tabs.
size_t trimmedLength(const char* text)
{
   size_t length = dStrlen(text);
   while (length && isTrimmed(text[length - 1]))
      --length;
   return length;
}

bool isTagged(const char* text) { return text[0] == TagMarkerByte; }
} // namespace

// ---- unit lists ------------------------------------------------------------

#define UNIT_FAMILY_FUNCTIONS(Unit, family)                                                                          \
   ConsoleFunction(get##Unit, const char*, 3, 3, "") { return getUnit(argv[1], dAtoi(argv[2]), family); }             \
   ConsoleFunction(get##Unit##s, const char*, 3, 4, "") { return getUnits(argc, argv, family); }                      \
   ConsoleFunction(set##Unit, const char*, 4, 4, "") { return setUnit(argv[1], dAtoi(argv[2]), argv[3], family); }    \
   ConsoleFunction(remove##Unit, const char*, 3, 3, "") { return removeUnit(argv[1], dAtoi(argv[2]), family); }       \
   ConsoleFunction(get##Unit##Count, S32, 2, 2, "") { return countUnits(argv[1], family); }

UNIT_FAMILY_FUNCTIONS(Word, WordFamily)
UNIT_FAMILY_FUNCTIONS(Field, FieldFamily)
UNIT_FAMILY_FUNCTIONS(Record, RecordFamily)

ConsoleFunction(hasWord, bool, 3, 3, "") { return dStrstr(argv[1], argv[2]) != nullptr; }

// ---- comparing and searching -------------------------------------------------

ConsoleFunction(strcmp, S32, 3, 3, "") { return dStrcmp(argv[1], argv[2]); }

ConsoleFunction(stricmp, S32, 3, 3, "") { return dStrcasecmp(argv[1], argv[2]); }

ConsoleFunction(strlen, S32, 2, 2, "") { return S32(dStrlen(argv[1])); }

ConsoleFunction(strstr, S32, 3, 3, "")
{
   const char* found = dStrstr(argv[1], argv[2]);
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strpos, S32, 3, 4, "")
{
   const S32 start = argc > 3 ? dAtoi(argv[3]) : 0;
   if (start < 0 || size_t(start) > dStrlen(argv[1]))
      return -1;
   const char* found = dStrstr(argv[1] + start, argv[2]);
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strchr, const char*, 3, 3, "")
{
   const char* found = argv[2][0] ? dStrchr(argv[1], argv[2][0]) : nullptr;
   return found ? found : "";
}

// ---- trimming and stripping ------------------------------------------------------

ConsoleFunction(ltrim, const char*, 2, 2, "") { return skipLeading(argv[1]); }

ConsoleFunction(rtrim, const char*, 2, 2, "") { return returnSlice(argv[1], trimmedLength(argv[1])); }

ConsoleFunction(trim, const char*, 2, 2, "")
{
   const char* text = skipLeading(argv[1]);
   return returnSlice(text, trimmedLength(text));
}

ConsoleFunction(stripTrailingSpaces, const char*, 2, 2, "")
{
   size_t length = dStrlen(argv[1]);
   while (length && (argv[1][length - 1] == ' ' || argv[1][length - 1] == '_'))
      --length;
   return returnSlice(argv[1], length);
}

ConsoleFunction(stripChars, const char*, 3, 3, "")
{
   std::string result;
   for (const char* p = argv[1]; *p; ++p)
      if (!dStrchr(argv[2], *p))
         result += *p;
   return returnText(result);
}

ConsoleFunction(stripColorCodes, const char*, 2, 2, "")
{
   char* result = const_cast<char*>(returnSlice(argv[1], dStrlen(argv[1])));
   Con::stripColorCodes(result);
   return result;
}

ConsoleFunction(strlwr, const char*, 2, 2, "")
{
   return dStrToLower(const_cast<char*>(returnSlice(argv[1], dStrlen(argv[1]))));
}

ConsoleFunction(strupr, const char*, 2, 2, "")
{
   return dStrToUpper(const_cast<char*>(returnSlice(argv[1], dStrlen(argv[1]))));
}

ConsoleFunction(strreplace, const char*, 4, 4, "")
{
   const char* from = argv[2];
   const size_t fromLength = dStrlen(from);
   if (fromLength == 0)
      return argv[1];
   std::string result;
   const char* rest = argv[1];
   for (const char* found; (found = dStrstr(rest, from)) != nullptr; rest = found + fromLength)
      result.append(rest, size_t(found - rest)).append(argv[3]);
   result += rest;
   return returnText(result);
}

ConsoleFunction(getSubStr, const char*, 4, 4, "")
{
   const S32 start = dAtoi(argv[2]);
   const S32 length = dAtoi(argv[3]);
   if (start < 0 || length < 0)
   {
      Con::errorf(ConsoleTypeScript,
                  "getSubStr(...): error, starting position and desired length must be >= 0: (%d, %d)", start,
                  length);
      return "";
   }
   const size_t textLength = dStrlen(argv[1]);
   if (size_t(start) >= textLength)
      return "";
   const size_t available = textLength - size_t(start);
   return returnSlice(argv[1] + start, size_t(length) < available ? size_t(length) : available);
}

// ---- words split at the first space ------------------------------------------------

ConsoleFunction(firstWord, const char*, 2, 2, "")
{
   const char* space = dStrchr(argv[1], ' ');
   return space ? returnSlice(argv[1], size_t(space - argv[1])) : argv[1];
}

ConsoleFunction(restWords, const char*, 2, 2, "")
{
   const char* space = dStrchr(argv[1], ' ');
   return space ? space + 1 : "";
}

/// Sets the token variable: a local of the running script function, else a global.
static void setTokenVariable(const char* name, const char* token)
{
   if (gEvalState.getStackDepth() > 0 && gEvalState.getCurrentFrame().frameName)
      Con::setLocalVariable(name, token);
   else
      Con::setVariable(name, token);
}

ConsoleFunction(NextToken, const char*, 4, 4, "")
{
   const char* delimiters = argv[3];
   const char* token = argv[1] + dStrspn(argv[1], delimiters);
   const size_t tokenLength = dStrcspn(token, delimiters);
   const std::string tokenText(token, tokenLength);
   const char* rest = token + tokenLength;
   rest += dStrspn(rest, delimiters);
   // Copied before the variable is set: the text may be that variable's own.
   const char* result = returnSlice(rest, dStrlen(rest));
   setTokenVariable(argv[2], tokenText.c_str());
   return result;
}

// ---- tagged texts and escapes ------------------------------------------------------

ConsoleFunction(detag, const char*, 2, 2, "")
{
   if (!isTagged(argv[1]))
      return argv[1];
   const char* space = dStrchr(argv[1], ' ');
   return space ? space + 1 : "";
}

ConsoleFunction(getTag, const char*, 2, 2, "")
{
   if (!isTagged(argv[1]))
      return argv[1];
   const char* id = argv[1] + 1;
   const char* space = dStrchr(id, ' ');
   return space ? returnSlice(id, size_t(space - id)) : id;
}

ConsoleFunction(expandEscape, const char*, 2, 2, "")
{
   const std::string source(argv[1]);
   const U32 size = U32(source.size() * 4 + 1);
   char* result = Con::getReturnBuffer(size);
   expandEscapeString(result, source.c_str(), size);
   return result;
}

ConsoleFunction(collapseEscape, const char*, 2, 2, "")
{
   char* result = const_cast<char*>(returnSlice(argv[1], dStrlen(argv[1])));
   collapseEscapeString(result);
   return result;
}
