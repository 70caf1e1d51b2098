#include "openOnUse.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail(const char* problem, const char* purpose)
{
   const char* why = dlerror();
   std::fprintf(stderr, "%s (%s); the program needs it for %s.\n", problem, why ? why : "no reason given", purpose);
   std::fflush(stderr);
   std::_Exit(127);
}
} // namespace

void* OpenOnUseLibrary::handle()
{
   void* opened = mHandle.load(std::memory_order_acquire);
   if (opened)
      return opened;
   // Two threads may both open it: dlopen counts, and either handle serves.
   // Global, as a linked library's symbols would be (drivers look for GL's).
   opened = dlopen(mFileName, RTLD_NOW | RTLD_GLOBAL);
   if (!opened)
   {
      char problem[256];
      std::snprintf(problem, sizeof(problem), "Could not open %s", mFileName);
      fail(problem, mPurpose);
   }
   mHandle.store(opened, std::memory_order_release);
   return opened;
}

bool OpenOnUseLibrary::isOpen() const { return mHandle.load(std::memory_order_acquire) != nullptr; }

void* OpenOnUseLibrary::symbol(const char* name)
{
   void* library = handle();
   dlerror();
   void* address = dlsym(library, name);
   if (!address)
   {
      char problem[256];
      std::snprintf(problem, sizeof(problem), "%s has no %s", mFileName, name);
      fail(problem, mPurpose);
   }
   return address;
}
