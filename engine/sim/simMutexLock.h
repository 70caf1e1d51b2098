// Holds a recursive Mutex (platform/threads.h) for one scope.
#pragma once

#include "platform/threads.h"

class SimMutexLock
{
public:
   explicit SimMutexLock(void* mutex) : mMutex(mutex) { Mutex::lock(mMutex, true); }
   ~SimMutexLock() { Mutex::unlock(mMutex); }
   SimMutexLock(const SimMutexLock&) = delete;
   SimMutexLock& operator=(const SimMutexLock&) = delete;

private:
   void* mMutex;
};
