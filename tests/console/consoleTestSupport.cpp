#include "consoleTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace consoleTest
{
namespace
{
std::vector<PrintedLine> gLines;
U32 gCaptureCount = 0;

void capture(U32 level, const char* text) { gLines.push_back(PrintedLine{level, text}); }
} // namespace

void startConsole()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   // Files the console writes (console.log, exports) go to a private home.
   char home[] = "/tmp/console_testsXXXXXX";
   if (mkdtemp(home))
      setenv("HOME", home, 1);
   StringTable::create();
   Con::init();
}

CapturePrints::CapturePrints()
{
   if (gCaptureCount++ == 0)
      Con::addConsumer(capture);
   gLines.clear();
}

CapturePrints::~CapturePrints()
{
   if (--gCaptureCount == 0)
      Con::removeConsumer(capture);
}

const std::vector<PrintedLine>& CapturePrints::lines() const { return gLines; }

std::string CapturePrints::joined() const
{
   std::string all;
   for (const PrintedLine& line : gLines)
      all += (all.empty() ? "" : "\n") + line.text;
   return all;
}

void CapturePrints::clear() { gLines.clear(); }
} // namespace consoleTest
