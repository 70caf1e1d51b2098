// The simulation clock and its queue of timed events.
//
// Every event is addressed to an object and due at a clock time; advancing
// the clock runs the due events in time order, first in first out at equal
// times, with the clock set to each event's own time. An event dies with its
// object. One recursive mutex guards the clock, the queue and the event
// numbers: any thread may post, cancel and query; only the main thread
// advances.
#pragma once

#include "platform/types.h"

class SimObject;

namespace Con
{
struct MainThreadCall;
}

class SimEvent
{
public:
   SimEvent* nextEvent = nullptr;
   U32 startTime = 0;
   U32 time = 0;
   U32 sequenceCount = 0;
   SimObject* destObject = nullptr;

   virtual ~SimEvent() = default;
   /// Does the event's work on its destination.
   virtual void process(SimObject* object) = 0;
};

/// A script call: a global function, or a method of the destination object.
class SimConsoleEvent : public SimEvent
{
public:
   /// Copies argc texts of argv into one block.
   SimConsoleEvent(S32 argc, const char** argv, bool onObject);
   ~SimConsoleEvent() override;
   SimConsoleEvent(const SimConsoleEvent&) = delete;
   SimConsoleEvent& operator=(const SimConsoleEvent&) = delete;

   void process(SimObject* object) override;

protected:
   S32 mArgc;
   const char** mArgv;
   bool mOnObject;
};

/// A Con::execute call made on another thread, run on the main thread; the
/// waiting thread is woken when the call ran, or with no result when the
/// event is destroyed unrun (cancelled, or the simulation shut down).
class SimConsoleThreadExecEvent : public SimConsoleEvent
{
public:
   SimConsoleThreadExecEvent(S32 argc, const char** argv, bool onObject, Con::MainThreadCall* call);
   ~SimConsoleThreadExecEvent() override;
   void process(SimObject* object) override;

private:
   Con::MainThreadCall* mCall;
};

namespace Sim
{
/// Queues event for object at time; the queue owns it from now on. 0 (and the
/// event destroyed) without an object, else the event's number.
U32 postEvent(SimObject* object, SimEvent* event, U32 time);
/// postEvent at the current time plus delayMs.
U32 postCurrentEvent(SimObject* object, SimEvent* event, U32 delayMs = 0);
void cancelEvent(U32 eventSequence);
bool isEventPending(U32 eventSequence);
/// Due time minus the current time; 0 when not pending.
S32 getEventTimeLeft(U32 eventSequence);
/// Due time minus the time of posting; 0 when not pending.
S32 getScheduleDuration(U32 eventSequence);
/// Current time minus the time of posting; 0 when not pending.
S32 getTimeSinceStart(U32 eventSequence);
U32 getCurrentTime();
/// Runs every event due up to the current time plus delta, then sets the clock there.
void advanceTime(U32 delta);
/// Destroys every pending event addressed to object (its unregistration).
void cancelPendingEvents(SimObject* object);
/// Number of pending events.
U32 getPendingEventCount();
/// A script delay text as milliseconds: parsed as a float, truncated toward
/// zero; negative delays count as 0 so they run at the next advance.
U32 parseDelay(const char* text);

/// Queues a call from another thread (Con::execute) for the main thread, to
/// the root group at the current time; without a running simulation the
/// caller is released at once with no result.
void postMainThreadCall(Con::MainThreadCall* call);

// Used by Sim::init / Sim::shutdown.
void initEvents();
void shutdownEvents();
} // namespace Sim
