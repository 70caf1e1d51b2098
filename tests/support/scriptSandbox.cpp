#include "support/scriptSandbox.h"

#include <string>
#include <unordered_map>

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/interpreter.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"
#include "sim/simDataBlock.h"
#include "support/testSupport.h"

namespace testSupport
{
namespace
{
const char* doNothing(SimObject*, S32, const char**) { return ""; }

/// eval as the console's, but its code block has a name of its own.
const char* namedEval(SimObject*, S32, const char** argv)
{
   return CodeBlock::compileAndRun(uniqueScriptName("sandbox/eval"), argv[1], false, 0);
}

/// The functions (namespace "" for global ones) a script under test must not
/// reach: they quit, write or delete files, run files, open sockets or stop
/// in the debugger.
const struct
{
   const char* space;
   const char* name;
} Replaced[] = {
   {"", "quit"},           {"", "restartInstance"},      {"", "quitWithErrorMessage"},
   {"", "exec"},           {"", "compile"},              {"", "export"},
   {"", "setLogMode"},     {"", "saveJournal"},          {"", "playJournal"},
   {"", "createPath"},     {"", "fileDelete"},           {"", "pathCopy"},
   {"", "png2jpg"},        {"", "WriteAchievement"},     {"", "FlushSavedAchievements"},
   {"", "ResetSavedAchievements"}, {"", "gotoWebPage"},  {"", "debug_debugbreak"},
   {"", "setNetPort"},     {"", "createCanvas"},         {"", "AddArchive"},
   {"", "setScreenMode"},  {"", "toggleFullScreen"},     {"", "setDisplayDevice"},
   {"", "redbookOpen"},    {"", "FMODInit"},             {"", "FMODReInit"},
   {"SimObject", "save"},  {"ActionMap", "save"},        {"FileObject", "openForWrite"},
   {"FileObject", "openForAppend"}, {"ConsoleLogger", "attach"}, {"TCPObject", "connect"},
   {"TCPObject", "listen"}, {"NetConnection", "connect"},
};
/// The console keeps no lines in memory: a run may print thousands.
void keepNoLog()
{
   Con::setVariable("$Con::logBufferEnabled", "0");
   Con::clearLog();
}

/// The globals as the sandbox started, by name: each run starts from them.
std::unordered_map<StringTableEntry, std::string>& startingGlobals()
{
   static std::unordered_map<StringTableEntry, std::string> globals;
   return globals;
}

void rememberGlobals()
{
   for (Dictionary::Entry* entry : gEvalState.globalVars.listEntries())
      startingGlobals()[entry->name] = entry->getText();
}

/// Globals a run made go (memory would grow with every input otherwise);
/// those it changed get their starting values back. Engine variables bound
/// meanwhile stay.
void restoreGlobals()
{
   Dictionary& globals = gEvalState.globalVars;
   for (Dictionary::Entry* entry : globals.listEntries())
   {
      const auto kept = startingGlobals().find(entry->name);
      if (kept == startingGlobals().end())
      {
         if (!entry->isBound())
            globals.remove(entry);
      }
      else if (kept->second != entry->getText())
         entry->setText(kept->second.c_str());
   }
}
} // namespace

StringTableEntry uniqueScriptName(const char* stem)
{
   static U32 next = 0;
   char name[256];
   dSprintf(name, sizeof(name), "%s%u.cs", stem, next++);
   return StringTable::insert(name);
}

void startScriptSandbox()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   startConsole();
   Sim::init();
   for (const auto& r : Replaced)
      Con::addCommand(r.space[0] ? r.space : nullptr, r.name, doNothing, "", 0, 0);
   Con::addCommand(nullptr, "eval", namedEval, "", 2, 2);
   keepNoLog();
   rememberGlobals();
}

SandboxRun::SandboxRun(U64 budget) : mFirstNewId(Sim::takeNextObjectId())
{
   Interpreter::setRunBudget(budget);
}

SandboxRun::~SandboxRun()
{
   // Deleting runs the objects' onRemove scripts: they get a budget of their own.
   Interpreter::setRunBudget(DefaultBudget);
   const U32 end = Sim::takeNextObjectId();
   for (U32 id = mFirstNewId; id != end; ++id)
      if (SimObject* object = Sim::findObject(id))
         object->deleteObject();
   // Data blocks take ids of their own range; every one was made by a run.
   if (SimGroup* blocks = Sim::getDataBlockGroup())
      for (U32 n = blocks->size(); n > 0 && !blocks->empty(); --n)
         blocks->last()->deleteObject();
   Interpreter::setRunBudget(0);
   restoreGlobals(); // a script may have turned the log back on, too
   keepNoLog();
}
} // namespace testSupport
