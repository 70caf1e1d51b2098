// Windows threads, recursive mutexes (critical sections), counting
// semaphores and thread-local slots.
//
// The gate semaphore is taken by start and given back by the thread entry
// when the body returns, so it is held exactly while the body runs.
#include <windows.h>

#include "console/console.h"
#include "platform/threads.h"

// Wraps Win32 threads, critical sections, semaphores and thread-local slots behind the engine's
// own types. A Thread shares one heap record with the system thread it starts: the constructor
// fills it, start takes the gate and creates the thread, and threadEntry runs the body and gives
// the gate back. The handle outlives the body until join, another start or the destructor reaps
// it.
struct PlatformThreadData
{
   Thread::ThreadRunFunction runFunction = nullptr;
   void* runArgument = nullptr;
   Thread* thread = nullptr;
   void* gate = nullptr;
   HANDLE handle = nullptr; ///< none while no thread exists
};

namespace
{
DWORD WINAPI threadEntry(void* data)
{
   PlatformThreadData* record = static_cast<PlatformThreadData*>(data);
   record->thread->run(record->runArgument);
   Semaphore::release(record->gate);
   return 0;
}

// Waits without limit, so a thread that reaped itself would never return. Clearing the handle
// turns a second call into a no-op.
void reapThread(PlatformThreadData* record)
{
   if (!record->handle)
      return;
   WaitForSingleObject(record->handle, INFINITE);
   CloseHandle(record->handle);
   record->handle = nullptr;
}
} // namespace

Thread::Thread(ThreadRunFunction func, void* arg, bool startThread)
{
   mData = new PlatformThreadData;
   mData->runFunction = func;
   mData->runArgument = arg;
   mData->thread = this;
   mData->gate = Semaphore::create(1);
   // Comes last, because the new thread reads the record as soon as it runs.
   if (startThread)
      start();
}

Thread::~Thread()
{
   // A running thread uses both the record and its gate, so it must end before either is released.
   join();
   Semaphore::destroy(mData->gate);
   delete mData;
}

void Thread::start()
{
   // Does not wait: while the body runs the gate's count is 0, so a second start returns at once.
   if (!Semaphore::acquire(mData->gate, false))
      return;
   // A finished thread has freed the gate but still has its handle, which is closed here before
   // being overwritten.
   reapThread(mData);
   mData->handle = CreateThread(nullptr, 0, threadEntry, mData, 0, nullptr);
   // No thread entry will give the gate back, so it is returned here; otherwise every later start
   // would give up.
   if (!mData->handle)
      Semaphore::release(mData->gate);
}

bool Thread::join()
{
   if (!mData->handle)
      return false;
   reapThread(mData);
   return true;
}

bool Thread::isAlive()
{
   if (!mData->handle)
      return false;
   // The gate can be taken only when no body is running, and it is put straight back.
   if (!Semaphore::acquire(mData->gate, false))
      return true;
   Semaphore::release(mData->gate);
   return false;
}

void Thread::run(void* arg)
{
   if (mData->runFunction)
      mData->runFunction(arg);
}

U32 Thread::getCurrentThreadId() { return U32(::GetCurrentThreadId()); }

// ---- mutexes: critical sections are recursive ----------------------------------

void* Mutex::create()
{
   CRITICAL_SECTION* section = new CRITICAL_SECTION;
   InitializeCriticalSection(section);
   return section;
}

void Mutex::destroy(void* mutex)
{
   if (!mutex)
      return;
   CRITICAL_SECTION* section = static_cast<CRITICAL_SECTION*>(mutex);
   DeleteCriticalSection(section);
   delete section;
}

bool Mutex::lock(void* mutex, bool block)
{
   if (!mutex)
      return false;
   CRITICAL_SECTION* section = static_cast<CRITICAL_SECTION*>(mutex);
   if (block)
   {
      EnterCriticalSection(section);
      return true;
   }
   return TryEnterCriticalSection(section) != 0;
}

void Mutex::unlock(void* mutex)
{
   if (mutex)
      LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
}

// ---- semaphores ------------------------------------------------------------------

namespace
{
constexpr LONG MaxSemaphoreCount = 2147483647;
}

void* Semaphore::create(U32 initialCount)
{
   return CreateSemaphoreW(nullptr, LONG(initialCount), MaxSemaphoreCount, nullptr);
}

void Semaphore::destroy(void* semaphore)
{
   if (semaphore)
      CloseHandle(semaphore);
}

bool Semaphore::acquire(void* semaphore, bool block)
{
   if (!semaphore)
      return false;
   return WaitForSingleObject(semaphore, block ? INFINITE : 0) == WAIT_OBJECT_0;
}

void Semaphore::release(void* semaphore)
{
   if (semaphore)
      ReleaseSemaphore(semaphore, 1, nullptr);
}

// ---- thread-local slots ----------------------------------------------------------

ThreadStorage::ThreadStorage() : mSlot(TlsAlloc()) {}
ThreadStorage::~ThreadStorage()
{
   if (mSlot != TLS_OUT_OF_INDEXES)
      TlsFree(mSlot);
}
// A slot that could not be allocated reads as null and ignores writes.
void* ThreadStorage::get() { return mSlot != TLS_OUT_OF_INDEXES ? TlsGetValue(mSlot) : nullptr; }
void ThreadStorage::set(void* value)
{
   if (mSlot != TLS_OUT_OF_INDEXES)
      TlsSetValue(mSlot, value);
}
