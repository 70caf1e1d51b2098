/*
 * Builds event records as raw bytes, a 4-byte header of type and size followed by the body, and
 * notes the records the dispatcher hands back as short texts, so that tests can compare plain
 * strings.
 */
#include "gameEventTestSupport.h"

#include <cstring>

namespace gameTest
{
std::vector<U8> makeRecord(U16 type, U16 size)
{
   // At least a whole header is allocated, so a record declaring size 0 or 3 can still be read as
   // an Event; the header keeps the declared size.
   std::vector<U8> bytes(size < sizeof(Event) ? sizeof(Event) : size, 0);
   Event header{type, size};
   std::memcpy(bytes.data(), &header, sizeof(header));
   return bytes;
}

std::vector<U8> timeRecord(U32 elapsedMs)
{
   std::vector<U8> bytes = makeRecord(TimeEventType, sizeof(TimeEvent));
   std::memcpy(bytes.data() + 4, &elapsedMs, 4);
   return bytes;
}

std::vector<U8> consoleRecord(const std::string& text)
{
   // 4 header bytes, the text and its NUL: "echo(1);" makes 4 + 8 + 1 = 13.
   std::vector<U8> bytes = makeRecord(ConsoleEventType, U16(5 + text.size()));
   std::memcpy(bytes.data() + 4, text.c_str(), text.size() + 1);
   return bytes;
}

void RecordingGame::processTimeEvent(const TimeEvent* event)
{
   handled.push_back("time:" + std::to_string(event->elapsedTime));
   if (!postFromHandler.empty())
   {
      // The swap empties postFromHandler before posting, so later time events post nothing more.
      std::vector<U8> record;
      record.swap(postFromHandler);
      postEvent(asEvent(record));
   }
}

void RecordingGame::processQuitEvent()
{
   handled.push_back("quit");
   GameInterface::processQuitEvent();
}

void RecordingGame::processConsoleEvent(const ConsoleEvent* event)
{
   handled.push_back(std::string("console:") + event->data);
}

void RecordingGame::processScriptEvent(const ScriptEvent* event) { handled.push_back(std::string("script:") + event->text); }

void RecordingGame::processConnectedNotifyEvent(const ConnectedNotifyEvent* event)
{
   handled.push_back("notify:" + std::to_string(event->state) + "," + std::to_string(event->tag));
}
} // namespace gameTest
