// ITickable: the mix-in base of objects that run on a fixed 32 ms tick.
//
// Every tickable is kept in static lists: incoming (constructed since the
// last pass), active (ticked, in order of arrival) and deferred-delete. Once
// per frame, processTickables advances the active objects by whole ticks,
// tells them how far real time lies behind the latest tick (interpolateTick)
// and passes them the frame's elapsed time (advanceTime). Main thread only.
#pragma once

#include "platform/types.h"

class ITickable
{
 public:
   /// Length of one tick in milliseconds.
   static constexpr U32 TickMs = 32;

   ITickable();
   virtual ~ITickable();

   /// delta: fraction of a tick by which real time lies behind the latest tick (0 on a boundary).
   virtual void interpolateTick(F32 delta) = 0;
   virtual void processTick() = 0;
   virtual void advanceTime(F32 seconds) = 0;
   /// Called for an object queued for deferred deletion; classes that queue
   /// themselves override it to delete the object.
   virtual void destroyDeferred() {}

   bool isProcessingTicks() const { return mProcessTicks; }
   void setProcessTicks(bool process) { mProcessTicks = process; }

   /// Removes the object from every list.
   static void unregister(ITickable* object);
   /// Queues the object for destroyDeferred at the start of the next pass; it keeps ticking until then.
   static void queueDeferredDelete(ITickable* object);
   /// The per-frame pass; true when at least one tick was processed.
   static bool processTickables(U32 elapsedMs);

 private:
   bool mProcessTicks = true;
};
