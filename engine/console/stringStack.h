// The script string stack: the interpreter's scratch area for texts, shared
// with native console functions for their arguments and return texts.
//
// Concepts:
// - The current string is the NUL-terminated text at buffer + start. Pending
//   strings lie before it; their start offsets are kept in startOffsets.
// - advance() keeps the current string and writes the next one right behind
//   it, so a later rewind() joins them (concatenation without copying).
// - An argument frame (pushFrame) starts 512 bytes behind the caller's current
//   string; each argument is pushed as a separate pending string, and
//   getArgumentVector closes the frame into an argc/argv pair.
// - Native functions build results with Con::getReturnBuffer (texts of up to
//   512 bytes land where the interpreter expects the result) and temporary
//   argument texts with Con::getArgBuffer / getIntArg / getFloatArg.
// - The recent numbers: the texts of the last two different numbers formatted
//   here whose texts read back exactly, kept with what the parsers give for
//   them. Numbers make round trips through texts (arguments, results,
//   variables, fields), so the parse of a text equal to one is taken from it;
//   the comparison is by content, so a text written by any other means is
//   simply parsed.
// - Known numbers: a pending string the interpreter pushed as an argument
//   may carry what the parsers give for its text (KnownNumber), so that the
//   script function it is bound to need not parse it. Every push of an entry
//   clears its number; only pushKnownArgument, pushNamed (an identifier's
//   text, its word beside) and pushUnwrittenDecimal set one. An integer pushed by pushUnwrittenDecimal has room for its text but
//   no text until something reads it: getArgumentVector, rewind and compare
//   write it first, so natives, trace output and every reader see the text as
//   ever; only a script call that binds the numbers skips the writing
//   (getScriptArgumentVector). A string kept by advanceKnown carries its
//   number the same way, for the field store that takes it back
//   (rewindTerminateKnown).
//
// Rules: the buffer grows by reallocation, so a pointer into it is valid only
// until the next write. The offset arrays hold 1024 entries; pushing past
// them reports an error and is ignored rather than writing outside them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/inlining.h"
#include "platform/numberText.h"
#include "platform/platform.h"
#include "platform/types.h"

/// A short text remembered for comparisons: its bytes zero-padded to 16 and
/// the mask of the text's bytes with its terminator (none when unset), so
/// that a text whose 16 bytes may be read compares as two words.
struct ShortText
{
   static constexpr U32 MaxSize = 16; ///< with the terminator

   alignas(8) char text[MaxSize] = {};
   U64 masks[2] = {};

   bool isSet() const { return masks[0] != 0; }
   void clear() { masks[0] = masks[1] = 0; }
   /// Remembers the first size bytes of bytes (a text and its terminator,
   /// size at most MaxSize); at least 16 bytes must be readable there.
   void setFromWords(const char* bytes, U32 size)
   {
      masks[0] = size >= 8 ? ~U64(0) : (U64(1) << (8 * size)) - 1;
      masks[1] = size <= 8 ? 0 : size >= 16 ? ~U64(0) : (U64(1) << (8 * (size - 8))) - 1;
      U64 words[2];
      std::memcpy(words, bytes, sizeof(words));
      words[0] &= masks[0];
      words[1] &= masks[1];
      std::memcpy(text, words, sizeof(words));
   }
   /// Whether the 16 bytes at bytes start with this text (terminator included).
   bool matchesWords(const char* bytes) const
   {
      U64 words[2], own[2];
      std::memcpy(words, bytes, sizeof(words));
      std::memcpy(own, text, sizeof(own));
      return (words[0] & masks[0]) == own[0] && (words[1] & masks[1]) == own[1] && isSet();
   }
   /// The same for any text, read byte by byte up to its first difference.
   bool matchesBytes(const char* other) const
   {
      if (!isSet())
         return false;
      U32 i = 0;
      while (text[i] == other[i] && text[i] != 0)
         i++;
      return text[i] == other[i];
   }
};

