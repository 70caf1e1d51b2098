/*
 * Hands out build texts as string literals, valid for the whole run, and turns a local time into
 * text through one formatter that writes into its caller's buffer.
 */
#include "platform/buildInfo.h"

#include "console/console.h"
#include "console/stringStack.h"

namespace
{
/// The fixed build tag.
const char* const BuildTag = "DEV";
/// Which sources this build was made from.
const char* const BuildChangeList = "local";
/// Who linked the build, and when.
const char* const BuildLinkStamp = "engine build " __DATE__ " " __TIME__;
} // namespace

const char* getBuildChangeList() { return BuildChangeList; }

ConsoleFunction(getLinkedString, const char*, 1, 1, "") { return BuildTag; }

ConsoleFunction(getBuildChangeList, const char*, 1, 1, "") { return BuildChangeList; }

ConsoleFunction(echoBuildInfo, void, 1, 1, "") { Con::printf("%s %s", BuildChangeList, BuildLinkStamp); }

void formatLocalTimeString(const LocalTime& time, char* buffer, U32 bufferSize)
{
   // Months count from 0 and years from 1900, so month 2, monthday 5, year 108 gives 3/5/2008.
   dSprintf(buffer, bufferSize, "%d/%d/%d -- %02d:%02d:%02d\n", time.month + 1, time.monthday, time.year + 1900,
            time.hour, time.min, time.sec);
}

ConsoleFunction(PlatformGetLocalTimeString, const char*, 1, 1, "")
{
   LocalTime time;
   Platform::getLocalTime(time);
   // With a four-digit year the text takes at most 24 bytes, terminator included.
   constexpr U32 TextSize = 64;
   char* text = Con::getReturnBuffer(TextSize);
   formatLocalTimeString(time, text, TextSize);
   return text;
}
