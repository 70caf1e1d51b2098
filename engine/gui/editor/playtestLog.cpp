#include "gui/editor/playtestLog.h"

#include <string>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/scriptLoader.h"
#include "core/fileStream.h"
#include "game/startupServices.h"
#include "platform/platformFile.h"

const PlaytestOperation PlaytestOperations[U32(PlaytestEvent::Count)] = {
   {"PlaytestBegin",
    false,
    {{"<!-- Playtest Log d -->\r\n<playtest>\r\n\t<starttime>%s</starttime>\r\n", PlaytestInsert::Time}},
    PlaytestEvent::Count},
   {"PlaytestEnd", false, {{"\t<endtime>%s</endtime>\r\n</playtest>", PlaytestInsert::Time}}, PlaytestEvent::Count},
   {"PlaytestBeginDialog",
    true,
    {{"\t<dialog>%s", PlaytestInsert::Name}, {"\t\t<start>%s</start>", PlaytestInsert::Time}},
    PlaytestEvent::Count},
   {"PlaytestEndDialog",
    false,
    {{"\t\t<end>%s</end>", PlaytestInsert::Time}, {"\t</dialog>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestCombatBegin",
    true,
    {{"<combat>%s", PlaytestInsert::Name}, {"\t<start>%s</start>", PlaytestInsert::Time}},
    PlaytestEvent::Count},
   {"PlaytestCombatEnd",
    false,
    {{"\t<end>%s </end>", PlaytestInsert::Time}, {"</combat>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestCombatFailed",
    false,
    {{"\t<combatfailed>true</combatfailed>", PlaytestInsert::Nothing}},
    PlaytestEvent::CombatEnd},
   {"PlaytestSuccessfulBlock", false, {{"\t<block>true</block>", PlaytestInsert::Nothing}}, PlaytestEvent::Count},
   {"PlaytestMissedBlock",
    false,
    {{"\t<failedblock>true</failedblock>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestPartialBlock",
    false,
    {{"\t<partialblock>true</partialblock>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestCounterAttack",
    false,
    {{"\t<counterattack>true</counterattack>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestSpecialAttackFullDmg",
    false,
    {{"\t<specialattackfulldmg>true</specialattackfulldmg>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestSpecialAttackPartialDmg",
    false,
    {{"\t<specialattackpartialdmg>true</specialattackpartialdmg>", PlaytestInsert::Nothing}},
    PlaytestEvent::Count},
   {"PlaytestAttack", true, {{"\t<Attack>%s", PlaytestInsert::Name}}, PlaytestEvent::Count},
   {"PlaytestSpecialAttack", true, {{"\t<Attack special=\"true\">%s", PlaytestInsert::Name}}, PlaytestEvent::Count},
   {"PlaytestAttackEnd", false, {{"\t</Attack>", PlaytestInsert::Nothing}}, PlaytestEvent::Count},
   {"PlaytestCombatItemUsed", true, {{"\t<itemused>%s</itemused>", PlaytestInsert::Name}}, PlaytestEvent::Count},
};

namespace
{
constexpr U32 FileNameSize = 128;
constexpr const char* AccessLogHeader =
   "//-File Access Log------------------------- %d/%d/%d -- %02d:%02d:%02d -----\r\n";

/// One log file: its name (formatted by its init) and whether the run's next write is its first.
struct LogFile
{
   char name[FileNameSize] = "";
   bool firstWrite;
   /// The header line a new file starts with (a format of the date and time), or none.
   const char* header;
};

LogFile gPlaytestFile{"", true, nullptr};
LogFile gAccessFile{"", false, AccessLogHeader};
bool gPlaytestOn = false;
bool gAccessOn = false;
void (*gClock)(LocalTime& out) = Platform::getLocalTime;

/// The four-digit year, month 1..12 and the other fields of the clock's time.
struct Stamp
{
   S32 year, month, day, hour, minute, second;
};

Stamp now()
{
   LocalTime time{};
   gClock(time);
   return {S32(time.year) + 1900, S32(time.month) + 1, S32(time.monthday),
           S32(time.hour),        S32(time.min),       S32(time.sec)};
}

/// The elements' date and time.
void formatTime(char* out, U32 size)
{
   const Stamp t = now();
   dSprintf(out, size, "%d/%d/%d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

/// A log's name from the run's start: prefix, then "%d-%d-%d-%02d-%02d-%02d.xml".
void nameLog(LogFile& log, const char* prefix)
{
   const Stamp t = now();
   dSprintf(log.name, sizeof(log.name), "%s%d-%d-%d-%02d-%02d-%02d.xml", prefix, t.month, t.day, t.year, t.hour,
            t.minute, t.second);
}

/// The whole file as written so far; "" when there is none.
std::string readLog(const LogFile& log)
{
   File file;
   if (file.open(writtenFilePath(log.name).c_str(), File::FileRead) != Stream::StreamOk)
      return std::string();
   std::string text(file.getSize(), '\0');
   U32 got = 0;
   file.read(U32(text.size()), text.data(), &got);
   text.resize(got);
   file.close();
   return text;
}

/// The log's text so far (none at the run's first write) with line and
/// "\r\n" after it, made the file's whole content.
void writeLogLine(LogFile& log, const char* line)
{
   if (!log.name[0])
      return;
   std::string text = log.firstWrite ? std::string() : readLog(log);
   log.firstWrite = false;
   if (text.empty() && log.header)
   {
      const Stamp t = now();
      char header[FileNameSize];
      dSprintf(header, sizeof(header), log.header, t.month, t.day, t.year, t.hour, t.minute, t.second);
      text = header;
   }
   text += line;
   text += "\r\n";
   writeFileReplacing(log.name, text.data(), U32(text.size()));
}

/// The XML form of one character of a name ("" for one kept as it is).
const char* xmlEscape(char c)
{
   switch (c)
   {
   case '&':
      return "&amp;";
   case '<':
      return "&lt;";
   case '>':
      return "&gt;";
   case '"':
      return "&quot;";
   default:
      return "";
   }
}

/// Appends name escaped for XML to out, at most room characters of it;
/// neither an escape nor a UTF-8 character is cut in two.
void appendEscaped(std::string& out, const char* name, size_t room)
{
   size_t used = 0;
   for (const char* p = name; *p;)
   {
      const char* escape = xmlEscape(*p);
      size_t length = dStrlen(escape);
      const char* piece = escape;
      if (!length)
      {
         // A character's continuation bytes (10xxxxxx) stay with its first byte.
         length = 1;
         while (p[length] && (U8(p[length]) & 0xC0) == 0x80)
            length++;
         piece = p;
      }
      if (used + length > room)
         return;
      out.append(piece, length);
      used += length;
      p += escape[0] ? 1 : length;
   }
}

/// One line of an operation: its format with the insert in place of "%s",
/// the name cut so that the line keeps its closing tag within PlaytestLineLength.
std::string formatLine(const PlaytestLineFormat& line, const char* name)
{
   const char* mark = dStrstr(line.format, "%s");
   if (!mark || line.insert == PlaytestInsert::Nothing)
      return line.format;
   std::string text(line.format, size_t(mark - line.format));
   const char* suffix = mark + 2;
   if (line.insert == PlaytestInsert::Time)
   {
      char time[32];
      formatTime(time, sizeof(time));
      text += time;
   }
   else
   {
      const size_t fixed = text.size() + dStrlen(suffix);
      appendEscaped(text, name ? name : "", fixed < PlaytestLineLength ? PlaytestLineLength - fixed : 0);
   }
   return text + suffix;
}

const PlaytestOperation* findOperation(const char* function)
{
   for (const PlaytestOperation& operation : PlaytestOperations)
      if (dStrcasecmp(operation.function, function) == 0)
         return &operation;
   return nullptr;
}

/// The Playtest console functions: the operation named by the call.
void playtestFunction(SimObject*, S32 argc, const char** argv)
{
   if (const PlaytestOperation* operation = findOperation(argv[0]))
      playtestLog(PlaytestEvent(operation - PlaytestOperations), argc > 1 ? argv[1] : "");
}

/// The part of a path below the game folder (the working directory or the
/// user folder); a path outside both is written by its file name only.
const char* gameRelativePath(const char* path)
{
   if (!Platform::isAbsolutePath(path))
      return path;
   for (const char* root : {Platform::getCurrentDirectory(), Platform::getUserDataDirectory()})
   {
      const U32 length = dStrlen(root);
      if (length && dStrncmp(path, root, length) == 0 && path[length] == '/')
         return path + length + 1;
   }
   const char* slash = dStrrchr(path, '/');
   return slash ? slash + 1 : path;
}

[[maybe_unused]] const bool gToolsInstalled = (gDeveloperTools.initFileAccessLog = initFileAccessLog,
                                               gDeveloperTools.initPlaytestLog = initPlaytestLog,
                                               gDeveloperTools.endPlaytestLog = PlaytestEnd, true);
} // namespace

void initFileAccessLog()
{
   Con::addVariable("quorl::logFileAccess", TypeBool, &gAccessOn);
   nameLog(gAccessFile, "access");
   Con::setCompiledScriptReadHook(logFileAccess);
}

void initPlaytestLog()
{
   Con::printf("Adding playtestlog var");
   Con::addVariable("quorl::playtestLog", TypeBool, &gPlaytestOn);
   nameLog(gPlaytestFile, "playtest");
   for (const PlaytestOperation& operation : PlaytestOperations)
   {
      const S32 arguments = operation.takesName ? 2 : 1;
      Con::addCommand(nullptr, operation.function, playtestFunction, operation.takesName ? "(name)" : "()", arguments,
                      arguments);
   }
}

void logFileAccess(const char* text)
{
   if (gAccessOn && text)
      writeLogLine(gAccessFile, gameRelativePath(text));
}

void writePlaytestLine(const char* text) { writeLogLine(gPlaytestFile, text ? text : ""); }

void playtestLog(PlaytestEvent event, const char* name)
{
   for (U32 index = U32(event); gPlaytestOn && index < U32(PlaytestEvent::Count);)
   {
      const PlaytestOperation& operation = PlaytestOperations[index];
      for (const PlaytestLineFormat& line : operation.lines)
         if (line.format)
            writePlaytestLine(formatLine(line, name).c_str());
      index = U32(operation.then);
   }
}

void setPlaytestClock(void (*clock)(LocalTime& out)) { gClock = clock ? clock : Platform::getLocalTime; }
const char* getPlaytestLogName() { return gPlaytestFile.name; }
const char* getFileAccessLogName() { return gAccessFile.name; }
bool& playtestLogSwitch() { return gPlaytestOn; }
bool& fileAccessLogSwitch() { return gAccessOn; }
void restartPlaytestLog() { gPlaytestFile.firstWrite = true; }