/// The length of a text whose first 16 bytes may be read, when it is
/// shorter than 16; 16 otherwise.
inline U32 shortTextLength(const char* text)
{
   constexpr U64 Ones = 0x0101010101010101ull;
   constexpr U64 Highs = 0x8080808080808080ull;
   U64 words[2];
   std::memcpy(words, text, sizeof(words));
   // The lowest marked byte is the first zero byte (borrows only mark bytes above it).
   const U64 low = (words[0] - Ones) & ~words[0] & Highs;
   if (low)
      return U32(__builtin_ctzll(low)) / 8;
   const U64 high = (words[1] - Ones) & ~words[1] & Highs;
   return high ? 8 + U32(__builtin_ctzll(high)) / 8 : 16;
}

/// Copies size bytes (1 to 16) from text to to, touching no byte outside
/// either range; every byte is read before any is written.
inline void copyShortBytes(char* to, const char* text, U32 size)
{
   if (size >= 8)
   {
      U64 head, tail;
      std::memcpy(&head, text, 8);
      std::memcpy(&tail, text + size - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + size - 8, &tail, 8);
   }
   else if (size >= 4)
   {
      U32 head, tail;
      std::memcpy(&head, text, 4);
      std::memcpy(&tail, text + size - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + size - 4, &tail, 4);
   }
   else
   {
      const char first = text[0], middle = text[size / 2], last = text[size - 1];
      to[0] = first;
      to[size / 2] = middle;
      to[size - 1] = last;
   }
}

/// What the parsers give for a text, as a variable set from it keeps them
/// (the float parse as a 32-bit float, the integer parse's low 32 bits), and
/// the text's length (0 while unwritten). A decimal one's asFloat is not kept:
/// it is F32(asInt).
struct KnownNumber
{
   enum Kind : U8
   {
      Unknown,   ///< nothing known
      Parsed,    ///< the parses of the text, which is length bytes
      Named,     ///< as Parsed, and the text is an identifier's (its word beside, see pushNamed)
      FloatText, ///< the parses of "%g" of asFloat, which prints it again; a result's text is not written
      Decimal,   ///< the text is "%d" of asInt
      Unwritten, ///< the text is "%d" of asInt, not written yet (see Known numbers)
   };
   F32 asFloat = 0.0f;
   S32 asInt = 0;
   U32 length = 0;
   Kind kind = Unknown;

   bool known() const { return kind != Unknown; }
   bool decimal() const { return kind >= Decimal; }
};

struct ScriptStringStack
{
   static constexpr U32 MaxArgs = 20;           ///< arguments handed to one call
   static constexpr U32 MaxStackDepth = 1024;   ///< entries of the offset arrays
   static constexpr U32 FrameGap = 512;         ///< room for a result before a frame's arguments
   static constexpr U32 InitialBufferSize = 10240;
   static constexpr U32 InitialArgBufferSize = 4096;
   /// Room for the longest "%d" text ("-2147483648"), kept for an unwritten one.
   static constexpr U32 UnwrittenRoom = 11;

   char* buffer = nullptr;
   U32 bufferSize = 0;
   const char* argv[MaxArgs + 1] = {};
   U32 frameOffsets[MaxStackDepth] = {};
   U32 startOffsets[MaxStackDepth] = {};
   U32 numFrames = 0;
   U32 start = 0;
   U32 len = 0;
   U32 startStackSize = 0;
   U32 functionOffset = 0;
   U32 argBufferSize = 0;
   char* argBuffer = nullptr;

   /// A remembered number: its text and both parses.
   struct RecentNumber
   {
      ShortText text;
      F64 asFloat = 0.0;
      S64 asLong = 0;
   };
   static constexpr U32 RecentNumberCount = 2;
   RecentNumber recentNumbers[RecentNumberCount];
   U32 newestNumber = 0; ///< index of the last one remembered
   /// The known number of each pending entry (see Known numbers).
   KnownNumber entryNumbers[MaxStackDepth];
   /// Per entry whose number is Named: its identifier word (other entries' are stale).
   U32 entryWords[MaxStackDepth];
   /// No entry below this one is unwritten (MaxStackDepth: none at all).
   U32 unwrittenFloor = MaxStackDepth;

