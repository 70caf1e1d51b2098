/*
 * Runs the simulation clock and a singly linked queue of events sorted by due time. Posting gives
 * an event its number and place, and the queue owns it until it has run, is cancelled or its
 * object goes. advanceTime takes due events off the head and runs them with the lock held, which
 * works because the mutex is recursive and handlers may post or cancel. Calls from other threads
 * travel as events too, and destroying such an event unrun wakes the thread that waits for it.
 */
#include "sim/simEvents.h"

#include <cmath>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "sim/simBase.h"
#include "sim/simMutexLock.h"

namespace
{
/// The clock and the queue of pending events, ordered by due time.
struct EventQueue
{
   SimEvent* head = nullptr;
   U32 currentTime = 0;
   // Numbers start at 1 because 0 is what posting returns when nothing was queued.
   U32 nextSequence = 1;
   bool active = false;
};

EventQueue gQueue;

/// The event mutex outlives Sim::shutdown: a thread that posts while the
/// simulation stops must still find a lock that tells it the queue is gone.
void* eventMutex()
{
   // Made on first use and never destroyed.
   static void* mutex = Mutex::create();
   return mutex;
}

/// Unlinks and destroys every pending event for which drop(event) is true.
template <class Drop>
void destroyEventsWhere(Drop drop)
{
   // The walk holds the address of the link to the current event. After a removal that link
   // already names the next event, so it advances only past events that are kept.
   for (SimEvent** walk = &gQueue.head; *walk;)
   {
      SimEvent* event = *walk;
      if (drop(event))
      {
         *walk = event->nextEvent;
         delete event;
      }
      else
         walk = &event->nextEvent;
   }
}

SimEvent* findPending(U32 sequence)
{
   for (SimEvent* walk = gQueue.head; walk; walk = walk->nextEvent)
      if (walk->sequenceCount == sequence)
         return walk;
   return nullptr;
}

/// value(event) for a pending event, 0 otherwise.
template <class Value>
S32 pendingValue(U32 sequence, Value value)
{
   // The lock covers both the search and the reading of the event, so no other thread can destroy
   // it in between.
   SimMutexLock lock(eventMutex());
   SimEvent* event = findPending(sequence);
   return event ? S32(value(event)) : 0;
}

const char* textOrEmpty(const char* text) { return text ? text : ""; }

/// Copies argc texts (none counts as "") into one block: the pointer table, then the texts.
const char** copyArguments(S32 argc, const char** argv)
{
   // One block holds everything, so a single dFree releases it. With 8-byte pointers, the texts
   // "ab" and "" take 16 + 3 + 1 = 20 bytes.
   dsize_t size = sizeof(const char*) * dsize_t(argc);
   for (S32 i = 0; i < argc; ++i)
      size += dStrlen(textOrEmpty(argv[i])) + 1;
   const char** block = static_cast<const char**>(dMalloc(size ? size : 1));
   char* text = reinterpret_cast<char*>(block + argc);
   for (S32 i = 0; i < argc; ++i)
   {
      const dsize_t length = dStrlen(textOrEmpty(argv[i])) + 1;
      dMemcpy(text, textOrEmpty(argv[i]), length);
      block[i] = text;
      text += length;
   }
   return block;
}

/// Releases a waiting thread without a result.
void releaseUnrun(Con::MainThreadCall* call)
{
   // The result is written before the release, since the woken thread may discard the record at
   // once.
   call->result = nullptr;
   Semaphore::release(call->semaphore);
}
} // namespace

// ---- events ----------------------------------------------------------------------------------

SimConsoleEvent::SimConsoleEvent(S32 argc, const char** argv, bool onObject)
    : mArgc(argc < 0 ? 0 : argc), mArgv(copyArguments(argc < 0 ? 0 : argc, argv)), mOnObject(onObject)
{
}

SimConsoleEvent::~SimConsoleEvent() { dFree(mArgv); }

void SimConsoleEvent::process(SimObject* object)
{
   if (mOnObject)
      Con::execute(object, mArgc, mArgv);
   else
      Con::execute(mArgc, mArgv);
}

SimConsoleThreadExecEvent::SimConsoleThreadExecEvent(S32 argc, const char** argv, bool onObject,
                                                     Con::MainThreadCall* call)
    : SimConsoleEvent(argc, argv, onObject), mCall(call)
{
}

SimConsoleThreadExecEvent::~SimConsoleThreadExecEvent()
{
   // A call still held here never ran, so its thread must be woken now or it would wait for ever.
   if (mCall)
      releaseUnrun(mCall);
}

void SimConsoleThreadExecEvent::process(SimObject* object)
{
   if (!mCall)
   {
      SimConsoleEvent::process(object);
      return;
   }
   // The waiting thread owns the call record; once woken it may be gone.
   Con::MainThreadCall* call = mCall;
   // Cleared before the call runs, so that the destructor does not release the same thread a
   // second time.
   mCall = nullptr;
   Con::runMainThreadCall(call);
}

// ---- the queue ------------------------------------------------------------------------------

