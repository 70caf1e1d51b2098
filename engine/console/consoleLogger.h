// ConsoleLogger: a script object that copies console lines into its own file.
//
// Every attached logger writes each console line whose level is at least
// its own (0 normal, 1 warning, 2 error), followed by "\r\n", in attach
// order. All loggers share one console consumer, registered the first time
// any logger is made, attached or detached. A script creates one with
// `new ConsoleLogger(name, fileName [, append])` and it attaches at once;
// detaching closes the file, attaching again truncates it unless append is set.
#pragma once

#include "core/fileStream.h"
#include "sim/simObject.h"

class ConsoleLogger : public SimObject
{
   typedef SimObject Parent;

public:
   explicit ConsoleLogger(const char* fileName = nullptr, bool append = false);
   ~ConsoleLogger() override;

   /// Registers the shared console consumer once; later calls do nothing.
   static void init();

   /// Script creation: (fileName [, append]); no arguments fails.
   bool processArguments(S32 argc, const char** argv) override;
   /// Opens the file and joins the attached list; false without a file
   /// name or when already attached. A file that cannot be opened (or lies
   /// outside the writable folders) still attaches; its lines are lost.
   bool attach();
   /// Closes the file and leaves the attached list; false when not attached.
   bool detach();

   bool isAttached() const { return mAttached; }
   S32 getLevel() const { return mLevel; }
   void setLevel(S32 level) { mLevel = level; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ConsoleLogger);

private:
   static void logCallback(U32 level, const char* text);

   bool mAttached = false;
   FileStream mStream;
   bool mAppend;
   StringTableEntry mFileName;
   /// A ConsoleLogLevel, as the "level" field's enumeration.
   S32 mLevel = ConsoleLevelNormal;
};