   ScriptStringStack();
   ~ScriptStringStack();
   ScriptStringStack(const ScriptStringStack&) = delete;
   ScriptStringStack& operator=(const ScriptStringStack&) = delete;

   /// Makes sure the main buffer holds at least size bytes (keeps its contents).
   void ensureSize(U32 size, U32 growTo)
   {
      if (size > bufferSize)
         grow(size, growTo);
   }

   /// The current string := text (null counts as "").
   // The operations below read the fields they need once: a write through
   // the buffer may alias any of them, so the compiler would read them again.
   void setStringValue(const char* text)
   {
      if (!text)
         text = "";
      setStringValue(text, U32(dStrlen(text)));
   }
   /// setStringValue(text, length) for a text outside the buffer whose
   /// first 16 bytes may be read: a short one is copied inline, exactly its
   /// bytes and terminator (what lies behind may be a call's arguments).
   void setOutsideText(const char* text, U32 length)
   {
      const U32 at = start;
      if (length < 16 && at + 16 <= bufferSize)
      {
         copyShortBytes(buffer + at, text, length + 1);
         len = length;
         return;
      }
      setStringValue(text, length);
   }
   /// The current string := the length bytes at text (a terminator follows them).
   void setStringValue(const char* text, U32 length)
   {
      const U32 at = start;
      if (at + length + 2 > bufferSize)
         text = growKeeping(text, at + length + 2, at + length + 2050);
      len = length;
      dMemmove(buffer + at, text, length + 1);
   }
   /// The current string := "%d" of the low 32 bits of value.
   void setIntValue(S64 value)
   {
      const S32 shown = S32(U32(value));
      setSmallInt(shown, F64(shown));
   }
   /// Whether "%g" writes value as "%d" of an integer (whole): an integer
   /// below 10^6 has all its digits written (negative zero aside, which keeps
   /// its sign), so its text reads back as itself.
   static bool isSmallWhole(F64 value, S32* whole)
   {
      if (!(std::fabs(value) < 1e6))
         return false;
      *whole = S32(value);
      return F64(*whole) == value && (*whole != 0 || !std::signbit(value));
   }
   /// The current string := "%g" of value; returns the text's parses
   /// (decimal when it is "%d" of an integer). remember: whether a parse of
   /// the text later should find them (not needed where they go with it).
   KnownNumber setFloatValue(F64 value, bool remember = true)
   {
      S32 whole;
      if (!isSmallWhole(value, &whole))
         return setFractionValue(value, remember);
      setSmallInt(whole, value);
      return {F32(whole), whole, len, KnownNumber::Decimal};
   }
   const char* getStringValue() const { return buffer + start; }

   /// strtod and strtol (base 10) of text, as NumberText::parseNumber.
   void parseNumber(const char* text, F64* asFloat, S64* asLong)
   {
      if (!readQuickly(text, asFloat, asLong))
         NumberText::parseNumberText(text, asFloat, asLong);
   }
   F64 parseFloat(const char* text)
   {
      F64 asFloat;
      S64 asLong;
      return readQuickly(text, &asFloat, &asLong) ? asFloat : NumberText::parseFloatText(text);
   }
   S64 parseLong(const char* text)
   {
      F64 asFloat;
      S64 asLong;
      return readQuickly(text, &asFloat, &asLong) ? asLong : NumberText::parseLongText(text);
   }
   /// Both parses of a plain integer, read directly, or of a recent number, as remembered.
   bool readQuickly(const char* text, F64* asFloat, S64* asLong) const
   {
      if (NumberText::readPlainInteger(text, asFloat, asLong))
         return true;
      const RecentNumber* known = findRecentNumber(text);
      if (!known)
         return false;
      *asFloat = known->asFloat;
      *asLong = known->asLong;
      return true;
   }

