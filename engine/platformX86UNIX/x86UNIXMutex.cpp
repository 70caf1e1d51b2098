// Recursive mutexes on POSIX threads.
#include <pthread.h>

#include "platform/threads.h"

// Wraps recursive pthread mutexes behind void pointers: create allocates one and returns null if
// initialisation fails, destroy frees it, and a thread that locked twice must unlock twice before
// another can enter.
void* Mutex::create()
{
   pthread_mutexattr_t attributes;
   pthread_mutexattr_init(&attributes);
   pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
   pthread_mutex_t* mutex = new pthread_mutex_t;
   const bool made = pthread_mutex_init(mutex, &attributes) == 0;
   pthread_mutexattr_destroy(&attributes);
   if (made)
      return mutex;
   delete mutex;
   return nullptr;
}

void Mutex::destroy(void* mutex)
{
   if (!mutex)
      return;
   pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
   pthread_mutex_destroy(m);
   delete m;
}

// False for a null mutex and, with block off, also while another thread holds it.
bool Mutex::lock(void* mutex, bool block)
{
   if (!mutex)
      return false;
   pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
   return (block ? pthread_mutex_lock(m) : pthread_mutex_trylock(m)) == 0;
}

void Mutex::unlock(void* mutex)
{
   if (mutex)
      pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}
