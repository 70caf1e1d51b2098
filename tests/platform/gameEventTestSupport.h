// Shared pieces of the application-object tests: records built in memory and
// an application object that remembers what it was handed.
#pragma once

#include <string>
#include <vector>

#include "platform/gameInterface.h"

namespace gameTest
{
/// A whole record of the given type and size (header filled, body zeroed).
std::vector<U8> makeRecord(U16 type, U16 size);
std::vector<U8> timeRecord(U32 elapsedMs);
/// A console record carrying text and its NUL.
std::vector<U8> consoleRecord(const std::string& text);
inline const Event& asEvent(const std::vector<U8>& bytes) { return *reinterpret_cast<const Event*>(bytes.data()); }

/// Remembers every record handed to it, as "type:detail" texts.
class RecordingGame : public GameInterface
{
public:
   std::vector<std::string> handled;
   /// Called from inside a handler (to post while draining).
   std::vector<U8> postFromHandler;

   void processTimeEvent(const TimeEvent* event) override;
   void processQuitEvent() override;
   void processConsoleEvent(const ConsoleEvent* event) override;
   void processScriptEvent(const ScriptEvent* event) override;
   void processConnectedNotifyEvent(const ConnectedNotifyEvent* event) override;
};
} // namespace gameTest
