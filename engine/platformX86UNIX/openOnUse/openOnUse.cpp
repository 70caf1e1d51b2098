#include "openOnUse.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
/// Ends the program with the problem (printf-style), the loader's reason and what the library is needed for.
[[noreturn]] [[gnu::format(printf, 2, 3)]] void fail(const char* purpose, const char* problem, ...)
{
   const char* why = dlerror();
   std::va_list arguments;
   va_start(arguments, problem);
   std::vfprintf(stderr, problem, arguments);
   va_end(arguments);
   std::fprintf(stderr, " (%s); the program needs it for %s.\n", why ? why : "no reason given", purpose);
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
      fail(mPurpose, "Could not open %s", mFileName);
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
      fail(mPurpose, "%s has no %s", mFileName, name);
   return address;
}
