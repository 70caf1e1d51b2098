/*
 * Queues copies of posted records and hands them to virtual handlers. postEvent checks a record
 * and appends a heap copy to the posting queue under the mutex; processEvents swaps the two queues
 * under the same mutex, then journals, dispatches and frees the drained records without holding
 * it. The queue owns a copy from posting until the drain or the destructor frees it.
 */
#include "platform/gameInterface.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "platform/achievements.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformProcess.h"
#include "platform/threads.h"

GameInterface* Game = nullptr;
void* GameInterface::smEventQueueMutex = nullptr;

GameInterface::GameInterface()
{
   Game = this;
   // All application objects share this mutex and the destructor leaves it in place. It must exist
   // before another thread posts, since creation itself is not guarded.
   if (!smEventQueueMutex)
      smEventQueueMutex = Mutex::create();
}

GameInterface::~GameInterface()
{
   for (DynamicArray<Event*>& queue : mEventQueues)
      for (Event* event : queue)
         dFree(event);
   // A newer object may have taken over the pointer; destroying the older one must not clear it.
   if (Game == this)
      Game = nullptr;
}

S32 GameInterface::main(S32, const char**) { return 0; }
void GameInterface::textureKill() {}
void GameInterface::textureResurrect() {}
void GameInterface::refreshWindow() {}
void GameInterface::processPacketReceiveEvent(const PacketReceiveEvent*) {}
void GameInterface::processMouseMoveEvent(const MouseMoveEvent*) {}
void GameInterface::processInputEvent(const InputEvent*) {}
void GameInterface::processQuitEvent() { mRunning = false; }
void GameInterface::processTimeEvent(const TimeEvent*) {}
void GameInterface::processConsoleEvent(const ConsoleEvent*) {}
void GameInterface::processConnectedAcceptEvent(const ConnectedAcceptEvent*) {}
void GameInterface::processConnectedReceiveEvent(const ConnectedReceiveEvent*) {}
void GameInterface::processConnectedNotifyEvent(const ConnectedNotifyEvent*) {}
void GameInterface::processScriptEvent(const ScriptEvent*) {}

void GameInterface::postEvent(const Event& event)
{
   // During playback the journal is the only source of events; a window
   // close still ends the program.
   if (mJournalMode == JournalPlay && event.type != QuitEventType)
      return;
   // Checked before the lock is taken, so the error is printed without holding up other posting
   // threads.
   if (const char* fault = findEventRecordFault(event))
   {
      Con::errorf("GameInterface::postEvent: dropped a record of type %u: %s.", U32(event.type), fault);
      return;
   }

   Mutex::lock(smEventQueueMutex);
   Event* copy = static_cast<Event*>(dMalloc(event.size));
   if (copy)
   {
      dMemcpy(copy, &event, event.size);
      const U32 before = mPostingQueue->size();
      mPostingQueue->push_back(copy);
      // An unchanged size means the append failed; no queue owns the copy then, so it is freed
      // here.
      if (mPostingQueue->size() == before)
         dFree(copy);
   }
   Mutex::unlock(smEventQueueMutex);
}

void GameInterface::processEvents()
{
   Mutex::lock(smEventQueueMutex);
   // The reference is taken before the swap. If queue 0 was posting, it is drained while queue 1
   // takes new records, and the next pass reverses them. Handlers must not call processEvents: the
   // nested swap would make the queue still being drained the posting one again.
   DynamicArray<Event*>& draining = *mPostingQueue;
   mPostingQueue = mPostingQueue == &mEventQueues[0] ? &mEventQueues[1] : &mEventQueues[0];
   Mutex::unlock(smEventQueueMutex);

   Achievements::process();

   for (U32 i = 0; i < draining.size(); i++)
   {
      // A record goes into the journal as it is handled, not as it is posted:
      // the values its handler records (seeds, socket results) must follow it
      // and come before the next record, which is how playback reads them.
      if (mJournalMode == JournalSave)
      {
         FileStream& journal = getJournalStream();
         journal.write(draining[i]->size, draining[i]);
         journal.flush();
      }
      processEvent(draining[i]);
      dFree(draining[i]);
   }
   // The pointers left here are already freed, so the queue must be emptied before a later swap
   // makes it the posting queue again.
   draining.clear();
}

void GameInterface::processEvent(const Event* event)
{
   // After a quit record, the rest of the same drain is still journaled and freed, but reaches no
   // handler.
   if (!mRunning || PlatformAssert::isProcessing())
      return;
   switch (event->type)
   {
   case InputEventType:
      processInputEvent(reinterpret_cast<const InputEvent*>(event));
      break;
   case MouseMoveEventType:
      processMouseMoveEvent(reinterpret_cast<const MouseMoveEvent*>(event));
      break;
   case PacketReceiveEventType:
      processPacketReceiveEvent(static_cast<const PacketReceiveEvent*>(event));
      break;
   case TimeEventType:
      processTimeEvent(static_cast<const TimeEvent*>(event));
      break;
   case QuitEventType:
      processQuitEvent();
      break;
   case ConsoleEventType:
      processConsoleEvent(static_cast<const ConsoleEvent*>(event));
      break;
   case ScriptEventType:
      processScriptEvent(static_cast<const ScriptEvent*>(event));
      break;
   case ConnectedReceiveEventType:
      processConnectedReceiveEvent(static_cast<const ConnectedReceiveEvent*>(event));
      break;
   case ConnectedAcceptEventType:
      processConnectedAcceptEvent(static_cast<const ConnectedAcceptEvent*>(event));
      break;
   case ConnectedNotifyEventType:
      processConnectedNotifyEvent(static_cast<const ConnectedNotifyEvent*>(event));
      break;
   default:
      break; // unknown types are dropped
   }
}

U32 GameInterface::getPendingEventCount()
{
   Mutex::lock(smEventQueueMutex);
   // During a drain this counts only the records held for the next pass, not those still being
   // handled.
   const U32 count = mPostingQueue->size();
   Mutex::unlock(smEventQueueMutex);
   return count;
}

bool gStartupFromScriptSource = false;
