/*
 * Captures what the engine sends out during a test, so that assertions can look at it afterwards.
 * The global test environment starts the string table and console and hooks in a consumer that
 * appends to the shared line lists. Posted events are stored as raw bytes and turned back into
 * typed values on request. Nothing empties these stores by itself, so a test clears lines and
 * records before it counts them.
 */
#include "windowsTestSupport.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "core/stringTable.h"
#include "platformWindows/winState.h"

namespace winTest
{
std::vector<std::string> gLines;
std::vector<std::string> gErrors;

void RecordingGame::postEvent(const Event& event)
{
   const U8* bytes = reinterpret_cast<const U8*>(&event);
   // event.size covers the whole derived event, so the bytes past the Event base are kept too.
   records.emplace_back(bytes, bytes + event.size);
}

void RecordingGame::clear() { records.clear(); }

std::vector<InputEvent> RecordingGame::inputs() const
{
   std::vector<InputEvent> events;
   for (const std::vector<U8>& record : recordsOf(InputEventType))
   {
      InputEvent event;
      dMemcpy(&event, record.data(), sizeof(event));
      events.push_back(event);
   }
   return events;
}

std::vector<std::vector<U8>> RecordingGame::recordsOf(U16 type) const
{
   std::vector<std::vector<U8>> found;
   for (const std::vector<U8>& record : records)
      if (reinterpret_cast<const Event*>(record.data())->type == type)
         found.push_back(record);
   return found;
}

RecordingGame& game()
{
   static RecordingGame* recording = new RecordingGame;
   // Assigned on every call, so a test that replaced Game gets the recorder back.
   Game = recording;
   return *recording;
}

void clearLines()
{
   gLines.clear();
   gErrors.clear();
}

bool hasLine(const std::string& line) { return countLines(line) > 0; }

U32 countLines(const std::string& line)
{
   U32 count = 0;
   for (const std::string& printed : gLines)
      count += printed == line;
   return count;
}

namespace
{
void capture(U32 level, const char* text)
{
   gLines.push_back(text);
   // Errors land in both lists.
   if (level == ConsoleLevelError)
      gErrors.push_back(text);
}

/// The console, the string table and the window classes, once for the program.
class Environment : public ::testing::Environment
{
public:
   void SetUp() override
   {
      StringTable::create();
      Con::init();
      Con::addConsumer(capture);
      gWinState.instance = GetModuleHandleW(nullptr);
      game();
   }
};

const bool gRegistered = (::testing::AddGlobalTestEnvironment(new Environment), true);
} // namespace
} // namespace winTest
