// Threads, recursive mutexes, counting semaphores and thread-local slots.
//
// Concepts:
// - Thread runs its body (run, by default the run function given at
//   construction) on a new operating-system thread. A gate semaphore is held
//   exactly while the body runs: isAlive asks the gate, join waits for the
//   thread. A joined (or finished) thread may be started again.
// - Mutex is recursive: the thread holding it may lock it again and must
//   unlock it as often. Mutex and Semaphore are opaque handles used through
//   static functions, so each platform can put its own objects behind them.
// - ThreadStorage holds one pointer per thread.
//
// Rules: a subclass that overrides run passes start false and calls start()
// itself once it is fully built, and joins in its own destructor, so that the
// body never runs on a half-built or half-destroyed object.
#pragma once

#include "platform/types.h"

struct PlatformThreadData;

class Thread
{
public:
   typedef void (*ThreadRunFunction)(void* arg);

   /// Starts the thread at once unless startThread is false.
   Thread(ThreadRunFunction func = nullptr, void* arg = nullptr, bool startThread = true);
   /// Waits for a running body, then frees the thread's records.
   virtual ~Thread();

   Thread(const Thread&) = delete;
   Thread& operator=(const Thread&) = delete;

   /// Runs the body on a new thread; does nothing while the body still runs.
   void start();
   /// Waits for the body to end; false when no body was running.
   bool join();
   /// A thread exists and its body is still running.
   bool isAlive();

   /// The body; the default calls the run function with the argument, if set.
   virtual void run(void* arg = nullptr);

   /// The calling thread's id (compared with the main thread's by the console).
   static U32 getCurrentThreadId();

protected:
   PlatformThreadData* mData;
};

struct Mutex
{
   /// A new recursive mutex (none when it could not be made).
   static void* create();
   static void destroy(void* mutex);
   /// block: waits and answers true once held; otherwise tries once and answers
   /// whether it got the mutex (true also when this thread already holds it).
   static bool lock(void* mutex, bool block = true);
   static void unlock(void* mutex);
};

struct Semaphore
{
   /// A new counting semaphore (none when it could not be made).
   static void* create(U32 initialCount);
   static void destroy(void* semaphore);
   /// block: waits for the count and answers true; otherwise true only when
   /// the count could be taken at once.
   static bool acquire(void* semaphore, bool block = true);
   /// Increments the count.
   static void release(void* semaphore);
};

class ThreadStorage
{
public:
   ThreadStorage();
   ~ThreadStorage();

   ThreadStorage(const ThreadStorage&) = delete;
   ThreadStorage& operator=(const ThreadStorage&) = delete;

   /// This thread's value (none until this thread sets one).
   void* get();
   void set(void* value);

private:
   U32 mSlot;
};
