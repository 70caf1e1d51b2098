// Linux threads on SDL, and thread-local slots on POSIX thread keys.
//
// The gate semaphore is taken by start and given back by the thread handler
// when the body returns, so it is held exactly while the body runs.
#include <SDL/SDL.h>
#include <SDL/SDL_thread.h>
#include <pthread.h>

#include "console/console.h"
#include "platform/threads.h"

struct PlatformThreadData
{
   Thread::ThreadRunFunction runFunction = nullptr;
   void* runArgument = nullptr;
   Thread* thread = nullptr;
   void* gate = nullptr;
   SDL_Thread* sdlThread = nullptr; ///< none while no thread exists
};

namespace
{
int threadHandler(void* data)
{
   PlatformThreadData* record = static_cast<PlatformThreadData*>(data);
   record->thread->run(record->runArgument);
   Semaphore::release(record->gate);
   return 0;
}

/// Waits for the SDL thread, if there is one, and forgets its handle.
void reapThread(PlatformThreadData* record)
{
   if (!record->sdlThread)
      return;
   SDL_WaitThread(record->sdlThread, nullptr);
   record->sdlThread = nullptr;
}
} // namespace

Thread::Thread(ThreadRunFunction func, void* arg, bool startThread)
{
   mData = new PlatformThreadData;
   mData->runFunction = func;
   mData->runArgument = arg;
   mData->thread = this;
   mData->gate = Semaphore::create(1);
   if (startThread)
      start();
}

Thread::~Thread()
{
   join();
   Semaphore::destroy(mData->gate);
   delete mData;
}

void Thread::start()
{
   if (isAlive())
      return;
   // A body that ended without a join still has its thread to be waited for.
   reapThread(mData);
   Semaphore::acquire(mData->gate, true);
   mData->sdlThread = SDL_CreateThread(threadHandler, mData);
   if (!mData->sdlThread)
   {
      Semaphore::release(mData->gate);
      Con::errorf("Thread::start: could not create a thread (%s)", SDL_GetError());
   }
}

bool Thread::join()
{
   if (!mData->sdlThread)
      return false;
   const bool wasRunning = isAlive();
   // The handler gave the gate back before it returned, so once the thread is
   // waited for the gate is free again and the thread can be restarted.
   reapThread(mData);
   return wasRunning;
}

bool Thread::isAlive()
{
   if (!mData->sdlThread)
      return false;
   if (Semaphore::acquire(mData->gate, false))
   {
      Semaphore::release(mData->gate);
      return false;
   }
   return true;
}

void Thread::run(void* arg)
{
   if (mData->runFunction)
      mData->runFunction(arg);
}

U32 Thread::getCurrentThreadId() { return U32(SDL_ThreadID()); }

// ---- thread-local slots ---------------------------------------------------

static_assert(sizeof(pthread_key_t) <= sizeof(U32), "a thread key must fit the slot");

ThreadStorage::ThreadStorage()
{
   pthread_key_t key = 0;
   if (pthread_key_create(&key, nullptr) != 0)
      Con::errorf("ThreadStorage: could not create a thread key");
   mSlot = U32(key);
}

ThreadStorage::~ThreadStorage() { pthread_key_delete(pthread_key_t(mSlot)); }

void* ThreadStorage::get() { return pthread_getspecific(pthread_key_t(mSlot)); }

void ThreadStorage::set(void* value) { pthread_setspecific(pthread_key_t(mSlot), value); }
