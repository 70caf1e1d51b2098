// The single-instance lock and the Unix services of the terminal console.
#pragma once

#include <sys/utsname.h>

#include "platform/types.h"

/// A lock file that only one process holds at a time: "<name>.lock" in
/// $TMPDIR (or "/tmp"), opened without following links, mode 0600, with an
/// exclusive fcntl write lock over the whole file.
class ProcessLock
{
public:
   ~ProcessLock() { release(); }

   /// False when this object holds a lock already, or another process holds it
   /// (then the owner's pid is printed when it can be asked).
   bool acquire(const char* name);
   /// Closes and deletes the file when held.
   void release();
   bool isHeld() const { return mFd >= 0; }
   const char* getPath() const { return mPath; }

   /// The lock file path of a name, in the folder the rules above choose.
   static bool buildPath(char* out, U32 size, const char* name);

private:
   int mFd = -1;
   char mPath[256] = "";
};

/// The one lock of the program (released at exit).
ProcessLock& getProcessLock();

class UnixUtils
{
public:
   UnixUtils();
   ~UnixUtils();
   /// The foreground process group of standard input is not ours.
   bool inBackground() const;
   /// The uname record, or none when the call failed.
   const struct utsname* getUname() const { return mUname; }

private:
   struct utsname* mUname = nullptr;
};

extern UnixUtils* gUnixUtils;
