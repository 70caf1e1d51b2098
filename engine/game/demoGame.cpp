#include "game/demoGame.h"

#include "console/console.h"
#include "console/consoleTypes.h"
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
U32 (*gGameRealClock)() = Platform::getRealMilliseconds;

/// Calls a service entry unless it is empty.
template <class... Params, class... Args>
void call(void (*service)(Params...), Args... args)
{
   if (service)
      service(args...);
}

bool ask(bool (*question)()) { return question && question(); }

bool processListsPaused() { return ask(gameServices().processListsPaused); }
} // namespace

void bindFrameVariables()
{
   Con::addVariable("timeScale", TypeF32, &gTimeScale);
   Con::addVariable("timeAdvance", TypeS32, &gTimeAdvance);
   Con::addVariable("frameSkip", TypeS32, &gFrameSkip);
}

U32 computeFrameDelta(U32 elapsedMs)
{
   // The simulation clock only moves forward: negative settings count as
   // unset ("timeAdvance") or as a zero result ("timeScale").
   if (gTimeAdvance > 0)
      return U32(gTimeAdvance);
   const F64 scaled = F64(elapsedMs) * gTimeScale;
   if (!(scaled >= 1.0))
      return 1;
   return scaled >= F64(U32_MAX) ? U32_MAX : U32(scaled);
}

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
      mRealFrameTime = mRealFrameTime * 0.93f + (realNow - mLastReal) * 0.07f;
      mVirtualFrameTime = mVirtualFrameTime * 0.93f + (virtualNow - mLastVirtual) * 0.07f;
   }
   mLastReal = realNow;
   mLastVirtual = virtualNow;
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
   const U32 elapsed = event->elapsedTime < MaxFrameElapsedMs ? event->elapsedTime : MaxFrameElapsedMs;
   const U32 delta = computeFrameDelta(elapsed);
   const F32 deltaSeconds = F32(delta) * 0.001f;

   // The platform's virtual time follows the clamped real time, not delta.
   Platform::advanceTime(elapsed);
   call(services.advanceToonRamps, deltaSeconds);

   // Server side.
   if (!processListsPaused())
   {
      call(services.stepPhysics, deltaSeconds);
      call(services.advanceServerProcessList, delta);
   }
   call(services.processServerConnections);

   if (!processListsPaused() || ask(services.processListsKeepSimRunning))
      call(services.advanceSimulation, delta);

   // Client side.
   call(services.advanceShapeViewer, delta);
   if (services.processTickables)
      services.processTickables(delta);
   if (!processListsPaused())
      call(services.advanceClientProcessList, delta);
   call(services.checkServerConnectionLag);
   call(services.updateAudio);
   call(services.processClientConnection);

   call(services.purgeShadowCache);

   if (ask(services.canvasExists))
   {
      const bool skip = gFrameSkip > 0 && gFrameCount % U32(gFrameSkip) != 0;
      gRenderCounter++;
      call(services.renderCanvasFrame, skip, true);
      gFrameCount++;
      watchFrame(getJournalFrameNumber());
   }

   call(services.checkNetTimeouts);

   gFrameRate.update(F32(gGameRealClock()) * 0.001f, F32(Platform::getVirtualMilliseconds()) * 0.001f);
   Con::setFloatVariable("Sim::Time", F32(Platform::getVirtualMilliseconds()) * 0.001f);
}

void DemoGame::textureKill() { call(gameServices().textureZombify); }
void DemoGame::textureResurrect() { call(gameServices().textureResurrect); }

void DemoGame::refreshWindow()
{
   if (ask(gameServices().canvasExists))
      call(gameServices().canvasResetUpdateRegions);
}

void DemoGame::processPacketReceiveEvent(const PacketReceiveEvent* event)
{
   call(gameServices().processPacketReceive, event);
}

void DemoGame::processMouseMoveEvent(const MouseMoveEvent* event)
{
   if (ask(gameServices().canvasExists))
      call(gameServices().canvasProcessMouseMoveEvent, event);
}

void DemoGame::processInputEvent(const InputEvent* event)
{
   const GameServices& services = gameServices();
   if (services.globalActionMapHandle && services.globalActionMapHandle(event))
      return;
   if (ask(services.canvasExists) && services.canvasProcessInputEvent && services.canvasProcessInputEvent(event))
      return;
   if (services.actionMapsHandle)
      services.actionMapsHandle(event);
}

void DemoGame::processConsoleEvent(const ConsoleEvent* event)
{
   // A call of the global script function "eval", run when the simulation next advances.
   const char* argv[2] = {"eval", event->data};
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(2, argv, false), Sim::getCurrentTime());
}

void DemoGame::processScriptEvent(const ScriptEvent* event) { Con::evaluate(event->text); }

void DemoGame::processConnectedAcceptEvent(const ConnectedAcceptEvent* event)
{
   call(gameServices().processConnectedAccept, event);
}

void DemoGame::processConnectedReceiveEvent(const ConnectedReceiveEvent* event)
{
   call(gameServices().processConnectedReceive, event);
}

void DemoGame::processConnectedNotifyEvent(const ConnectedNotifyEvent* event)
{
   call(gameServices().processConnectedNotify, event);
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
   gJournalStartFrame = gFrameCount;
}

ConsoleFunction(playJournal, void, 2, 3, "")
{
   if (!Game)
      return;
   Game->journalPlay(argv[1], argc > 2 && dAtob(argv[2]));
   gJournalStartFrame = gFrameCount;
}

ConsoleFunction(setShapeTexturePath, void, 2, 2, "") { call(gameServices().setShapeTexturePath, argv[1]); }

ConsoleFunction(doContextCycle, void, 0, 0, "")
{
   if (!Game)
      return;
   Game->textureKill();
   Game->textureResurrect();
}

ConsoleFunction(getSimTime, S32, 1, 1, "") { return S32(Sim::getCurrentTime()); }

ConsoleFunction(getRealTime, S32, 1, 1, "") { return S32(gGameRealClock()); }