namespace Sim
{
void initEvents()
{
   SimMutexLock lock(eventMutex());
   gQueue = EventQueue{};
   gQueue.active = true;
}

void shutdownEvents()
{
   SimMutexLock lock(eventMutex());
   // Destroying the events also wakes the threads whose calls were still queued.
   destroyEventsWhere([](SimEvent*) { return true; });
   gQueue.active = false;
}

U32 postEvent(SimObject* object, SimEvent* event, U32 time)
{
   SimMutexLock lock(eventMutex());
   event->destObject = object;
   event->time = time;
   event->startTime = gQueue.currentTime;
   // The event is destroyed even when it is refused, so a caller must not touch it after posting,
   // whatever is returned.
   if (!object || !gQueue.active)
   {
      delete event;
      return 0;
   }
   event->sequenceCount = gQueue.nextSequence++;
   SimEvent** walk = &gQueue.head;
   // Passing events of equal time keeps posting order: with 10, 20 and 20 queued, a new 20 goes
   // behind both.
   while (*walk && (*walk)->time <= time)
      walk = &(*walk)->nextEvent;
   event->nextEvent = *walk;
   *walk = event;
   return event->sequenceCount;
}

U32 postCurrentEvent(SimObject* object, SimEvent* event, U32 delayMs)
{
   // Held across the nested postEvent, so the clock cannot move between reading it and queueing
   // the event.
   SimMutexLock lock(eventMutex());
   return postEvent(object, event, gQueue.currentTime + delayMs);
}

void cancelEvent(U32 eventSequence)
{
   SimMutexLock lock(eventMutex());
   bool done = false;
   // Once the match is found, done makes the rest of the walk keep every other event.
   destroyEventsWhere([&](SimEvent* event) {
      if (done || event->sequenceCount != eventSequence)
         return false;
      return done = true;
   });
}

bool isEventPending(U32 eventSequence)
{
   SimMutexLock lock(eventMutex());
   return findPending(eventSequence) != nullptr;
}

S32 getEventTimeLeft(U32 eventSequence)
{
   return pendingValue(eventSequence, [](SimEvent* e) { return e->time - gQueue.currentTime; });
}

S32 getScheduleDuration(U32 eventSequence)
{
   return pendingValue(eventSequence, [](SimEvent* e) { return e->time - e->startTime; });
}

S32 getTimeSinceStart(U32 eventSequence)
{
   return pendingValue(eventSequence, [](SimEvent* e) { return gQueue.currentTime - e->startTime; });
}

U32 getCurrentTime()
{
   SimMutexLock lock(eventMutex());
   return gQueue.currentTime;
}

void advanceTime(U32 delta)
{
   SimMutexLock lock(eventMutex());
   const U32 target = gQueue.currentTime + delta;
   // The head is read afresh each round, so events posted by a handler can still run in this
   // advance. From 100 with a delta of 50, an event at 120 that posts with delay 20 gets it run at
   // 140, while one with delay 40 waits.
   while (gQueue.head && gQueue.head->time <= target)
   {
      SimEvent* event = gQueue.head;
      // Unlinked before it runs: a handler that cancels this event or deletes its object then
      // finds nothing in the queue to destroy, and the event is deleted just once, below.
      gQueue.head = event->nextEvent;
      gQueue.currentTime = event->time;
      if (!event->destObject->isDeleted())
         event->process(event->destObject);
      delete event;
   }
   // Moves the clock over the rest of the interval after the last due event, or over all of it
   // when none was due.
   gQueue.currentTime = target;
}

void cancelPendingEvents(SimObject* object)
{
   SimMutexLock lock(eventMutex());
   destroyEventsWhere([object](SimEvent* event) { return event->destObject == object; });
}

U32 getPendingEventCount()
{
   SimMutexLock lock(eventMutex());
   U32 count = 0;
   for (SimEvent* walk = gQueue.head; walk; walk = walk->nextEvent)
      ++count;
   return count;
}

U32 parseDelay(const char* text)
{
   const F64 delay = std::trunc(F64(dAtof(text)));
   // Written as a negated test so that a NaN also gives 0. "32.7" becomes 32, and "0.9" truncates
   // to 0.
   if (!(delay > 0.0))
      return 0;
   // Clamped because converting a float beyond the range of U32 is undefined.
   return delay >= 4294967295.0 ? 0xFFFFFFFFu : U32(delay);
}

void postMainThreadCall(Con::MainThreadCall* call)
{
   // One lock spans the check and the posting, so the queue cannot be shut down between them and
   // leave the caller waiting.
   SimMutexLock lock(eventMutex());
   SimGroup* root = getRootGroup();
   if (!gQueue.active || !root)
   {
      releaseUnrun(call);
      return;
   }
   // Due at the current time, the call runs in the next advance, even one with a delta of 0.
   postEvent(root, new SimConsoleThreadExecEvent(call->argc, call->argv, false, call), gQueue.currentTime);
}
} // namespace Sim

// ---- script functions ----------------------------------------------------------------------

namespace
{
U32 eventNumber(const char* text) { return U32(dAtoi(text)); }
} // namespace

ConsoleFunction(schedule, S32, 4, 0, "")
{
   SimObject* reference = Sim::findObject(argv[2]);
   if (!reference)
   {
      // An unknown reference is an error unless its text begins with 0; then the root group stands
      // in, and the call is not tied to a particular object.
      if (argv[2][0] != '0')
         return 0;
      reference = Sim::getRootGroup();
   }
   // Skips the function's own name, the delay and the reference. schedule(100, 0, foo, 5) has argc
   // 5 and stores the two texts foo and 5.
   SimConsoleEvent* event = new SimConsoleEvent(argc - 3, argv + 3, false);
   return S32(Sim::postCurrentEvent(reference, event, Sim::parseDelay(argv[1])));
}

ConsoleFunction(cancel, void, 2, 2, "") { Sim::cancelEvent(eventNumber(argv[1])); }

ConsoleFunction(isEventPending, bool, 2, 2, "") { return Sim::isEventPending(eventNumber(argv[1])); }

ConsoleFunction(getEventTimeLeft, S32, 2, 2, "") { return Sim::getEventTimeLeft(eventNumber(argv[1])); }

ConsoleFunction(getScheduleDuration, S32, 2, 2, "") { return Sim::getScheduleDuration(eventNumber(argv[1])); }

ConsoleFunction(getTimeSinceStart, S32, 2, 2, "") { return Sim::getTimeSinceStart(eventNumber(argv[1])); }
