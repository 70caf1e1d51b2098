/*
 * Holds the process-wide state that tests share: the console and resource start-up, each run once
 * behind a static flag, and one list of console lines. Each ConsoleCapture reads and clears that
 * same list, which a single registered consumer fills while at least one capture exists.
 * TempFolder and ScopedEnvironment make their change in the constructor and undo it in the
 * destructor. The file and command helpers report failure through their results: false, empty or
 * -1.
 */
#include "support/testSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/startupServices.h"

namespace testSupport
{
namespace
{
std::vector<ConsoleLine> gLines;
U32 gCaptures = 0;

void capture(U32 level, const char* text) { gLines.push_back(ConsoleLine{level, text}); }
} // namespace

void startConsole()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   // mkdtemp replaces the six X characters in place, so they must end the name and the string must
   // be writable. HOME has to change before Con::init, or the console would start with the user's
   // real home.
   std::string home = (std::filesystem::temp_directory_path() / "engine_homeXXXXXX").string();
   if (mkdtemp(home.data()))
      setenv("HOME", home.c_str(), 1);
   StringTable::create();
   if (!Con::isActive())
      Con::init();
}

void startResourceServices()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   startConsole();
   // An allocator that already has a size is kept; otherwise it gets 3 << 20 = 3145728 bytes.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
   resetStartupServices();
   startupServices().registerResourceTypes(ResourceMgr::GetShared());
}

ConsoleCapture::ConsoleCapture()
{
   // Only the step from 0 to 1 registers the consumer; a nested capture raises the count to 2 and
   // shares it.
   if (gCaptures++ == 0)
      Con::addConsumer(capture);
   // The list is shared, so this also empties what an outer capture had recorded so far.
   gLines.clear();
}

ConsoleCapture::~ConsoleCapture()
{
   if (--gCaptures == 0)
      Con::removeConsumer(capture);
}

const std::vector<ConsoleLine>& ConsoleCapture::lines() const { return gLines; }

std::string ConsoleCapture::joined() const
{
   std::string all;
   // The separator depends on the text gathered so far, so leading empty lines leave no line
   // break: "" then "a" gives "a".
   for (const ConsoleLine& line : gLines)
      all += (all.empty() ? "" : "\n") + line.text;
   return all;
}

std::vector<std::string> ConsoleCapture::at(U32 level) const
{
   std::vector<std::string> texts;
   for (const ConsoleLine& line : gLines)
      if (line.level == level)
         texts.push_back(line.text);
   return texts;
}

bool ConsoleCapture::mentions(const std::string& text) const { return count(text) > 0; }

// Counts lines, not occurrences: a line "aa aa" adds 1 for "aa". An empty text matches each line.
size_t ConsoleCapture::count(const std::string& text) const
{
   size_t n = 0;
   for (const ConsoleLine& line : gLines)
      n += line.text.find(text) != std::string::npos;
   return n;
}

void ConsoleCapture::clear() { gLines.clear(); }

TempFolder::TempFolder(const char* prefix)
{
   std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
   if (mkdtemp(pattern.data()))
      mPath = pattern;
}

TempFolder::~TempFolder()
{
   std::error_code error;
   if (!mPath.empty())
      std::filesystem::remove_all(mPath, error);
}

bool writeFile(const std::string& path, const void* data, size_t size)
{
   // The error is not looked at here: when the folder can't be made, the open below fails and the
   // result is false.
   std::error_code error;
   const std::filesystem::path parent = std::filesystem::path(path).parent_path();
   if (!parent.empty())
      std::filesystem::create_directories(parent, error);
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out.write(static_cast<const char*>(data), std::streamsize(size));
   return bool(out);
}

int runCommand(const std::string& command, std::string* output)
{
   FILE* pipe = popen(command.c_str(), "r");
   if (!pipe)
      return -1;
   char block[4096];
   size_t got;
   // Reads to the end even without an output string, so that the command can't block on a full
   // pipe.
   while ((got = fread(block, 1, sizeof(block), pipe)) > 0)
      if (output)
         output->append(block, got);
   const int status = pclose(pipe);
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : mName(name)
{
   const char* old = std::getenv(name);
   mHad = old != nullptr;
   // mHad tells a variable that was unset from one that was set to an empty value; mSaved is ""
   // for both.
   mSaved = old ? old : "";
   if (value)
      setenv(name, value, 1);
   else
      unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
   if (mHad)
      setenv(mName.c_str(), mSaved.c_str(), 1);
   else
      unsetenv(mName.c_str());
}

std::vector<U8> readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path)
{
   const std::vector<U8> bytes = readFile(path);
   return std::string(bytes.begin(), bytes.end());
}
} // namespace testSupport
