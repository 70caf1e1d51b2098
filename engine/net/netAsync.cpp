// The resolver thread and its queue of lookups.
#include "net/netAsync.h"

#include <atomic>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "platform/platform.h"
#include "platform/threads.h"

namespace
{
constexpr U32 HostSize = 4096;
constexpr U32 AddressSize = 4096;
/// How long the thread sleeps when nothing waits.
constexpr U32 IdleSleepMs = 500;

struct LookupRecord
{
   /// Tells a record from a later one of the same tag (descriptors are reused).
   U32 serial;
   U32 tag;
   char host[HostSize];
   U8 address[AddressSize];
   S32 addressLength;
   bool done;
};

DynamicArray<LookupRecord*> gQueue;
U32 gNextSerial = 0;
std::atomic<bool> gRunning{false};
Thread* gThread = nullptr;

void* queueMutex()
{
   // Created on first use, kept for the run: the thread may still be in its
   // last step when the program ends.
   static void* mutex = Mutex::create();
   return mutex;
}

struct QueueLock
{
   QueueLock() { Mutex::lock(queueMutex(), true); }
   ~QueueLock() { Mutex::unlock(queueMutex()); }
   QueueLock(const QueueLock&) = delete;
   QueueLock& operator=(const QueueLock&) = delete;
};

/// Index of the record of tag, or -1. Call under the lock.
S32 findRecord(U32 tag)
{
   for (U32 i = 0; i < gQueue.size(); i++)
      if (gQueue[i]->tag == tag)
         return S32(i);
   return -1;
}

void resolverLoop(void*)
{
   while (gRunning.load())
      if (!NetAsyncResolveNext())
         Platform::sleep(IdleSleepMs);
}
} // namespace

void NetAsyncStart()
{
   if (gRunning.exchange(true))
      return;
   // A thread told to stop may still be in its last sleep; wait for it so
   // that only one thread ever serves the queue.
   if (gThread)
   {
      gThread->join();
      delete gThread;
   }
   gThread = new Thread(resolverLoop, nullptr, true);
   if (!gThread->isAlive())
   {
      Con::errorf("Error starting net async thread.");
      delete gThread;
      gThread = nullptr;
      gRunning = false;
   }
}

void NetAsyncStop() { gRunning = false; }

void NetAsyncQueueLookup(const char* host, U32 tag)
{
   QueueLock lock;
   if (findRecord(tag) >= 0)
      return;
   LookupRecord* record = new LookupRecord;
   record->serial = gNextSerial++;
   record->tag = tag;
   dStrcpyBounded(record->host, HostSize, host ? host : "");
   dMemset(record->address, 0, AddressSize);
   record->addressLength = -1;
   record->done = false;
   gQueue.push_back(record);
}

bool NetAsyncCheckLookup(U32 tag, void* outAddress, S32& outLength, U32 outSize)
{
   QueueLock lock;
   const S32 index = findRecord(tag);
   if (index < 0 || !gQueue[index]->done)
      return false;
   LookupRecord* record = gQueue[index];
   dMemcpy(outAddress, record->address, outSize < AddressSize ? outSize : AddressSize);
   outLength = record->addressLength;
   gQueue.erase(U32(index));
   delete record;
   return true;
}

void NetAsyncCancelLookup(U32 tag)
{
   QueueLock lock;
   const S32 index = findRecord(tag);
   if (index < 0)
      return;
   delete gQueue[index];
   gQueue.erase(U32(index));
}

bool NetAsyncResolveNext()
{
   char host[HostSize];
   U32 serial = 0;
   {
      QueueLock lock;
      S32 pick = -1;
      for (U32 i = 0; i < gQueue.size(); i++)
         if (!gQueue[i]->done)
            pick = S32(i);
      if (pick < 0)
         return false;
      serial = gQueue[pick]->serial;
      dStrcpyBounded(host, HostSize, gQueue[pick]->host);
   }

   // The lookup runs outside the lock; its socket may be closed meanwhile and
   // the lookup cancelled, so the record is found again by its serial.
   U8 address[4];
   const bool found = NetLookupHost(host, address);

   QueueLock lock;
   LookupRecord* record = nullptr;
   for (U32 i = 0; i < gQueue.size() && !record; i++)
      if (gQueue[i]->serial == serial)
         record = gQueue[i];
   if (!record)
      return true;
   if (found)
   {
      dMemset(record->address, 0, AddressSize);
      dMemcpy(record->address, address, sizeof(address));
      record->addressLength = S32(sizeof(address));
   }
   record->done = true;
   return true;
}
