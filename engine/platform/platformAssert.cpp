/*
 * Routes a failed assertion to the installed reporter, or to plain printed output when there is
 * none. processAssert hands it to the reporter's virtual process, which logs it and, unless it is
 * a warning or boxes are switched off, lets displayMessageBox decide between breaking and ending
 * the program. The answer travels back to the assertion site. The static functions share
 * gReporter, which lives from create to destroy.
 */
#include "platform/platformAssert.h"

#include "console/console.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"

namespace
{
struct AssertTypeInfo
{
   const char* name;
   /// The message box offers Retry (which breaks into the debugger).
   bool retryAllowed;
};

/// Indexed by PlatformAssert::Type.
const AssertTypeInfo AssertTypeTable[PlatformAssert::TypeCount] = {
   {"Unknown", false},
   {"Fatal-ISV", false},
   {"Fatal", true},
   {"Warning", false},
};

PlatformAssert* gReporter = nullptr;

// A type of 4 or more falls back to row 0, "Unknown", so a bad value cannot index past the table.
const AssertTypeInfo& typeInfo(U32 type) { return AssertTypeTable[type < PlatformAssert::TypeCount ? type : 0]; }
} // namespace

const char* PlatformAssert::typeName(U32 type) { return typeInfo(type).name; }

void PlatformAssert::create(PlatformAssert* reporter)
{
   if (gReporter)
      return;
   // Owned from here on: destroy deletes it, so a reporter passed in has to come from new.
   gReporter = reporter ? reporter : new PlatformAssert;
}

void PlatformAssert::destroy()
{
   delete gReporter;
   // Cleared so that later assertions take the print path and create can install again.
   gReporter = nullptr;
}

bool PlatformAssert::isProcessing() { return gReporter && gReporter->mProcessing; }

bool PlatformAssert::processAssert(Type type, const char* file, U32 line, const char* message)
{
   if (gReporter)
      return gReporter->process(type, file, line, message);
   dPrintf("\n%s: (%s @ %ld) %s\n", typeName(type), file, long(line), message);
   return true;
}

bool PlatformAssert::displayMessageBox(const char* title, const char* message, bool retryAllowed)
{
   if (retryAllowed)
      return Platform::showAlertRetry(title, message);
   Platform::showAlert(title, message);
   return false;
}

bool PlatformAssert::process(Type type, const char* file, U32 line, const char* message)
{
   // An assertion while one is being shown cannot be shown again.
   if (mProcessing)
      Platform::debugBreak();
   // Set before any output, because the logging or the box may itself raise an assertion.
   mProcessing = true;

   // A warning is only logged; the site goes on without breaking.
   if (type == Warning)
   {
      if (Con::isActive())
         Con::warnf(ConsoleTypeAssert, "%s: (%s @ %ld) %s", typeName(type), file, long(line), message);
      mProcessing = false;
      return false;
   }
   if (Con::isActive())
      Con::errorf(ConsoleTypeAssert, "%s: (%s @ %ld) %s", typeName(type), file, long(line), message);

   if (Con::getBoolVariable("$FP::DisableAsserts"))
      Platform::exitProcess(1);
   else
   {
      char title[2048];
      dSprintf(title, sizeof(title), "%s: (%s @ %ld)", typeName(type), file, long(line));
      if (displayMessageBox(title, message, typeInfo(type).retryAllowed))
         Platform::debugBreak();
      else
         Platform::exitProcess(1);
   }
   mProcessing = false;
   return true;
}

const char* formatTempString(const char* format, ...)
{
   // Static, so the returned pointer stays valid after the call.
   static char buffer[4096];
   va_list args;
   va_start(args, format);
   dVsprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   return buffer;
}
