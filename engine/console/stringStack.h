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
//
// Rules: the buffer grows by reallocation, so a pointer into it is valid only
// until the next write. The offset arrays hold 1024 entries; pushing past
// them reports an error and is ignored rather than writing outside them.
#pragma once

#include "platform/types.h"

struct ScriptStringStack
{
   static constexpr U32 MaxArgs = 20;           ///< arguments handed to one call
   static constexpr U32 MaxStackDepth = 1024;   ///< entries of the offset arrays
   static constexpr U32 FrameGap = 512;         ///< room for a result before a frame's arguments
   static constexpr U32 InitialBufferSize = 10240;
   static constexpr U32 InitialArgBufferSize = 4096;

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

   struct RecentNumber
   {
      char text[16] = {};
      U32 size = 0; ///< with the terminator; 0 = none
      F64 asFloat = 0.0;
      S64 asLong = 0;
   };
   static constexpr U32 RecentNumberCount = 2;
   RecentNumber recentNumbers[RecentNumberCount];
   U32 newestNumber = 0; ///< index of the last one remembered

   ScriptStringStack();
   ~ScriptStringStack();
   ScriptStringStack(const ScriptStringStack&) = delete;
   ScriptStringStack& operator=(const ScriptStringStack&) = delete;

   /// Makes sure the main buffer holds at least size bytes (keeps its contents).
   void ensureSize(U32 size, U32 growTo);

   /// The current string := text (null counts as "").
   void setStringValue(const char* text);
   /// The current string := "%d" of the low 32 bits of value.
   void setIntValue(S64 value);
   /// The current string := "%g" of value.
   void setFloatValue(F64 value);
   const char* getStringValue() const { return buffer + start; }

   /// strtod and strtol (base 10) of text, as NumberText::parseNumber.
   void parseNumber(const char* text, F64* asFloat, S64* asLong);
   F64 parseFloat(const char* text);
   S64 parseLong(const char* text);

   /// Keeps the current string and starts the next one directly behind it.
   void advance();
   /// As advance, with the character c written between the two strings.
   void advanceChar(char c);
   /// The current string becomes a separate pending entry (an argument).
   void push() { advanceChar(0); }
   /// The last pending string and everything written after it become current.
   void rewind();
   /// Ends the current string at start, then rewinds.
   void rewindTerminate();
   /// Pops the previous string and compares it with the current one ignoring
   /// case; leaves an empty current string. Returns 1 when equal.
   U32 compare();

   /// Opens an argument frame.
   void pushFrame();
   /// Closes the innermost frame: argv[0] = name, then at most MaxArgs arguments.
   void getArgumentVector(const char* name, S32* argc, const char*** outArgv);

   /// Empties the stack (keeps the buffers); for a fresh start after an error.
   void reset();

private:
   bool pushStartOffset();
   /// The recent number whose text equals text, or none.
   const RecentNumber* findRecentNumber(const char* text) const;
   void rememberNumber(U32 length, F64 asFloat, S64 asLong);
};

/// Whether text equals known, whose terminator is its size-th byte. Reads
/// text only up to its first difference, so it may be shorter.
inline bool isSameText(const char* text, const char* known, U32 size)
{
   for (U32 i = 0; i < size; i++)
      if (text[i] != known[i])
         return false;
   return true;
}

/// The process-wide string stack.
extern ScriptStringStack STR;

namespace Con
{
/// Room for a result text of size bytes; up to 512 bytes it lies where the
/// interpreter expects a native function's result.
char* getReturnBuffer(U32 size);
/// The formatted text in a new return buffer of size bytes (cut to fit).
char* getReturnBufferf(U32 size, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Room for size bytes of argument text that survive until the call returns.
char* getArgBuffer(U32 size);
/// "%g" / "%d" of value in argument-buffer space.
char* getFloatArg(F64 value);
char* getIntArg(S32 value);
} // namespace Con
