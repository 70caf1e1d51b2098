#include "scriptRun.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "net/netStringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"

namespace
{
void printToTerminal(U32 level, const char* text)
{
   std::FILE* out = level == ConsoleLevelNormal ? stdout : stderr;
   std::fputs(text, out);
   std::fputc('\n', out);
}

bool runScript(const char* path)
{
   // Relative paths mean the current directory, not the engine's user folder.
   const std::string absolute = std::filesystem::absolute(path).string();
   FileStream stream;
   std::vector<char> text;
   if (!stream.open(absolute.c_str(), File::FileRead))
   {
      Con::errorf("scriptc: cannot read %s", path);
      return false;
   }
   text.assign(size_t(stream.getStreamSize()) + 1, 0);
   if (text.size() > 1 && !stream.read(U32(text.size() - 1), text.data()))
   {
      Con::errorf("scriptc: cannot read %s", path);
      return false;
   }
   stream.close();
   // A syntax error is reported by the compiler. "cs" also sets $ScriptError;
   // "bas" leaves it alone, so the parser's own flag counts as well.
   Con::setVariable("$ScriptError", "");
   syntaxErrorSeen = false;
   Con::evaluate(text.data(), false, path);
   return Con::getVariable("$ScriptError")[0] == 0 && !syntaxErrorSeen;
}
} // namespace

void startScriptRuntime()
{
   StringTable::create();
   if (!Con::isActive())
      Con::init();
   NetStringTable::create();
   Sim::init();
}

int runScripts(int count, const char** paths)
{
   Con::addConsumer(printToTerminal);
   startScriptRuntime();
   bool ok = true;
   for (int i = 0; i < count; i++)
      ok = runScript(paths[i]) && ok;
   Sim::shutdown();
   Con::removeConsumer(printToTerminal);
   return ok ? 0 : 1;
}
