#include "scriptCompiler.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/basSyntax.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
void printToTerminal(U32 level, const char* text)
{
   std::FILE* out = level == ConsoleLevelNormal ? stdout : stderr;
   std::fputs(text, out);
   std::fputc('\n', out);
}

/// The whole file as a zero-terminated text; false when it cannot be read.
bool readSource(const char* path, std::vector<char>& text)
{
   FileStream stream;
   if (!stream.open(path, File::FileRead))
      return false;
   const U32 size = stream.getStreamSize();
   text.assign(size_t(size) + 1, 0);
   return size == 0 || stream.read(size, text.data());
}

bool compileFile(const char* path)
{
   // The engine's files resolve relative paths against the user folder; a
   // command-line tool means the current directory.
   const std::string absolute = std::filesystem::absolute(path).string();
   std::vector<char> text;
   if (!readSource(absolute.c_str(), text))
   {
      Con::errorf("scriptc: cannot read %s", path);
      return false;
   }
   // Built at full length: a cut name could be the source itself and overwrite it.
   const std::string codeFileName = absolute + ".dso";
   bool sizeMismatch = false;
   return CodeBlock::compile(codeFileName.c_str(), StringTable::insert(path), text.data(), &sizeMismatch) &&
          !sizeMismatch;
}
} // namespace

int runScriptCompiler(int argc, const char** argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr, "usage: scriptc file.cs...\n");
      return 2;
   }
   StringTable::create();
   registerCsSyntax();
   registerBasSyntax();
   Con::addConsumer(printToTerminal);
   bool ok = true;
   for (int i = 1; i < argc; i++)
      ok = compileFile(argv[i]) && ok;
   Con::removeConsumer(printToTerminal);
   return ok ? 0 : 1;
}