   /// Keeps the current string and starts the next one directly behind it.
   void advance()
   {
      if (!pushStartOffset())
         return;
      start += len;
      len = 0;
   }
   /// As advance, with the character c written between the two strings.
   INTERP_INLINE void advanceChar(char c)
   {
      if (!pushStartOffset())
         return;
      const U32 at = start + len;
      ensureSize(at + 2, at + 2050);
      char* const bytes = buffer;
      start = at + 1;
      len = 0;
      bytes[at] = c;
      bytes[at + 1] = 0;
   }
   /// The current string becomes a separate pending entry (an argument).
   INTERP_INLINE void push() { advanceChar(0); }
   /// push() of a current string whose parses are known (its length is
   /// len); decimal when it is "%d" of asInt.
   INTERP_INLINE void pushKnownArgument(F32 asFloat, S32 asInt, bool decimal)
   {
      keepKnown(true, asFloat, asInt, decimal);
   }
   /// pushKnownArgument of a current string that is the text of identifier
   /// word (see Compiler::gIdentifierNames), which goes beside it.
   INTERP_INLINE void pushNamed(F32 asFloat, S32 asInt, U32 word)
   {
      const U32 entry = startStackSize;
      keepKnown(true, asFloat, asInt, false);
      if (startStackSize == entry + 1)
      {
         entryNumbers[entry].kind = KnownNumber::Named;
         entryWords[entry] = word;
      }
   }
   /// The identifier word of argument index of the frame just closed, when its number is Named.
   U32 argumentWord(U32 index) const { return entryWords[startStackSize + 1 + index]; }
   /// advance() of a current string whose parses are known, as pushKnownArgument.
   INTERP_INLINE void advanceKnown(F32 asFloat, S32 asInt, bool decimal)
   {
      keepKnown(false, asFloat, asInt, decimal);
   }
   /// push() (separate) or advance() of the current string, its parses kept with it.
   INTERP_INLINE void keepKnown(bool separate, F32 asFloat, S32 asInt, bool decimal)
   {
      const U32 entry = startStackSize;
      const U32 length = len;
      if (separate)
         push();
      else
         advance();
      if (startStackSize == entry + 1)
         entryNumbers[entry] = {asFloat, asInt, length, decimal ? KnownNumber::Decimal : KnownNumber::Parsed};
   }
   /// setIntValue(value) then push(), the text written only when read.
   INTERP_INLINE void pushUnwrittenDecimal(S32 value)
   {
      const U32 entry = startStackSize;
      if (entry >= MaxStackDepth)
      {
         // The push fails and reports it; the text stays current as it would.
         setIntValue(value);
         return push();
      }
      // What push() leaves after a text of UnwrittenRoom bytes: the text's
      // room, its terminator, and an empty current string behind it. The
      // text, once written, may be read as 16 bytes (see Dictionary::Entry::showNumber).
      const U32 at = start;
      ensureSize(at + 16, at + 2080);
      char* const bytes = buffer;
      startOffsets[entry] = at;
      startStackSize = entry + 1;
      KnownNumber& number = entryNumbers[entry];
      number.asInt = value;
      number.kind = KnownNumber::Unwritten;
      if (entry < unwrittenFloor)
         unwrittenFloor = entry;
      bytes[at + UnwrittenRoom] = 0;
      bytes[at + UnwrittenRoom + 1] = 0;
      start = at + UnwrittenRoom + 1;
      len = 0;
   }
   /// The known numbers of the arguments of the frame getArgumentVector has
   /// just closed, one per argument (valid until the next push).
   const KnownNumber* argumentNumbers() const { return entryNumbers + startStackSize + 1; }
   /// Writes the texts still unwritten of the count arguments of the frame
   /// getScriptArgumentVector has just closed. Out of line, as is the writing
   /// itself: inlined into the interpreter loop it costs registers there.
   void writeArgumentTexts(U32 count)
   {
      if (unwrittenFloor <= startStackSize + count)
         writeUnwrittenArguments(count);
   }
   void writeUnwrittenArguments(U32 count);
   /// The same for its argument at index (0 for the first).
   void writeArgumentText(U32 index) { writeEntryText(startStackSize + 1 + index); }
   /// The last pending string and everything written after it become current.
   void rewind()
   {
      if (startStackSize == 0)
         return;
      writeEntryText(startStackSize - 1);
      const U32 at = startOffsets[--startStackSize];
      start = at;
      len = U32(dStrlen(buffer + at));
   }
   /// Ends the current string at start, then rewinds.
   void rewindTerminate()
   {
      const U32 at = start;
      ensureSize(at + 1, at + 2050);
      buffer[at] = 0;
      rewind();
   }
   /// rewindTerminate(), returning the known number of the pending string
   /// it makes current when nothing was joined to it (Unknown otherwise).
   KnownNumber rewindTerminateKnown()
   {
      const U32 entry = startStackSize - 1;
      if (startStackSize > 0 &&
          (entryNumbers[entry].kind == KnownNumber::Parsed || entryNumbers[entry].kind == KnownNumber::Decimal))
      {
         // The current string starting right behind the known text: that
         // text alone becomes current, its length known.
         const KnownNumber number = entryNumbers[entry];
         const U32 at = startOffsets[entry];
         if (at + number.length == start)
         {
            ensureSize(start + 1, start + 2050);
            buffer[start] = 0;
            startStackSize = entry;
            start = at;
            len = number.length;
            return number;
         }
      }
      rewindTerminate();
      return {};
   }
   /// Pops the previous string and compares it with the current one ignoring
   /// case; leaves an empty current string. Returns 1 when equal.
   U32 compare();

