// Fuzz targets of the Windows layer's Win32-free rules (FUZZ_COMMAND_LINE:
// the command-line split, the switches and the resolution preference;
// FUZZ_PATHS: the write confinement and the path composition).
#include <string>

#include "fuzzTarget.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winPathRules.h"

#if defined(FUZZ_COMMAND_LINE)
int fuzzOne(const U8* data, size_t size)
{
   // The rules read C texts: only the bytes before a NUL count.
   const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
   DynamicArray<char*> arguments;
   WinCommandLine::split(text.c_str(), arguments);
   for (const char* argument : arguments)
   {
      if (!*argument)
         fuzzFail("an empty argument");
      for (const char* c = argument; *c; c++)
         if (dIsspace(*c))
            fuzzFail("white space inside an argument");
   }
   WinCommandLine::readSwitches(S32(arguments.size()), const_cast<const char**>(arguments.begin()));
   WinCommandLine::freeArguments(arguments);
   const Resolution mode = WinCommandLine::parseResolution(text.c_str());
   if (mode.w == 0 || mode.h == 0 || mode.bpp == 0)
      fuzzFail("a resolution without a size");
   if (WinCommandLine::isWebAddress(text.c_str()) && text.find_first_of(" \t\"") != std::string::npos)
      fuzzFail("a web address with a space or quote");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("switches", "-nouserdir  test.tmp.cs \"C:/My Games\" -testScripts tests");
   seeds.add("resolution", "1024x768");
   seeds.add("resolution3", "1024 768 32");
   seeds.add("url", "https://example.org/page?x=1");
}
#elif defined(FUZZ_PATHS)
namespace
{
const char* const UserFolder = "C:/Users/p/AppData/Local/VelmoraGames/DunmarshEp1";
const char* const WorkingDirectory = "D:/Games/Halcyne";

bool hasParentComponent(const std::string& path)
{
   size_t start = 0;
   for (size_t i = 0; i <= path.size(); i++)
      if (i == path.size() || path[i] == '/' || path[i] == '\\')
      {
         if (path.compare(start, i - start, "..") == 0 && i - start == 2)
            return true;
         start = i + 1;
      }
   return false;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   const std::string path(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
   const WinPaths::WriteCheck check = WinPaths::checkWritable(path.c_str(), UserFolder, WorkingDirectory);
   if (check == WinPaths::WriteCheck::Allowed)
   {
      if (hasParentComponent(path))
         fuzzFail("a parent component was allowed");
      if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0)
         fuzzFail("a network path was allowed");
   }
   char full[WinPaths::MaxPath];
   if (WinPaths::makeFullPath(full, sizeof(full), WorkingDirectory, path.c_str()))
   {
      if (dStrlen(full) >= sizeof(full) || dStrchr(full, '\\'))
         fuzzFail("a composed path was cut or kept a backslash");
   }
   else if (full[0] != 0)
      fuzzFail("a refused path left text behind");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("relative", "saves/slot1.sav");
   seeds.add("parent", "saves/../../x");
   seeds.add("device", "logs/NUL.txt");
   seeds.add("drive", "D:/Games/Halcyne/prefs.cs");
   seeds.add("stream", "prefs.cs:hidden");
   seeds.add("unc", "\\\\server\\share");
}
#endif
