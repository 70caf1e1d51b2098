// Fuzz target: a journal file played back through the game's application
// object (DemoGame): its records reach the frame, the console (typed lines
// run as script when the simulation advances), the action maps and the
// network layer. Scripts run in the sandbox (support/scriptSandbox.h).
#include <cstring>
#include <string>
#include <vector>

#include "../platform/gameEventTestSupport.h"
#include "core/fileStream.h"
#include "fuzzTarget.h"
#include "game/demoGame.h"
#include "game/gameServices.h"
#include "platform/platformInput.h"
#include "support/scriptSandbox.h"
#include "support/testSupport.h"

namespace
{
typedef std::vector<U8> Bytes;

/// The most records one input plays (a journal of tiny records stays quick).
constexpr int MaxSteps = 256;

const testSupport::TempFolder& folder()
{
   static const testSupport::TempFolder temp("journal_fuzz");
   return temp;
}

void setUp()
{
   testSupport::startScriptSandbox();
   resetGameServices();
   installNetworkServices();
}

Bytes operator+(Bytes a, const Bytes& b)
{
   a.insert(a.end(), b.begin(), b.end());
   return a;
}

template <typename Record> Bytes recordBytes(const Record& record)
{
   const U8* bytes = reinterpret_cast<const U8*>(&record);
   return Bytes(bytes, bytes + record.size);
}

Bytes keyRecord(U16 code, U8 action)
{
   return recordBytes(InputEvent::make(KeyboardDeviceType, 0, ObjectKey, code, action, action == ActionBreak ? 0.0f : 1.0f, 0));
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   const std::string path = folder().file("input.jrn");
   if (!testSupport::writeFile(path, data, size))
      fuzzFail("the journal file cannot be written");
   {
      testSupport::SandboxRun run;
      DemoGame game;
      if (!game.journalPlay(path.c_str(), false))
         fuzzFail("the journal file cannot be opened");
      for (int step = 0; step < MaxSteps && game.isJournalReading() && game.isRunning(); ++step)
         game.journalProcess();
      GameInterface::getJournalStream().close();
   }
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   using namespace gameTest;
   setUp();
   seeds.add("frames.jrn", timeRecord(16) + timeRecord(1024) + timeRecord(0));
   seeds.add("console.jrn", consoleRecord("$typed = 1 + 2; echo($typed);") + timeRecord(32) +
                                consoleRecord("new ActionMap(Keys); Keys.bind(keyboard, a, echo); Keys.push();") + timeRecord(16) +
                                keyRecord(KEY_A, ActionMake) + keyRecord(KEY_A, ActionBreak));
   Bytes quit = makeRecord(QuitEventType, sizeof(QuitEvent));
   seeds.add("quit.jrn", timeRecord(16) + quit + timeRecord(16));
   Bytes script = makeRecord(ScriptEventType, U16(4 + 12));
   std::memcpy(script.data() + 4, "echo(\"ok\");", 12);
   Bytes packet = makeRecord(PacketReceiveEventType, U16(PacketReceiveEvent::HeaderSize + 5));
   packet[PacketReceiveEvent::HeaderSize] = 1;
   seeds.add("mixed.jrn", script + timeRecord(16) + packet);
}
