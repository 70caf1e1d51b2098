#include "game/testDriver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scriptLoader.h"
#include "core/dynamicArray.h"
#include "platform/platformFile.h"

namespace
{
TestScriptTally* gTally = nullptr;

bool startsWith(const char* text, const char* prefix) { return dStrncmp(text, prefix, dStrlen(prefix)) == 0; }

void countReportLine(U32, const char* text)
{
   if (!gTally)
      return;
   if (startsWith(text, "PASS "))
      gTally->passed++;
   else if (startsWith(text, "FAIL "))
      gTally->failed++;
}

bool isTestScript(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".cs") == 0; }

/// The "*.cs" names of folder, sorted, each once (a name may be in the user folder and the working one).
bool listTestScripts(const char* folder, std::vector<std::string>& names)
{
   DynamicArray<FileInfo> files;
   if (!Platform::collectFiles(folder, files, 0))
      return false;
   for (const FileInfo& file : files)
      if (isTestScript(file.fileName))
         names.push_back(file.fileName);
   std::sort(names.begin(), names.end());
   names.erase(std::unique(names.begin(), names.end()), names.end());
   return true;
}
} // namespace

const char* findTestScriptFolder(S32 argc, const char** argv)
{
   const char* folder = nullptr;
   for (S32 i = 0; i + 1 < argc; i++)
      if (dStrcmp(argv[i], "-testScripts") == 0)
         folder = argv[i + 1];
   return folder;
}

TestScriptTally runTestScripts(const char* folder)
{
   TestScriptTally tally;
   std::vector<std::string> names;
   if (!listTestScripts(folder, names))
      Con::errorf("Test scripts: cannot list the folder %s", folder);
   gTally = &tally;
   Con::addConsumer(countReportLine);
   for (const std::string& name : names)
   {
      const std::string path = std::string(folder) + "/" + name;
      // A script that cannot be read or compiled has failed (the line is counted).
      if (!Con::executeFile(path.c_str(), false, false))
         Con::printf("FAIL %s did not run", path.c_str());
   }
   Con::removeConsumer(countReportLine);
   gTally = nullptr;
   Con::printf("Test scripts: %u passed, %u failed", tally.passed, tally.failed);
   return tally;
}
