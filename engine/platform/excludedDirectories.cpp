// The process-wide list of folder names the file listings skip (the same on
// every platform).
#include <string>
#include <vector>

#include "platform/platformFile.h"

namespace
{
std::vector<std::string>& excludedDirectories()
{
   static std::vector<std::string> names;
   return names;
}
} // namespace

void Platform::addExcludedDirectory(const char* name)
{
   if (name)
      excludedDirectories().push_back(name);
}

void Platform::clearExcludedDirectories() { excludedDirectories().clear(); }

bool Platform::isExcludedDirectory(const char* name)
{
   for (const std::string& excluded : excludedDirectories())
      if (excluded == name)
         return true;
   return false;
}
