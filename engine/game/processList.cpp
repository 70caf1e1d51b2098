/*
 * Drives each side's game objects in fixed 32 ms ticks, keeping them in a ring of links anchored
 * at mHead. Elapsed time comes in through advanceServerTime or advanceClientTime, which sort the
 * list if it is dirty, run advanceObjects once for each tick boundary crossed and then store the
 * new time. Sorting and ticking both hang the ring on a temporary anchor and link the objects back
 * one at a time, so an object may leave the list in mid-pass. The client side collects a move
 * before each tick and places objects between ticks. The pause flags are static, so both lists
 * stop together.
 */
#include "game/processList.h"

#include "console/console.h"
#include "game/gameConnection.h"
#include "sim/simBase.h"

ProcessList gClientProcessList(false);
ProcessList gServerProcessList(true);

bool ProcessList::smPaused = false;
bool ProcessList::smKeepSimRunning = false;

ProcessList::ProcessList(bool isServer) : mIsServer(isServer) {}

ProcessList::~ProcessList()
{
   // Objects still listed at exit only forget the anchor.
   while (!mHead.empty())
      mHead.next->unlink();
}

void ProcessList::addObject(GameBase* object) { object->getProcessLink().linkBefore(&mHead); }

void ProcessList::addObjectFirst(GameBase* object) { object->getProcessLink().linkAfter(&mHead); }

// The anchor holds no object, so null marks both an empty list and the end of a walk.
GameBase* ProcessList::first() const { return mHead.next->object; }

GameBase* ProcessList::next(GameBase* object) const { return object->getProcessLink().next->object; }

void ProcessList::reset()
{
   mLastTick = mLastTime = mLastDelta = 0;
   mDirty = false;
}

void ProcessList::pause(bool keepSimRunning)
{
   smPaused = true;
   smKeepSimRunning = keepSimRunning;
}

void ProcessList::resume() { smPaused = smKeepSimRunning = false; }

void ProcessList::moveListTo(ProcessLink& anchor)
{
   if (mHead.empty())
      return;
   // mHead, A, B becomes anchor, A, B: the order is kept and mHead is left empty.
   anchor.linkBefore(mHead.next);
   mHead.unlink();
}

void ProcessList::orderList()
{
   if (++mCurrentTag == 0)
      mCurrentTag = 1;
   ProcessLink list;
   moveListTo(list);
   while (!list.empty())
   {
      GameBase* object = list.next->object;
      object->mProcessTag = mCurrentTag;
      object->mProcessLink.unlink();
      if (GameBase* after = object->mAfterObject)
      {
         // The chain of objects it waits for goes in front of it.
         GameBase* last = object;
         // If A waits for B and B for C, the walk builds C, B, A, which then joins the list as one
         // piece. A tagged object is already placed, so it ends the walk; this also stops a
         // circular wait.
         for (GameBase* walk = after; walk && walk->mProcessTag != mCurrentTag; walk = walk->mAfterObject)
         {
            walk->mProcessTag = mCurrentTag;
            walk->mProcessLink.unlink();
            walk->mProcessLink.linkBefore(&last->mProcessLink);
            last = walk;
         }
         last->mProcessLink.join(&mHead);
      }
      else
         object->mProcessLink.linkBefore(&mHead);
   }
   mDirty = false;
}

void ProcessList::advanceObjects()
{
   ProcessLink list;
   moveListTo(list);
   while (!list.empty())
   {
      GameBase* object = list.next->object;
      // Relinked before it is ticked, so the pass no longer depends on it even if the tick deletes
      // it.
      object->mProcessLink.unlink();
      object->mProcessLink.linkBefore(&mHead);
      GameConnection* client = object->getControllingClient();
      // A controlled object is ticked once per waiting move, not once per pass: three moves give
      // three calls, no moves give none.
      if ((object->getType() & GameBase::GameBaseObjectType) && client && client->getControlObject() == object)
      {
         SimObjectPtr<GameBase> alive = object;
         Move* moves = nullptr;
         U32 count = 0;
         client->getMoveList(&moves, &count);
         U32 used = 0;
         while (used < count && !alive.isNull() && object->getControllingClient() == client)
            object->processTick(&moves[used++]);
         client->clearMoves(used);
      }
      else if (object->isProcessTickEnabled())
         object->processTick(nullptr);
   }
}

