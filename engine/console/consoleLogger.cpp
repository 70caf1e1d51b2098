/*
 * Routes console lines to the files of the attached loggers. The console hands a line to one
 * shared callback, which walks the list that attaching adds to and detaching removes from, and
 * compares the line's level with each logger's own. A logger created by script gets its file name
 * from the script arguments and attaches there; one constructed in C++ with a file name stays
 * detached until attach is called.
 */
#include "console/consoleLogger.h"

#include <algorithm>
#include <vector>

#include "console/consoleTypes.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

IMPLEMENT_CONOBJECT(ConsoleLogger);

namespace
{
/// The attached loggers, in attach order.
std::vector<ConsoleLogger*>& attachedLoggers()
{
   // Built on first use, so a logger made during static initialization already finds the list
   // ready.
   static std::vector<ConsoleLogger*> loggers;
   return loggers;
}

bool gConsumerRegistered = false;

const EnumTable::Enums LevelLabels[] = {
   {ConsoleLevelNormal, "normal"},
   {ConsoleLevelWarning, "warning"},
   {ConsoleLevelError, "error"},
};
EnumTable LevelTable(3, LevelLabels);
} // namespace

ConsoleLogger::ConsoleLogger(const char* fileName, bool append)
    : mAppend(append), mFileName(fileName ? StringTable::insert(fileName) : nullptr)
{
   init();
}

ConsoleLogger::~ConsoleLogger()
{
   init();
   // The list holds plain pointers, so the logger must leave it before it goes, or logCallback
   // would follow a dangling one.
   if (mAttached)
      detach();
}

void ConsoleLogger::init()
{
   if (gConsumerRegistered)
      return;
   gConsumerRegistered = true;
   Con::addConsumer(logCallback);
}

void ConsoleLogger::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Logging");
   addField("level", TypeEnum, Offset(mLevel, ConsoleLogger), 1, &LevelTable);
   endGroup("Logging");
}

bool ConsoleLogger::processArguments(S32 argc, const char** argv)
{
   if (argc == 0)
      return false;
   mFileName = StringTable::insert(argv[0]);
   // Append is read only when exactly two arguments came; with one, the file is opened for
   // overwriting.
   mAppend = argc == 2 && dAtob(argv[1]);
   attach();
   return true;
}

bool ConsoleLogger::attach()
{
   if (!mFileName || !mFileName[0])
   {
      Con::errorf(ConsoleTypeGeneral, "ConsoleLogger failed to attach: no filename supplied.");
      return false;
   }
   init();
   if (mAttached)
      return false;
   if (Platform::isWritablePath(mFileName))
      mStream.open(mFileName, mAppend ? File::FileWriteAppend : File::FileWrite);
   attachedLoggers().push_back(this);
   mAttached = true;
   return true;
}

bool ConsoleLogger::detach()
{
   init();
   if (!mAttached)
      return false;
   mStream.close();
   std::vector<ConsoleLogger*>& loggers = attachedLoggers();
   auto found = std::find(loggers.begin(), loggers.end(), this);
   if (found == loggers.end())
      return false;
   loggers.erase(found);
   mAttached = false;
   return true;
}

void ConsoleLogger::logCallback(U32 level, const char* text)
{
   for (ConsoleLogger* logger : attachedLoggers())
      if (U32(logger->mLevel) <= level)
         logger->mStream.writeLine(text);
}

ConsoleMethod(ConsoleLogger, attach, bool, 2, 2, "") { return object->attach(); }
ConsoleMethod(ConsoleLogger, detach, bool, 2, 2, "") { return object->detach(); }
