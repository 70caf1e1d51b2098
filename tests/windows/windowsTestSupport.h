// What the Windows tests under wine share: the engine's console made once
// for the program, a game that keeps the records posted to it, the console
// lines printed, and a message pump for the notices windows get.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"

namespace winTest
{
/// Keeps a copy of every record posted to it.
class RecordingGame : public GameInterface
{
public:
   void postEvent(const Event& event) override;
   void clear();
   std::vector<InputEvent> inputs() const;
   /// The records of one type, each as its bytes.
   std::vector<std::vector<U8>> recordsOf(U16 type) const;

   std::vector<std::vector<U8>> records;
};

/// The program's recording game, made the application object again.
RecordingGame& game();

/// Every console line since the last clearLines, and those at error level.
extern std::vector<std::string> gLines;
extern std::vector<std::string> gErrors;
void clearLines();
bool hasLine(const std::string& line);
/// How many printed lines equal line.
U32 countLines(const std::string& line);

/// Dispatches this thread's messages until done() or ms have passed; done() answers.
template <class Done>
bool pumpUntil(Done done, U32 ms)
{
   const DWORD start = GetTickCount();
   while (!done())
   {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      {
         TranslateMessage(&message);
         DispatchMessageW(&message);
      }
      if (done() || GetTickCount() - start >= ms)
         break;
      Sleep(5);
   }
   return done();
}
} // namespace winTest
