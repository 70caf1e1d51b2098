// The game's application object and its frame.
//
// Concepts:
// - DemoGame is the GameInterface of this program: its handlers turn event
//   records into calls of the subsystems (through game/gameServices.h), and
//   its time-event handler is the frame.
// - The frame clamps the real time that passed to 1024 ms, turns it into the
//   simulation's delta by the console variables "timeAdvance" (a fixed delta
//   when not 0) or "timeScale", advances the virtual clock by the clamped
//   real time, and then runs the subsystems in a fixed order: toon ramps;
//   the server side (gameServerProcess: physics, server process list; then
//   the server connections); the simulation clock; the client side
//   (gameClientProcess: shape viewer, tickables, client process list, lag
//   check, audio; then the client connection); the shadow cache;
//   the canvas ("frameSkip" draws one frame in that many); the network
//   time-outs; the frame-rate counters and "Sim::Time".
// - The console functions "saveJournal" and "playJournal" start the journal
//   (platform/gameInterface.h); the frames of a journal are numbered from
//   its start (getJournalFrameNumber).
// - A typed console line becomes a scheduled call of the script function
//   "eval" at the current simulation time, so it runs when the simulation
//   next advances.
#pragma once

#include "platform/gameInterface.h"

class DemoGame : public GameInterface
{
public:
   /// Start-up, the main loop and shutdown (game/gameMain.h); the exit status, or 1 after a fatal start-up failure.
   S32 main(S32 argc, const char** argv) override;
   void textureKill() override;
   void textureResurrect() override;
   void refreshWindow() override;
   void processPacketReceiveEvent(const PacketReceiveEvent* event) override;
   void processMouseMoveEvent(const MouseMoveEvent* event) override;
   /// Global action map, then the canvas, then the active action maps; the first to take it wins.
   void processInputEvent(const InputEvent* event) override;
   void processTimeEvent(const TimeEvent* event) override;
   void processConsoleEvent(const ConsoleEvent* event) override;
   void processConnectedAcceptEvent(const ConnectedAcceptEvent* event) override;
   void processConnectedReceiveEvent(const ConnectedReceiveEvent* event) override;
   void processConnectedNotifyEvent(const ConnectedNotifyEvent* event) override;
   /// Runs the record's text as script (never as a format).
   void processScriptEvent(const ScriptEvent* event) override;
};

/// The most real time one frame advances the game by.
constexpr U32 MaxFrameElapsedMs = 1024;

/// The frame's settings, bound to "timeScale", "timeAdvance" and "frameSkip".
extern F32 gTimeScale;
extern S32 gTimeAdvance;
extern S32 gFrameSkip;
/// Counts canvas frames, drawn or skipped (read by the shape rendering).
extern U32 gRenderCounter;

/// Binds "timeScale" (1.0), "timeAdvance" (0) and "frameSkip" (0) (game initialisation).
void bindFrameVariables();
/// The simulation delta of a frame whose (clamped) real time is elapsed ms.
U32 computeFrameDelta(U32 elapsedMs);
/// Puts the frame counters and the frame-rate counters back to their start
/// (the next frame is a first frame again).
void resetFrameCounters();
/// Canvas frames drawn (or skipped) since the journal started, or since the
/// program started without one: the frame numbers of a test run's frame CRCs.
U32 getJournalFrameNumber();
/// The clock the frame-rate counters and "getRealTime" read: the real-time
/// clock unless a test run sets another (none restores it).
void setGameRealClock(U32 (*clock)());

/// The smoothed frame rates behind "fps::real" and "fps::virtual".
class FrameRateCounter
{
public:
   /// One frame, with both clocks in seconds.
   void update(F32 realNow, F32 virtualNow);
   void reset() { mStarted = false; }

private:
   bool mStarted = false;
   F32 mRealStart = 0, mVirtualStart = 0;
   F32 mLastReal = 0, mLastVirtual = 0;
   F32 mRealFrameTime = 0, mVirtualFrameTime = 0;
   F32 mFrameCount = 0;
   F32 mNextReport = 0;
};
