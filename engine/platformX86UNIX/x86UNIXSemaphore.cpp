// Counting semaphores on SDL.
#include <SDL/SDL.h>
#include <SDL/SDL_mutex.h>

#include "platform/threads.h"

// Hands out an SDL semaphore as an untyped pointer, which the caller gives back through destroy;
// acquire and release take that same pointer.
void* Semaphore::create(U32 initialCount) { return SDL_CreateSemaphore(initialCount); }

void Semaphore::destroy(void* semaphore)
{
   if (semaphore)
      SDL_DestroySemaphore(static_cast<SDL_sem*>(semaphore));
}

bool Semaphore::acquire(void* semaphore, bool block)
{
   if (!semaphore)
      return false;
   SDL_sem* sem = static_cast<SDL_sem*>(semaphore);
   // Without blocking, a count of zero gives a nonzero result, hence false.
   return (block ? SDL_SemWait(sem) : SDL_SemTryWait(sem)) == 0;
}

void Semaphore::release(void* semaphore)
{
   if (semaphore)
      SDL_SemPost(static_cast<SDL_sem*>(semaphore));
}