bool ProcessList::advanceServerTime(U32 elapsedMs)
{
   if (smPaused)
      return false;
   if (mDirty)
      orderList();
   const U32 targetTime = mLastTime + elapsedMs;
   // Rounds down: time 40 plus 30 ms is 70, giving target 64 and, from last tick 32, one tick.
   const U32 targetTick = targetTime & ~TickMask;
   const U32 ticks = (targetTick - mLastTick) >> TickShift;
   // Compared with != so that the loop still ends when the 32-bit clock wraps.
   while (mLastTick != targetTick)
   {
      advanceObjects();
      mLastTick += TickMs;
   }
   SimGroup* clients = Sim::getClientGroup();
   for (U32 i = 0; clients && i < clients->size(); i++)
      if (GameConnection* connection = dynamic_cast<GameConnection*>(clients->at(i)))
         connection->addMoveCredit(ticks);
   mLastTime = targetTime;
   return ticks > 0;
}

bool ProcessList::advanceClientTime(U32 elapsedMs)
{
   if (smPaused)
      return false;
   if (mDirty)
      orderList();
   const U32 targetTime = mLastTime + elapsedMs;
   // Rounds up: time 70 gives target 96, so the list ends at or ahead of the frame's time.
   const U32 targetTick = (targetTime + TickMask) & ~TickMask;
   const U32 ticks = (targetTick - mLastTick) >> TickShift;
   GameBase* control = nullptr;
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   if (connection)
   {
      // The clock jumps ahead without ticks, so no burst of them follows once the backlog clears.
      if (connection->isBacklogged())
      {
         mLastTime = targetTime;
         mLastTick = targetTick;
         return false;
      }
      if (connection->areMovesPending())
         control = connection->getControlObject();
   }

   auto interpolateAll = [this](F32 delta) {
      for (GameBase* object = first(); object; object = next(object))
         if (object->isProcessTickEnabled())
            object->interpolateTick(delta);
   };
   // The last frame left objects between ticks; delta 0 returns them to their tick state before
   // that state is advanced.
   if (mLastDelta && (ticks > 0 || control))
      interpolateAll(0);

   if (ticks > 0)
   {
      while (mLastTick != targetTick)
      {
         if (connection)
         {
            SimObjectPtr<GameConnection> alive = connection;
            if (connection->isPlayingBack())
            {
               // One move block per tick; the packets before it are replayed first.
               bool movePlayed = false;
               while (!movePlayed)
                  if (!connection->processNextBlock(&movePlayed))
                     return true;
            }
            if (alive.isNull())
               connection = nullptr;
            else
               connection->collectMove(mLastTick);
         }
         advanceObjects();
         mLastTick += TickMs;
      }
   }
   else if (control)
   {
      // No boundary was crossed, but the control object still takes its waiting moves at once.
      Move* moves = nullptr;
      U32 count = 0;
      connection->getMoveList(&moves, &count);
      SimObjectPtr<GameBase> alive = control;
      U32 used = 0;
      while (used < count && !alive.isNull())
         control->processTick(&moves[used++]);
      connection->clearMoves(used);
   }

   // With target 96 and time 70 the delta is 26, passed on as 26 / 32 = 0.8125 of a tick back.
   mLastDelta = (targetTick - targetTime) & TickMask;
   interpolateAll(F32(mLastDelta) / TickMs);
   const F32 dt = F32(elapsedMs) / 1000.0f;
   for (GameBase* object = first(); object; object = next(object))
      object->advanceTime(dt);
   mLastTime = targetTime;
   return ticks > 0;
}

ConsoleFunction(ProcessListPause, void, 1, 2, "") { ProcessList::pause(argc > 1 && dAtob(argv[1])); }

ConsoleFunction(ProcessListResume, void, 1, 1, "") { ProcessList::resume(); }
