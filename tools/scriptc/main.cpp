#include "platform/platform.h"
#include "scriptCompiler.h"
#include "scriptRun.h"

int main(int argc, const char** argv)
{
   // "scriptc -run file.cs ...": compile and execute instead of writing ".dso" files.
   if (argc >= 2 && dStrcmp(argv[1], "-run") == 0)
      return runScripts(argc - 2, argv + 2);
   return runScriptCompiler(argc, argv);
}
