/*
 * Turns platform events into subsystem calls, with one time event running one complete frame. The
 * handlers keep no state in the object: what must last between frames sits in globals here, and
 * many subsystems are reached through the gameServices() table. One count of canvas frames serves
 * both frame skipping and journal numbering, so starting a journal stores an offset instead of
 * clearing the count. Scripts can change the bound settings between frames, so the code that reads
 * them has to cope with any value.
 */
#include "game/demoGame.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/gameFunctions.h"
#include "game/gameServices.h"
#include "game/testDriver.h"
#include "net/net.h"
#include "platform/platform.h"
#include "platform/platformProcess.h"
#include "sim/simBase.h"

F32 gTimeScale = 1.0f;
S32 gTimeAdvance = 0;
S32 gFrameSkip = 0;
U32 gRenderCounter = 0;

namespace
{
/// Canvas frames so far; "frameSkip" counts them.
U32 gFrameCount = 0;
/// gFrameCount when the journal started.
U32 gJournalStartFrame = 0;
FrameRateCounter gFrameRate;
// Kept non-null, since setGameRealClock swaps null for the platform clock; callers therefore use
// it without a test.
U32 (*gGameRealClock)() = Platform::getRealMilliseconds;

bool processListsPaused() { return askService(gameServices().processListsPaused); }
} // namespace

void bindFrameVariables()
{
   Con::addVariable("timeScale", TypeF32, &gTimeScale);
   Con::addVariable("timeAdvance", TypeS32, &gTimeAdvance);
   Con::addVariable("frameSkip", TypeS32, &gFrameSkip);
}

// A positive timeAdvance wins outright: neither the elapsed time nor timeScale then matters.
U32 computeFrameDelta(U32 elapsedMs)
{
   // The simulation clock only moves forward: negative settings count as
   // unset ("timeAdvance") or as a zero result ("timeScale").
   if (gTimeAdvance > 0)
      return U32(gTimeAdvance);
   // Worked in F64 so large products stay exact enough to compare: 32 ms at scale 0.5 gives 16.
   const F64 scaled = F64(elapsedMs) * gTimeScale;
   // The negated test also catches a NaN scale. Results below 1 ms become 1, so 10 ms at scale
   // 0.05 (0.5 ms) still moves the simulation on.
   if (!(scaled >= 1.0))
      return 1;
   // Converting a double beyond the U32 range is undefined, so the limit is tested before the
   // cast.
   return scaled >= F64(U32_MAX) ? U32_MAX : U32(scaled);
}

// Only counters go back; the three bound settings and the chosen real-time clock stay as they are.
void resetFrameCounters()
{
   gFrameCount = 0;
   gJournalStartFrame = 0;
   gRenderCounter = 0;
   gFrameRate.reset();
}

U32 getJournalFrameNumber() { return gFrameCount - gJournalStartFrame; }

void setGameRealClock(U32 (*clock)()) { gGameRealClock = clock ? clock : Platform::getRealMilliseconds; }

void FrameRateCounter::update(F32 realNow, F32 virtualNow)
{
   // The first frame only sets the starting points, because there is no earlier time to take a
   // difference from.
   if (!mStarted)
   {
      mStarted = true;
      mRealStart = realNow;
      mVirtualStart = virtualNow;
      mLastReal = mLastVirtual = mRealFrameTime = mVirtualFrameTime = mFrameCount = 0;
      mNextReport = mRealStart + 0.25f;
   }
   mFrameCount += 1;
   if (mFrameCount > 1)
   {
      // Each frame moves the average 7% of the way to the newest frame time. It climbs from 0, so
      // steady 20 ms frames give 1.4 ms after the first step and approach 20 ms over the following
      // ones.
      mRealFrameTime = mRealFrameTime * 0.93f + (realNow - mLastReal) * 0.07f;
      mVirtualFrameTime = mVirtualFrameTime * 0.93f + (virtualNow - mLastVirtual) * 0.07f;
   }
   mLastReal = realNow;
   mLastVirtual = virtualNow;
   // mNextReport lies 0.25 s ahead and must be passed by more than 0.5 s, so reports come over
   // 0.75 s apart.
   if (realNow - mNextReport > 0.5f)
   {
      char text[32];
      dSprintf(text, sizeof(text), "%4.1f", mRealFrameTime > 0 ? 1.0f / mRealFrameTime : 0.0f);
      Con::setVariable("fps::real", text);
      dSprintf(text, sizeof(text), "%4.1f", mVirtualFrameTime > 0 ? 1.0f / mVirtualFrameTime : 0.0f);
      Con::setVariable("fps::virtual", text);
      mNextReport = realNow + 0.25f;
   }
}

