#include "support/scriptSandbox.h"

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/interpreter.h"
#include "core/stringTable.h"
#include "sim/simBase.h"
#include "support/testSupport.h"

namespace testSupport
{
namespace
{
const char* doNothing(SimObject*, S32, const char**) { return ""; }

/// eval as the console's, but its code block is named: a block that the
/// functions it declares keep is then listed, and no leak when the program
/// ends without shutting the console down.
const char* namedEval(SimObject*, S32, const char** argv)
{
   return CodeBlock::compileAndRun(StringTable::insert("sandbox/eval.cs"), argv[1], false, 0);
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
} // namespace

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
   Interpreter::setRunBudget(0);
}
} // namespace testSupport
