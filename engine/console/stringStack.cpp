/*
 * Does the string stack's work that is kept out of line: growing the main buffer, formatting
 * fractions, writing postponed integer texts, comparing strings and lending space to native
 * functions. Positions are stored as offsets from buffer, because any growth may move it. Pointers
 * are therefore formed only after room has been ensured. An entry pushed without its text gets it
 * from the stored integer before a reader needs it.
 */
#include "console/stringStack.h"

#include <cmath>
#include <cstring>

#include "console/console.h"
#include "platform/numberText.h"
#include "platform/platform.h"

ScriptStringStack STR;

ScriptStringStack::ScriptStringStack()
{
   bufferSize = InitialBufferSize;
   buffer = (char*)dMalloc(bufferSize);
   buffer[0] = 0;
   argBufferSize = InitialArgBufferSize;
   argBuffer = (char*)dMalloc(argBufferSize);
   argBuffer[0] = 0;
}

ScriptStringStack::~ScriptStringStack()
{
   dFree(buffer);
   dFree(argBuffer);
}

void ScriptStringStack::grow(U32 size, U32 growTo)
{
   // The larger value wins, so growTo only adds slack and can't leave the buffer below size.
   bufferSize = growTo < size ? size : growTo;
   buffer = (char*)dRealloc(buffer, bufferSize);
}

const char* ScriptStringStack::growKeeping(const char* text, U32 size, U32 growTo)
{
   // A text in the buffer keeps its offset across the reallocation.
   const bool inside = text >= buffer && text < buffer + bufferSize;
   // Taken before growing, while the old address still means something: a text at buffer + 100 is
   // found again at the new buffer + 100.
   const dsize_t offset = inside ? dsize_t(text - buffer) : 0;
   ensureSize(size, growTo);
   return inside ? buffer + offset : text;
}

KnownNumber ScriptStringStack::setFractionValue(F64 value, bool remember)
{
   ensureSize(start + NumberText::BufferSize, start + 2080);
   char* const text = buffer + start;
   F64 asFloat;
   S64 asLong;
   const U32 length = NumberText::formatFloat(text, value, &asFloat, &asLong);
   len = length;
   // Such a text is mostly stored or converted back next: its parse is then a lookup.
   if (remember)
      rememberNumber(text, length, asFloat, asLong);
   // The integer is the text's parse, not the value's: 1000000 prints as "1e+06", whose integer
   // parse is 1. Hence Parsed rather than Decimal.
   return {F32(asFloat), S32(asLong), length, KnownNumber::Parsed};
}

void ScriptStringStack::reportOverflow(const char* what)
{
   Con::errorf(ConsoleTypeScript, "Script string stack overflow: %s", what);
}

void ScriptStringStack::writeUnwrittenArguments(U32 count)
{
   // The frame's own entry sits at startStackSize, its arguments behind it. With startStackSize 4,
   // count 3 and unwrittenFloor 6, entries 5 to 7 are the arguments and only 6 and 7 are checked.
   const U32 first = startStackSize + 1;
   for (U32 entry = first < unwrittenFloor ? unwrittenFloor : first; entry < first + count; entry++)
      if (entryNumbers[entry].kind == KnownNumber::Unwritten)
         writeUnwrittenText(entry);
   // What lies above the closed frame is gone: only entries below it may still be unwritten.
   if (unwrittenFloor >= first)
      unwrittenFloor = MaxStackDepth;
}

void ScriptStringStack::writeUnwrittenText(U32 entry)
{
   KnownNumber& number = entryNumbers[entry];
   number.length = NumberText::formatInt(buffer + startOffsets[entry], number.asInt);
   // Marks the text as present, so later readers don't format it again.
   number.kind = KnownNumber::Decimal;
}

U32 ScriptStringStack::compare()
{
   if (startStackSize == 0)
      return 0;
   const U32 oldStart = start;
   // Must precede the comparison, or stale bytes in the reserved room would be compared.
   writeEntryText(startStackSize - 1);
   start = startOffsets[--startStackSize];
   const U32 equal = dStrcasecmp(buffer + start, buffer + oldStart) == 0 ? 1 : 0;
   len = 0;
   buffer[start] = 0;
   return equal;
}

void ScriptStringStack::reset()
{
   numFrames = 0;
   start = 0;
   len = 0;
   startStackSize = 0;
   functionOffset = 0;
   // No entry is pending any more, so none can be unwritten. The recent numbers stay, since they
   // are matched by content.
   unwrittenFloor = MaxStackDepth;
   buffer[0] = 0;
}

namespace Con
{
char* getReturnBuffer(U32 size)
{
   if (size <= ScriptStringStack::FrameGap)
   {
      // Arguments start FrameGap bytes behind start: with start at 100 they begin at 612, and a
      // 512-byte result ends at 611.
      STR.ensureSize(STR.start + size, STR.start + size + 2048);
      return STR.buffer + STR.start;
   }
   if (size > STR.argBufferSize)
   {
      // Larger results share this one block, so the next large request reuses or moves it.
      STR.argBufferSize = size + 2048;
      STR.argBuffer = (char*)dRealloc(STR.argBuffer, STR.argBufferSize);
   }
   return STR.argBuffer;
}

char* getReturnBufferf(U32 size, const char* format, ...)
{
   char* out = getReturnBuffer(size);
   va_list args;
   va_start(args, format);
   dVsprintf(out, size, format, args);
   va_end(args);
   return out;
}

char* getArgBuffer(U32 size)
{
   STR.ensureSize(STR.start + STR.functionOffset + size,
                  STR.start + STR.functionOffset + size + 2048);
   char* result = STR.buffer + STR.start + STR.functionOffset;
   // Requests stack up: from offset 0, sizes 20 and 30 are placed at 0 and 20, and leave 50.
   STR.functionOffset += size;
   return result;
}

static char* reserveNumberArg()
{
   STR.ensureSize(STR.start + STR.functionOffset + NumberText::BufferSize,
                  STR.start + STR.functionOffset + 2080);
   char* result = STR.buffer + STR.start + STR.functionOffset;
   STR.functionOffset += NumberText::BufferSize;
   return result;
}

char* getFloatArg(F64 value)
{
   char* result = reserveNumberArg();
   NumberText::formatFloat(result, value);
   return result;
}

char* getIntArg(S32 value)
{
   char* result = reserveNumberArg();
   NumberText::formatInt(result, value);
   return result;
}
} // namespace Con
