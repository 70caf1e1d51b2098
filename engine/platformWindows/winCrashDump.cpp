// The crash-dump writer. A fault on any thread reaches writeCrashDump (the
// unhandled-exception filter), which hands the exception to a dump thread
// started at installation and waits for it: after a stack overflow the
// faulting thread has too little stack left to write a dump itself.
#include <windows.h>
#include <dbghelp.h>

#include "platform/buildInfo.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "platformWindows/winState.h"

namespace
{
/// How long the faulting thread waits for the dump.
constexpr DWORD DumpWaitMs = 60000;

HANDLE gDumpRequest = nullptr;
HANDLE gDumpDone = nullptr;
EXCEPTION_POINTERS* gFaultPointers = nullptr;
DWORD gFaultThread = 0;

void writeDumpFile()
{
   HANDLE file = CreateFileW(gWinState.crashDumpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
   if (file == INVALID_HANDLE_VALUE)
      return;
   MINIDUMP_EXCEPTION_INFORMATION info;
   info.ThreadId = gFaultThread;
   info.ExceptionPointers = gFaultPointers;
   info.ClientPointers = TRUE;
   MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
   CloseHandle(file);
}

DWORD WINAPI dumpThread(void*)
{
   WaitForSingleObject(gDumpRequest, INFINITE);
   writeDumpFile();
   SetEvent(gDumpDone);
   return 0;
}
} // namespace

void Platform::installCrashDumpHandler()
{
   SYSTEMTIME now;
   GetLocalTime(&now);
   char stamp[64];
   dSprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds);
   const char* folder = getUserDataDirectory();
   // A dump needs its folder; a first run may crash before anything wrote there.
   char folderPath[1024];
   dSprintf(folderPath, sizeof(folderPath), "%s/", folder);
   createPath(folderPath);
   char path[1024];
   const S32 length = dSprintf(path, sizeof(path), "%s\\%s%s.dmp", folder, getBuildChangeList(), stamp);
   if (length < 0 || U32(length) >= sizeof(path))
      return;
   for (char* c = path; *c; c++)
      if (*c == '/')
         *c = '\\';
   WinText::toWide(path, gWinState.crashDumpPath, CrashDumpPathLength);

   gDumpRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
   gDumpDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
   HANDLE thread = gDumpRequest && gDumpDone ? CreateThread(nullptr, 0, dumpThread, nullptr, 0, nullptr) : nullptr;
   if (!thread)
      return;
   CloseHandle(thread);
   SetUnhandledExceptionFilter(writeCrashDump);
}

LONG WINAPI Platform::writeCrashDump(EXCEPTION_POINTERS* exception)
{
   gFaultPointers = exception;
   gFaultThread = GetCurrentThreadId();
   SetEvent(gDumpRequest);
   WaitForSingleObject(gDumpDone, DumpWaitMs);
   return EXCEPTION_CONTINUE_SEARCH;
}
