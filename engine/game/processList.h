// Process lists: the game objects of one side, advanced in fixed ticks of
// 32 ms.
//
// Concepts:
// - The server list holds every registered server GameBase, the client
//   list every registered ghost; objects are ticked in list order.
// - The server list runs every whole tick that has passed (its time lies on
//   or after its last tick) and credits each client connection with the
//   ticks for its moves. The client list runs ahead to the next tick
//   boundary, collects one move per tick, replays demo blocks while a demo
//   plays, and then tells every object how far before that tick the frame
//   lies (interpolateTick), so objects are drawn between their tick states.
// - An object that waits for another (GameBase::processAfter) is ticked
//   after it; the list is sorted when that changes.
// - Pause: while paused neither list advances; the frame loop advances the
//   simulation clock only when keepSimRunning is set.
//
// Rules: main thread only. Objects deleted during a tick leave the list safely.
#pragma once

#include "game/gameBase.h"

class ProcessList
{
public:
   static constexpr U32 TickMs = 32;
   static constexpr U32 TickShift = 5;
   static constexpr U32 TickMask = TickMs - 1;

   explicit ProcessList(bool isServer);
   ~ProcessList();

   /// Appends a newly registered object.
   void addObject(GameBase* object);
   /// Puts an object at the front (the client-side effects that enter late).
   void addObjectFirst(GameBase* object);
   void markDirty() { mDirty = true; }
   bool isDirty() const { return mDirty; }
   /// Server list: true when a tick ran.
   bool advanceServerTime(U32 elapsedMs);
   /// Client list: true when a tick ran (or a demo ran out of blocks).
   bool advanceClientTime(U32 elapsedMs);
   U32 getLastTick() const { return mLastTick; }
   U32 getLastTime() const { return mLastTime; }
   U32 getLastDelta() const { return mLastDelta; }
   bool isServer() const { return mIsServer; }
   /// The first object in tick order; getNext walks on until none.
   GameBase* first() const;
   GameBase* next(GameBase* object) const;
   /// Back to time 0 and an empty order (tests; the lists live for the whole run).
   void reset();

   /// Pause both lists; keepSimRunning lets the simulation clock run on.
   static void pause(bool keepSimRunning);
   static void resume();
   static bool isPaused() { return smPaused; }
   static bool keepsSimRunning() { return smKeepSimRunning; }

private:
   void orderList();
   void advanceObjects();
   /// Moves the whole list behind the temporary anchor.
   void moveListTo(ProcessLink& anchor);

   ProcessLink mHead;
   U32 mCurrentTag = 0;
   U32 mLastTick = 0;
   U32 mLastTime = 0;
   U32 mLastDelta = 0;
   bool mIsServer;
   bool mDirty = false;

   static bool smPaused;
   static bool smKeepSimRunning;
};

extern ProcessList gClientProcessList;
extern ProcessList gServerProcessList;
