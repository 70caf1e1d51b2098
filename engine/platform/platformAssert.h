// Assertions: what happens when engine code finds an impossible state.
//
// Concepts:
// - An assertion site calls PlatformAssert::processAssert with a type, its
//   file, its line and a message (AssertISV below), and breaks into the
//   debugger when the answer is true.
// - One reporter is installed at a time. The default one logs the assertion,
//   shows a message box and ends the program (Retry on a "Fatal" one breaks
//   into the debugger instead); a "Warning" is only logged. A program may
//   install a reporter of its own class before PlatformAssert::create runs.
// - While the reporter handles an assertion, the application object ignores
//   events; an assertion raised meanwhile goes straight to the debugger.
#pragma once

#include "platform/types.h"

class PlatformAssert
{
public:
   /// The assertion types; AssertTypeTable gives their names and boxes.
   enum Type : U32
   {
      GeneralAssert = 0, ///< "Unknown"
      AssertISVType = 1, ///< "Fatal-ISV": every assertion site of the engine
      Fatal = 2,         ///< Retry / Cancel
      Warning = 3,       ///< logged only
      TypeCount = 4,
   };

   PlatformAssert() = default;
   virtual ~PlatformAssert() = default;

   /// True when the user chose to retry (only offered when retryAllowed).
   virtual bool displayMessageBox(const char* title, const char* message, bool retryAllowed);
   /// Handles one assertion; the answer says whether to break into the debugger.
   virtual bool process(Type type, const char* file, U32 line, const char* message);

   /// Installs reporter (or a default one) unless one is installed already.
   static void create(PlatformAssert* reporter = nullptr);
   /// Deletes the installed reporter.
   static void destroy();
   /// The entry used at every assertion site. Without a reporter the
   /// assertion is printed to standard output and the answer is true.
   static bool processAssert(Type type, const char* file, U32 line, const char* message);
   /// True while the installed reporter handles an assertion.
   static bool isProcessing();
   /// The type's name as messages show it ("Unknown" for an unknown type).
   static const char* typeName(U32 type);

protected:
   bool mProcessing = false;
};

/// Formats into one static 4096-byte buffer (truncating); the next call overwrites it.
const char* formatTempString(const char* format, ...) PRINTF_FORMAT(1, 2);

namespace Platform
{
/// Logs "Platform::debugBreak: triggering SIGSEGV for core dump" and sends
/// SIGTRAP to the own process.
void debugBreak();
/// Whether a debugger is attached to the process (a break then stops in it).
bool isDebuggerPresent();
/// Ends the process on the assertion reporter's request (the program's entry
/// supplies the full version; a non-zero code ends with a core dump).
void exitProcess(S32 code);
} // namespace Platform

/// An engine assertion site: when condition is false, reports message as a
/// "Fatal-ISV" assertion and breaks into the debugger when told to.
#define AssertISV(condition, message)                                                                                 \
   do                                                                                                                 \
   {                                                                                                                  \
      if (!(condition) && PlatformAssert::processAssert(PlatformAssert::AssertISVType, __FILE__, __LINE__, message)) \
         Platform::debugBreak();                                                                                      \
   } while (false)