void DemoGame::processTimeEvent(const TimeEvent* event)
{
   const GameServices& services = gameServices();
   // After a stall of 5000 ms the frame counts only 1024 ms, and the rest is dropped, not carried
   // over.
   const U32 elapsed = event->elapsedTime < MaxFrameElapsedMs ? event->elapsedTime : MaxFrameElapsedMs;
   const U32 delta = computeFrameDelta(elapsed);

   // The platform's virtual time follows the clamped real time, not delta.
   Platform::advanceTime(elapsed);
   callService(services.advanceToonRamps, F32(delta) * 0.001f);

   // Server side, the simulation clock, then the client side (game/gameFunctions.h).
   gameServerProcess(delta);
   callService(services.processServerConnections);
   // Paused process lists also hold the simulation clock, unless processListsKeepSimRunning
   // answers yes. The server and client steps around it are called either way.
   if (!processListsPaused() || askService(services.processListsKeepSimRunning))
      callService(services.advanceSimulation, delta);
   gameClientProcess(delta);
   callService(services.processClientConnection);

   callService(services.purgeShadowCache);

   if (askService(services.canvasExists))
   {
      // With frameSkip 3, frames 0, 3 and 6 are drawn and the others skipped. Testing for a
      // positive value first also keeps the modulus from dividing by 0.
      const bool skip = gFrameSkip > 0 && gFrameCount % U32(gFrameSkip) != 0;
      gRenderCounter++;
      callService(services.renderCanvasFrame, skip, true);
      // Counted after the skip decision but before watchFrame, so the first canvas frame tests as
      // 0 and is reported as 1.
      gFrameCount++;
      watchFrame(getJournalFrameNumber());
   }

   callService(services.checkNetTimeouts);

   // Virtual time moved by the clamped real time, so timeScale and timeAdvance do not affect
   // fps::virtual or Sim::Time.
   gFrameRate.update(F32(gGameRealClock()) * 0.001f, F32(Platform::getVirtualMilliseconds()) * 0.001f);
   Con::setFloatVariable("Sim::Time", F32(Platform::getVirtualMilliseconds()) * 0.001f);
}

void DemoGame::textureKill() { callService(gameServices().textureZombify); }
void DemoGame::textureResurrect() { callService(gameServices().textureResurrect); }

void DemoGame::refreshWindow()
{
   if (askService(gameServices().canvasExists))
      callService(gameServices().canvasResetUpdateRegions);
}

void DemoGame::processPacketReceiveEvent(const PacketReceiveEvent* event)
{
   callService(gameServices().processPacketReceive, event);
}

void DemoGame::processMouseMoveEvent(const MouseMoveEvent* event)
{
   if (askService(gameServices().canvasExists))
      callService(gameServices().canvasProcessMouseMoveEvent, event);
}

void DemoGame::processInputEvent(const InputEvent* event)
{
   // An unset handler pointer counts as not taking the event, which then falls through to the next
   // stage.
   const GameServices& services = gameServices();
   if (services.globalActionMapHandle && services.globalActionMapHandle(event))
      return;
   if (askService(services.canvasExists) && services.canvasProcessInputEvent && services.canvasProcessInputEvent(event))
      return;
   if (services.actionMapsHandle)
      services.actionMapsHandle(event);
}

void DemoGame::processConsoleEvent(const ConsoleEvent* event)
{
   // A call of the global script function "eval", run when the simulation next advances.
   const char* argv[2] = {"eval", event->data};
   // The typed text travels as an argument, not pasted into a script line, so its quotes need no
   // escaping here.
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(2, argv, false), Sim::getCurrentTime());
}

void DemoGame::processScriptEvent(const ScriptEvent* event) { Con::evaluate(event->text); }

void DemoGame::processConnectedAcceptEvent(const ConnectedAcceptEvent* event)
{
   callService(gameServices().processConnectedAccept, event);
}

void DemoGame::processConnectedReceiveEvent(const ConnectedReceiveEvent* event)
{
   callService(gameServices().processConnectedReceive, event);
}

void DemoGame::processConnectedNotifyEvent(const ConnectedNotifyEvent* event)
{
   callService(gameServices().processConnectedNotify, event);
}

// ---- console functions of the application object ---------------------------------

ConsoleFunction(lockMouse, void, 2, 2, "") { Platform::setMouseLocked(dAtob(argv[1])); }

ConsoleFunction(setNetPort, bool, 2, 2, "") { return NetOpenPort(dAtoi(argv[1])); }

// The frames of a journal count from its start.
ConsoleFunction(saveJournal, void, 2, 2, "")
{
   if (!Game)
      return;
   Game->journalRecord(argv[1]);
   // If 500 canvas frames have passed, 500 is stored and the next one is numbered 1.
   gJournalStartFrame = gFrameCount;
}

ConsoleFunction(playJournal, void, 2, 3, "")
{
   if (!Game)
      return;
   // The optional second argument counts as false when left out.
   Game->journalPlay(argv[1], argc > 2 && dAtob(argv[2]));
   gJournalStartFrame = gFrameCount;
}

ConsoleFunction(setShapeTexturePath, void, 2, 2, "") { callService(gameServices().setShapeTexturePath, argv[1]); }

ConsoleFunction(doContextCycle, void, 0, 0, "")
{
   if (!Game)
      return;
   // The order matters: textures are released first, then brought back, within the one call.
   Game->textureKill();
   Game->textureResurrect();
}

ConsoleFunction(getSimTime, S32, 1, 1, "") { return S32(Sim::getCurrentTime()); }

ConsoleFunction(getRealTime, S32, 1, 1, "") { return S32(gGameRealClock()); }