   /// Opens an argument frame.
   void pushFrame()
   {
      if (numFrames >= MaxStackDepth || startStackSize >= MaxStackDepth)
         return reportOverflow("calls nested too deeply.");
      const U32 entries = startStackSize;
      const U32 at = start;
      frameOffsets[numFrames++] = entries;
      entryNumbers[entries].kind = KnownNumber::Unknown;
      startOffsets[entries] = at;
      startStackSize = entries + 1;
      start = at + FrameGap;
      len = 0;
      // The next write grows the buffer; make sure even a bare terminator fits.
      ensureSize(at + FrameGap + 1, at + FrameGap + 2050);
      buffer[at + FrameGap] = 0;
   }
   /// Closes the innermost frame: argv[0] = name, then at most MaxArgs arguments.
   void getArgumentVector(const char* name, S32* argc, const char*** outArgv)
   {
      getScriptArgumentVector(name, argc, outArgv);
      writeArgumentTexts(U32(*argc - 1));
   }
   /// getArgumentVector for a script function that binds its arguments from
   /// their known numbers: the unwritten texts among them stay unwritten.
   void getScriptArgumentVector(const char* name, S32* argc, const char*** outArgv)
   {
      closeArgumentFrame(name, argc, outArgv);
      fillArgumentVector(U32(*argc - 1));
   }
   /// getScriptArgumentVector with argv holding only the name: a script
   /// function's entry reads the arguments as argumentText, and
   /// fillArgumentVector completes argv for every other reader.
   void closeArgumentFrame(const char* name, S32* argc, const char*** outArgv)
   {
      argv[0] = name;
      U32 count = 0;
      if (numFrames > 0)
      {
         const U32 first = frameOffsets[--numFrames] + 1;
         count = startStackSize > first ? startStackSize - first : 0;
         if (count > MaxArgs)
            count = MaxArgs;
         startStackSize = first - 1;
         start = startOffsets[startStackSize];
         len = 0;
      }
      *argc = S32(count + 1);
      *outArgv = argv;
   }
   /// The text of the argument at index of the frame closeArgumentFrame has
   /// just closed (valid until the next push).
   const char* argumentText(U32 index) const { return buffer + startOffsets[startStackSize + 1 + index]; }
   /// argv[1...] of the count arguments of that frame.
   void fillArgumentVector(U32 count)
   {
      for (U32 i = 0; i < count; i++)
         argv[i + 1] = argumentText(i);
   }

