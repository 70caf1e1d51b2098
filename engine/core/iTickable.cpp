#include "core/iTickable.h"

#include "core/dynamicArray.h"

namespace
{
DynamicArray<ITickable*> gIncoming;
DynamicArray<ITickable*> gActive;
DynamicArray<ITickable*> gDeferredDelete;

U32 gCurrentTime = 0;  ///< ms since the first pass
U32 gLastTickTime = 0; ///< always a multiple of the tick
U32 gRemainder = 0;    ///< ms from the current time to the next tick boundary

void removeFirst(DynamicArray<ITickable*>& list, ITickable* object)
{
   const S32 index = list.indexOf(object);
   if (index >= 0)
      list.erase(U32(index));
}

/// Calls fn on every active object; the size is read again after every call
/// because objects may unregister themselves or others.
template <class Fn>
void forEachActive(bool onlyTicking, Fn fn)
{
   for (U32 i = 0; i < gActive.size(); ++i)
      if (!onlyTicking || gActive[i]->isProcessingTicks())
         fn(gActive[i]);
}
} // namespace

ITickable::ITickable() { gIncoming.push_back(this); }

ITickable::~ITickable() { unregister(this); }

void ITickable::unregister(ITickable* object)
{
   removeFirst(gIncoming, object);
   removeFirst(gActive, object);
   removeFirst(gDeferredDelete, object);
}

void ITickable::queueDeferredDelete(ITickable* object)
{
   removeFirst(gIncoming, object);
   if (gDeferredDelete.indexOf(object) < 0)
      gDeferredDelete.push_back(object);
}

bool ITickable::processTickables(U32 elapsedMs)
{
   const U32 newTime = gCurrentTime + elapsedMs;
   const U32 target = (newTime + TickMs - 1) / TickMs * TickMs;
   const U32 ticks = (target - gLastTickTime) / TickMs;

   // Take each object off the list before the call, so a class that does not
   // delete itself in destroyDeferred cannot keep this loop going.
   while (!gDeferredDelete.empty())
   {
      ITickable* object = gDeferredDelete[0];
      gDeferredDelete.erase(0);
      object->destroyDeferred();
   }

   for (ITickable* object : gIncoming)
      gActive.push_back(object);
   gIncoming.clear();

   if (gRemainder != 0 && ticks > 0)
      forEachActive(true, [](ITickable* object) { object->interpolateTick(0.0f); });

   // Counting ticks (rather than comparing times) stays right when the clock wraps.
   for (U32 i = 0; i < ticks; ++i)
   {
      forEachActive(true, [](ITickable* object) { object->processTick(); });
      gLastTickTime += TickMs;
   }

   gRemainder = (TickMs - newTime % TickMs) % TickMs;
   const F32 delta = F32(gRemainder) * 0.03125f;
   forEachActive(true, [delta](ITickable* object) { object->interpolateTick(delta); });

   const F32 seconds = F32(elapsedMs) * 0.001f;
   forEachActive(false, [seconds](ITickable* object) { object->advanceTime(seconds); });

   gCurrentTime = newTime;
   return ticks > 0;
}
