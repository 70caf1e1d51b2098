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

void ScriptStringStack::ensureSize(U32 size, U32 growTo)
{
   if (size <= bufferSize)
      return;
   bufferSize = growTo < size ? size : growTo;
   buffer = (char*)dRealloc(buffer, bufferSize);
}

void ScriptStringStack::setStringValue(const char* text)
{
   if (!text)
      text = "";
   len = U32(dStrlen(text));
   // The text may lie in the buffer itself (a pending string): keep its
   // offset across a reallocation.
   const bool inside = text >= buffer && text < buffer + bufferSize;
   const dsize_t offset = inside ? dsize_t(text - buffer) : 0;
   ensureSize(start + len + 2, start + len + 2050);
   if (inside)
      text = buffer + offset;
   dMemmove(buffer + start, text, len + 1);
}

void ScriptStringStack::setIntValue(S64 value)
{
   ensureSize(start + NumberText::BufferSize, start + 2080);
   const S32 shown = S32(U32(value));
   len = NumberText::formatInt(buffer + start, shown);
   rememberNumber(len, F64(shown), shown);
}

void ScriptStringStack::setFloatValue(F64 value)
{
   ensureSize(start + NumberText::BufferSize, start + 2080);
   // An integer below 10^6 is written with all its digits, as "%d" would (negative
   // zero aside, which keeps its sign): its text reads back as itself.
   if (value > -1e6 && value < 1e6)
   {
      const S64 whole = S64(value);
      if (F64(whole) == value && (whole != 0 || !std::signbit(value)))
      {
         len = NumberText::formatInt(buffer + start, S32(whole));
         rememberNumber(len, value, whole);
         return;
      }
   }
   len = NumberText::formatFloat(buffer + start, value);
}

void ScriptStringStack::rememberNumber(U32 length, F64 asFloat, S64 asLong)
{
   static_assert(sizeof(RecentNumber::text) <= NumberText::BufferSize, "numbers are formatted into BufferSize bytes");
   if (length + 1 > sizeof(RecentNumber::text))
      return;
   const char* text = buffer + start;
   // A number formatted again keeps both entries: an id printed on every call
   // must not push out the field value printed between.
   if (const RecentNumber* known = findRecentNumber(text))
   {
      newestNumber = U32(known - recentNumbers);
      return;
   }
   newestNumber = (newestNumber + 1) % RecentNumberCount;
   RecentNumber& entry = recentNumbers[newestNumber];
   // A fixed-size copy compiles to a few moves; the bytes past the terminator are never compared.
   std::memcpy(entry.text, text, sizeof(entry.text));
   entry.size = length + 1;
   entry.asFloat = asFloat;
   entry.asLong = asLong;
}

const ScriptStringStack::RecentNumber* ScriptStringStack::findRecentNumber(const char* text) const
{
   for (const RecentNumber& entry : recentNumbers)
      if (entry.size != 0 && isSameText(text, entry.text, entry.size))
         return &entry;
   return nullptr;
}

void ScriptStringStack::parseNumber(const char* text, F64* asFloat, S64* asLong)
{
   if (const RecentNumber* known = findRecentNumber(text))
   {
      *asFloat = known->asFloat;
      *asLong = known->asLong;
      return;
   }
   NumberText::parseNumber(text, asFloat, asLong);
}

F64 ScriptStringStack::parseFloat(const char* text)
{
   const RecentNumber* known = findRecentNumber(text);
   return known ? known->asFloat : NumberText::parseFloat(text);
}

S64 ScriptStringStack::parseLong(const char* text)
{
   const RecentNumber* known = findRecentNumber(text);
   return known ? known->asLong : NumberText::parseLong(text);
}

bool ScriptStringStack::pushStartOffset()
{
   if (startStackSize >= MaxStackDepth)
   {
      Con::errorf(ConsoleTypeScript, "Script string stack overflow: expression nested too deeply.");
      return false;
   }
   startOffsets[startStackSize++] = start;
   return true;
}

void ScriptStringStack::advance()
{
   if (!pushStartOffset())
      return;
   start += len;
   len = 0;
}

void ScriptStringStack::advanceChar(char c)
{
   if (!pushStartOffset())
      return;
   start += len;
   ensureSize(start + 2, start + 2050);
   buffer[start] = c;
   buffer[start + 1] = 0;
   start += 1;
   len = 0;
}

void ScriptStringStack::rewind()
{
   if (startStackSize == 0)
      return;
   start = startOffsets[--startStackSize];
   len = U32(dStrlen(buffer + start));
}

void ScriptStringStack::rewindTerminate()
{
   ensureSize(start + 1, start + 2050);
   buffer[start] = 0;
   rewind();
}

U32 ScriptStringStack::compare()
{
   if (startStackSize == 0)
      return 0;
   const U32 oldStart = start;
   start = startOffsets[--startStackSize];
   const U32 equal = dStrcasecmp(buffer + start, buffer + oldStart) == 0 ? 1 : 0;
   len = 0;
   buffer[start] = 0;
   return equal;
}

void ScriptStringStack::pushFrame()
{
   if (numFrames >= MaxStackDepth || startStackSize >= MaxStackDepth)
   {
      Con::errorf(ConsoleTypeScript, "Script string stack overflow: calls nested too deeply.");
      return;
   }
   frameOffsets[numFrames++] = startStackSize;
   startOffsets[startStackSize++] = start;
   start += FrameGap;
   // The next write grows the buffer; make sure even a bare terminator fits.
   ensureSize(start + 1, start + 2050);
   buffer[start] = 0;
   len = 0;
}

void ScriptStringStack::getArgumentVector(const char* name, S32* argc, const char*** outArgv)
{
   argv[0] = name;
   U32 count = 0;
   if (numFrames > 0)
   {
      const U32 first = frameOffsets[--numFrames] + 1;
      count = startStackSize > first ? startStackSize - first : 0;
      if (count > MaxArgs)
         count = MaxArgs;
      for (U32 i = 0; i < count; i++)
         argv[i + 1] = buffer + startOffsets[first + i];
      startStackSize = first - 1;
      start = startOffsets[startStackSize];
      len = 0;
   }
   *argc = S32(count + 1);
   *outArgv = argv;
}

void ScriptStringStack::reset()
{
   numFrames = 0;
   start = 0;
   len = 0;
   startStackSize = 0;
   functionOffset = 0;
   buffer[0] = 0;
}

namespace Con
{
char* getReturnBuffer(U32 size)
{
   if (size <= ScriptStringStack::FrameGap)
   {
      STR.ensureSize(STR.start + size, STR.start + size + 2048);
      return STR.buffer + STR.start;
   }
   if (size > STR.argBufferSize)
   {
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