   /// Empties the stack (keeps the buffers); for a fresh start after an error.
   void reset();

private:
   /// The current string := "%d" of whole, remembered with asFloat when it
   /// is too long for the direct reading of plain integers.
   void setSmallInt(S32 whole, F64 asFloat)
   {
      const U32 at = start;
      ensureSize(at + NumberText::BufferSize, at + 2080);
      char* const text = buffer + at;
      const U32 length = NumberText::formatInt(text, whole);
      len = length;
      if (whole >= 1000000000 || whole <= -1000000000)
         rememberNumber(text, length, asFloat, whole);
   }
   void grow(U32 size, U32 growTo);
   /// ensureSize for a text about to be copied in, which may lie in the
   /// buffer itself (a pending string); returns where it is afterwards.
   const char* growKeeping(const char* text, U32 size, U32 growTo);
   /// A number that is not a small integer, printed with "%g" and
   /// remembered with its parses, which it returns.
   KnownNumber setFractionValue(F64 value, bool remember);
   /// The console error of a push past the offset arrays (the push is dropped).
   static void reportOverflow(const char* what);
   INTERP_INLINE bool pushStartOffset()
   {
      if (startStackSize >= MaxStackDepth)
      {
         reportOverflow("expression nested too deeply.");
         return false;
      }
      entryNumbers[startStackSize].kind = KnownNumber::Unknown;
      startOffsets[startStackSize++] = start;
      return true;
   }
   /// Writes the text of entry if it is still unwritten (see Known numbers).
   void writeEntryText(U32 entry)
   {
      if (entryNumbers[entry].kind == KnownNumber::Unwritten)
         writeUnwrittenText(entry);
   }
   void writeUnwrittenText(U32 entry);
   /// The recent number whose text equals text, or none.
   const RecentNumber* findRecentNumber(const char* text) const
   {
      // Texts in the buffer (arguments, results) compare as two words.
      const bool words = holds(text, ShortText::MaxSize);
      for (const RecentNumber& entry : recentNumbers)
         if (words ? entry.text.matchesWords(text) : entry.text.matchesBytes(text))
            return &entry;
      return nullptr;
   }
   /// Remembers the current string text (just formatted from a number, length
   /// bytes) with its parses.
   void rememberNumber(const char* text, U32 length, F64 asFloat, S64 asLong)
   {
      // With the terminator it must fit the 16 bytes; the buffer has room to read them.
      if (length + 1 > ShortText::MaxSize)
         return;
      // A number formatted again keeps both entries: an id printed on every call
      // must not push out the field value printed between.
      for (U32 i = 0; i < RecentNumberCount; i++)
         if (recentNumbers[i].text.matchesWords(text))
         {
            newestNumber = i;
            return;
         }
      newestNumber = (newestNumber + 1) % RecentNumberCount;
      RecentNumber& entry = recentNumbers[newestNumber];
      entry.text.setFromWords(text, length + 1);
      entry.asFloat = asFloat;
      entry.asLong = asLong;
   }

public:
   /// Whether the count bytes at text lie in the buffer.
   bool holds(const char* text, U32 count) const
   {
      const std::uintptr_t at = std::uintptr_t(text);
      return at >= std::uintptr_t(buffer) && at + count <= std::uintptr_t(buffer) + bufferSize;
   }
};

/// The process-wide string stack.
extern ScriptStringStack STR;

namespace Con
{
/// Room for a result text of size bytes; up to 512 bytes it lies where the
/// interpreter expects a native function's result.
char* getReturnBuffer(U32 size);
/// The formatted text in a new return buffer of size bytes (cut to fit).
char* getReturnBufferf(U32 size, const char* format, ...) PRINTF_FORMAT(2, 3);
/// Room for size bytes of argument text that survive until the call returns.
char* getArgBuffer(U32 size);
/// "%g" / "%d" of value in argument-buffer space.
char* getFloatArg(F64 value);
char* getIntArg(S32 value);
} // namespace Con
