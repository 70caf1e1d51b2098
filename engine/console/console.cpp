#include "console/console.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/basSyntax.h"
#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/scriptSyntax.h"
#include "console/stringStack.h"
#include "core/chunkedAllocator.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "platform/numberText.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"
#include "platform/threads.h"

namespace Con
{
bool gWarnUndefinedVariables = false;
StringTableEntry gCurrentFile = nullptr;
StringTableEntry gCurrentRoot = nullptr;
} // namespace Con

namespace
{
constexpr S32 LogBlockSize = 16376;
constexpr const char* LogFileName = "console.log";

/// Set once the output side is destroyed at exit: a static destructor that
/// prints after that (a container warning of a left object) goes to stderr.
bool gOutputGone = false;

// Everything the output side keeps; built on first use so that printing
// works from any static initialiser.
struct ConsoleOutput
{
   ~ConsoleOutput() { gOutputGone = true; }

   std::vector<ConsumerCallback> consumers;
   DynamicArray<ConsoleLogLine> log;
   ChunkedAllocator logText{LogBlockSize};
   S32 logMode = 0;
   bool newLogFile = true;
   bool logLocked = false;
   FileStream logFile;
};

ConsoleOutput& output()
{
   static ConsoleOutput state;
   return state;
}

bool gActive = false;
U32 gMainThreadId = 0;

// Bound "$Con::" variables.
bool gLogBufferEnabled = true;
bool gLogTimestamps = false;
S32 gPrintLevel = 10;
bool gShipping = true;

Con::ObjectHooks gObjectHooks = {};

StringTableEntry intern(const char* text) { return StringTable::insert(text); }

/// name with prefix in front when it does not start with it, in buffer.
const char* prefixedName(const char* name, char prefix, char (&buffer)[Con::NameBufferSize])
{
   if (name[0] == prefix)
      return name;
   buffer[0] = prefix;
   dStrcpyBounded(buffer + 1, sizeof(buffer) - 1, name);
   return buffer;
}

bool logFileUsable(const FileStream& file)
{
   return file.getStatus() == Stream::StreamOk || file.getStatus() == Stream::StreamEOS;
}

void writeText(FileStream& file, const char* text) { file.write(U32(dStrlen(text)), text); }

/// One line to "console.log" by the log mode, with the header and backlog
/// when the file is new.
void writeLogLine(ConsoleOutput& out, const char* line)
{
   FileStream& file = out.logFile;
   if (out.logMode == 1 && file.open(LogFileName, File::FileReadWrite))
      file.setPosition(file.getStreamSize());
   if (logFileUsable(file))
   {
      if (out.newLogFile)
      {
         LocalTime lt;
         Platform::getLocalTime(lt);
         char header[128];
         dSprintf(header, sizeof(header), "//-------------------------- %d/%d/%d -- %02d:%02d:%02d -----\r\n",
                  lt.month + 1, lt.monthday, lt.year + 1900, lt.hour, lt.min, lt.sec);
         writeText(file, header);
         out.newLogFile = false;
         out.logLocked = true;
         for (const ConsoleLogLine& logged : out.log)
         {
            writeText(file, logged.text);
            writeText(file, "\n");
         }
         out.logLocked = false;
      }
      if (gLogTimestamps)
      {
         LocalTime lt;
         Platform::getLocalTime(lt);
         char stamp[32];
         dSprintf(stamp, sizeof(stamp), "%02d.%02d.%02d  ", lt.hour, lt.min, lt.sec);
         writeText(file, stamp);
      }
      writeText(file, line);
      writeText(file, "\n");
      file.flush();
   }
   if (out.logMode == 1)
      file.close();
}

void appendLogLine(ConsoleOutput& out, S32 level, S32 type, const char* line)
{
   const U32 len = U32(dStrlen(line));
   char* copy = static_cast<char*>(out.logText.alloc(len + 1));
   dMemcpy(copy, line, len + 1);
   out.log.push_back(ConsoleLogLine{level, type, copy});
}

SimObject* findObject(const char* name) { return gObjectHooks.findObject ? gObjectHooks.findObject(name) : nullptr; }

/// Reads "object.field.field": each field's value names the next object.
const char* getObjectPathValue(const char* path)
{
   const char* dot = dStrchr(path, '.');
   std::string objectName(path, size_t(dot - path));
   SimObject* object = findObject(objectName.c_str());
   for (const char* part = dot + 1; object && gObjectHooks.getDataField;)
   {
      const char* nextDot = dStrchr(part, '.');
      const std::string field = nextDot ? std::string(part, size_t(nextDot - part)) : std::string(part);
      const char* value = gObjectHooks.getDataField(object, intern(field.c_str()));
      if (!nextDot)
         return value ? value : "";
      object = value ? findObject(value) : nullptr;
      part = nextDot + 1;
   }
   return "";
}

void bindConsoleVariables()
{
   Con::addVariable("Con::logBufferEnabled", TypeBool, &gLogBufferEnabled);
   Con::addVariable("Con::logTimestamps", TypeBool, &gLogTimestamps);
   Con::addVariable("Con::printLevel", TypeS32, &gPrintLevel);
   Con::addVariable("Con::warnUndefinedVariables", TypeBool, &Con::gWarnUndefinedVariables);
   Con::addVariable("Con::File", TypeString, &Con::gCurrentFile);
   Con::addVariable("Con::Root", TypeString, &Con::gCurrentRoot);
   Con::addVariable("Con::shipping", TypeBool, &gShipping);
}

/// dst := the first prefixLen bytes of prefix, then middle, then rest; cut to size.
void joinPath(char* dst, U32 size, const char* prefix, U32 prefixLen, const char* middle, const char* rest)
{
   if (size == 0)
      return;
   const U32 n = prefixLen < size - 1 ? prefixLen : size - 1;
   dMemcpy(dst, prefix, n);
   dst[n] = 0;
   dStrcatl(dst, size, middle, rest, nullptr);
}

/// The n-th "/" from the end of text (1 = last), or none.
const char* slashFromEnd(const char* text, U32 n)
{
   for (const char* p = text + dStrlen(text); p > text;)
      if (*--p == '/' && --n == 0)
         return p;
   return nullptr;
}

// Tab completion remembers its last result to cycle through candidates.
constexpr U32 TabBufferSize = 4096;
char gTabBuffer[TabBufferSize] = {0};
U32 gTabBaseStart = 0;
U32 gTabBaseLen = 0;
SimObject* gTabObject = nullptr;

void setTabObject(SimObject* object)
{
   if (gTabObject && gObjectHooks.unregisterReference)
      gObjectHooks.unregisterReference(gTabObject, &gTabObject);
   gTabObject = object;
   if (object && gObjectHooks.registerReference)
      gObjectHooks.registerReference(object, &gTabObject);
}

bool isWordBreak(char c) { return c == ' ' || c == '.' || c == '('; }
} // namespace

// ---- registration records ---------------------------------------------------------

ConsoleConstructor* ConsoleConstructor::first = nullptr;

void ConsoleConstructor::link(const char* cName, const char* fName, const char* usageText, S32 minArgs, S32 maxArgs)
{
   className = cName;
   funcName = fName;
   usage = usageText;
   mina = minArgs;
   maxa = maxArgs;
   next = first;
   first = this;
}

ConsoleConstructor::ConsoleConstructor(const char* cName, const char* groupName, const char* usageText)
{
   group = true;
   link(cName, groupName, usageText, -1, -2);
}

ConsoleConstructor::ConsoleConstructor(const char* cName, const char* fName, const char* usageText, bool isOverload)
{
   overload = isOverload;
   link(cName, fName, usageText, -1, -2);
}

const char* ConsoleCallback::kindName(S32 kind)
{
   switch (kind)
   {
#define CONSOLE_CALLBACK_NAME(k, type, member, docName)                                                  \
   case k: return docName;
      CONSOLE_CALLBACK_KINDS(CONSOLE_CALLBACK_NAME)
#undef CONSOLE_CALLBACK_NAME
   default: return "";
   }
}

void ConsoleConstructor::setup()
{
   for (ConsoleConstructor* walk = first; walk; walk = walk->next)
   {
      Namespace* ns = Con::lookupNamespace(walk->className);
      StringTableEntry name = intern(walk->funcName);
      if (walk->callback.kind != ConsoleCallback::NoCallback)
         ns->addCallback(name, walk->callback, walk->usage, walk->mina, walk->maxa);
      else if (walk->group)
         ns->addGroupMarker(walk->funcName, walk->usage);
      else if (walk->overload)
         ns->addOverloadMarker(walk->funcName, walk->usage);
   }
}

namespace Con
{
// ---- start-up and shut-down -----------------------------------------------------------

void init()
{
   gActive = true;
   output().newLogFile = true;
   gWarnUndefinedVariables = false;
   gMainThreadId = Thread::getCurrentThreadId();
   Namespace::createGlobal();
   ConsoleConstructor::setup();
   registerCsSyntax(); // the default; "bas" is registered after it
   registerBasSyntax();
   setVariable("Con::prompt", "% ");
   bindConsoleVariables();
   ConsoleBaseType::initialize();
   AbstractClassRep::initialize();
}

void shutdown()
{
   gActive = false;
   output().logFile.close();
   Namespace::releaseCode();
}

bool isActive() { return gActive; }

bool isMainThread() { return Thread::getCurrentThreadId() == gMainThreadId; }

ObjectHooks& objectHooks() { return gObjectHooks; }

// ---- output ---------------------------------------------------------------------------

void _printf(ConsoleLogLevel level, ConsoleLogType type, const char* format, va_list args)
{
   char buffer[PrintBufferSize];
   U32 indent = 0;
   if (gEvalState.traceOn)
   {
      indent = gEvalState.getStackDepth() * 3;
      if (indent > PrintBufferSize - 1)
         indent = PrintBufferSize - 1;
      dMemset(buffer, ' ', indent);
   }
   dVsprintf(buffer + indent, sizeof(buffer) - indent, format, args);

   if (gOutputGone)
   {
      std::fprintf(stderr, "%s\n", buffer);
      return;
   }
   ConsoleOutput& out = output();
   // Copy the list: a consumer may add or remove consumers while printing.
   const std::vector<ConsumerCallback> current = out.consumers;
   for (ConsumerCallback consumer : current)
      consumer(U32(level), buffer);

   if (!gLogBufferEnabled && out.logMode == 0)
      return;
   for (char* p = buffer; *p; ++p)
      if (*p == '\t')
         *p = '^';

   for (char* line = buffer; line;)
   {
      char* end = dStrchr(line, '\n');
      if (end)
         *end = 0;
      // A message printed while writing the log (a file error) must not write the log again.
      static bool writingLog = false;
      if (out.logMode != 0 && !writingLog)
      {
         writingLog = true;
         writeLogLine(out, line);
         writingLog = false;
      }
      if (gLogBufferEnabled && !out.logLocked)
         appendLogLine(out, S32(level), S32(type), line);
      line = end ? end + 1 : nullptr;
   }
}

void printf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelNormal, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void warnf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelWarning, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void errorf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelError, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void warnf(ConsoleLogType type, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelWarning, type, format, args);
   va_end(args);
}

void errorf(ConsoleLogType type, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelError, type, format, args);
   va_end(args);
}

void addConsumer(ConsumerCallback consumer) { output().consumers.push_back(consumer); }

void removeConsumer(ConsumerCallback consumer)
{
   auto& list = output().consumers;
   for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == consumer)
      {
         list.erase(it);
         return;
      }
}

void setLogMode(S32 mode)
{
   ConsoleOutput& out = output();
   mode &= 3;
   if (mode == out.logMode)
      return;
   // Switching logging on: the header and the lines so far go out with the next line.
   if (out.logMode == 0)
      out.newLogFile = true;
   if (out.logMode == 2)
      out.logFile.close();
   if (mode == 2)
      out.logFile.open(LogFileName, File::FileWrite);
   out.logMode = mode;
}

void getLockLog(const ConsoleLogLine*& lines, U32& count)
{
   ConsoleOutput& out = output();
   out.logLocked = true;
   lines = out.log.address();
   count = out.log.size();
}

void unlockLog() { output().logLocked = false; }

void clearLog()
{
   ConsoleOutput& out = output();
   if (out.logLocked)
      return;
   out.log.clear();
   out.logText.freeBlocks();
}

void stripColorCodes(char* text)
{
   char* out = text;
   for (const char* in = text; *in; ++in)
   {
      const U8 c = U8(*in);
      const bool colour = (c >= 1 && c <= 7) || c == 11 || c == 12 || (c >= 14 && c <= 17);
      if (!colour)
         *out++ = *in;
   }
   *out = 0;
}

// ---- variables ------------------------------------------------------------------------

void setVariable(const char* name, const char* value)
{
   char buffer[NameBufferSize];
   gEvalState.globalVars.setValue(intern(prefixedName(name, '$', buffer)), value);
}

void setBoolVariable(const char* name, bool value) { setVariable(name, value ? "1" : "0"); }

void setIntVariable(const char* name, S32 value)
{
   char text[NumberText::BufferSize];
   NumberText::formatInt(text, value);
   setVariable(name, text);
}

void setFloatVariable(const char* name, F32 value)
{
   char text[NumberText::BufferSize];
   NumberText::formatFloat(text, F64(value));
   setVariable(name, text);
}

void setLocalVariable(const char* name, const char* value)
{
   if (gEvalState.getStackDepth() == 0)
      return;
   char buffer[NameBufferSize];
   gEvalState.getCurrentFrame().setValue(intern(prefixedName(name, '%', buffer)), value);
}

const char* getVariable(const char* name)
{
   if (name[0] != '$' && dStrchr(name, '.') && !isFunction(name))
      return getObjectPathValue(name);
   char buffer[NameBufferSize];
   return gEvalState.globalVars.getValue(intern(prefixedName(name, '$', buffer)));
}

bool getBoolVariable(const char* name, bool def)
{
   const char* value = getVariable(name);
   return *value ? dAtob(value) : def;
}

S32 getIntVariable(const char* name, S32 def)
{
   const char* value = getVariable(name);
   return *value ? dAtoi(value) : def;
}

F32 getFloatVariable(const char* name, F32 def)
{
   const char* value = getVariable(name);
   return *value ? dAtof(value) : def;
}

bool addVariable(const char* name, S32 type, void* pointer)
{
   // An id read before its type was made (-1) would silently bind a text variable.
   if (type < 0 || type >= ConsoleBaseType::getTypeCount())
   {
      errorf("Con::addVariable: %s has no console type (id %d); it stays unbound", name, type);
      return false;
   }
   gEvalState.globalVars.bindVariable(name, type, pointer);
   return true;
}

const char* getData(S32 type, void* pointer, S32 index, EnumTable* table, U32 flags)
{
   ConsoleBaseType* cbt = ConsoleBaseType::getType(type);
   if (!cbt)
   {
      errorf("Con::getData - unknown console type %d.", type);
      return "";
   }
   return cbt->getData(static_cast<U8*>(pointer) + index * cbt->getTypeSize(), table, flags);
}

void setData(S32 type, void* pointer, S32 index, S32 argc, const char** argv, EnumTable* table, U32 flags)
{
   ConsoleBaseType* cbt = ConsoleBaseType::getType(type);
   if (!cbt)
   {
      errorf("Con::setData - unknown console type %d.", type);
      return;
   }
   cbt->setData(static_cast<U8*>(pointer) + index * cbt->getTypeSize(), argc, argv, table, flags);
}

void copyData(S32 type, void* to, void* from, S32 index, EnumTable* table, U32 flags)
{
   ConsoleBaseType* cbt = ConsoleBaseType::getType(type);
   if (!cbt)
   {
      errorf("Con::copyData - unknown console type %d.", type);
      return;
   }
   const S32 offset = index * cbt->getTypeSize();
   void* const dst = static_cast<U8*>(to) + offset;
   void* const src = static_cast<U8*>(from) + offset;
   if (cbt->copyData(dst, src, table, flags))
      return;
   if (const char* text = cbt->getData(src, table, flags))
      cbt->setData(dst, 1, &text, table, flags);
}

// ---- functions and namespaces ---------------------------------------------------------

bool isFunction(const char* name)
{
   StringTableEntry interned = StringTable::lookup(name);
   return interned && Namespace::global() && Namespace::global()->lookup(interned);
}

void addCommand(const char* nsName, const char* name, const ConsoleCallback& cb, const char* usage, S32 minArgs,
                S32 maxArgs)
{
   lookupNamespace(nsName)->addCallback(intern(name), cb, usage, minArgs, maxArgs);
}

Namespace* lookupNamespace(const char* name)
{
   if (!name || !name[0])
   {
      if (!Namespace::global())
         Namespace::createGlobal();
      return Namespace::global();
   }
   return Namespace::find(intern(name));
}

bool linkNamespaces(const char* parentName, const char* childName)
{
   return classLinkNamespaces(lookupNamespace(parentName), lookupNamespace(childName));
}

bool unlinkNamespaces(const char* parentName, const char* childName)
{
   Namespace* parent = lookupNamespace(parentName);
   Namespace* child = lookupNamespace(childName);
   return parent && child && child->unlinkClass(parent);
}

bool classLinkNamespaces(Namespace* parent, Namespace* child)
{
   return parent && child && child->classLinkTo(parent);
}

// ---- evaluation and calls ---------------------------------------------------------------

const char* evaluate(const char* text, bool echo, const char* fileName)
{
   if (echo)
      printf("%s%s", getVariable("$Con::Prompt"), text);
   StringTableEntry name = fileName ? intern(fileName) : nullptr;
   return CodeBlock::compileAndRun(name, text, false, fileName ? -1 : 0);
}

const char* evaluatef(const char* format, ...)
{
   char buffer[PrintBufferSize];
   va_list args;
   va_start(args, format);
   dVsprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   return CodeBlock::compileAndRun(nullptr, buffer, false, 0);
}

/// Hands the call to the main thread and waits for its copied result.
static const char* executeFromOtherThread(S32 argc, const char** argv)
{
   if (!gObjectHooks.postMainThreadCall)
      return "";
   MainThreadCall call = {argc, argv, nullptr, Semaphore::create(0)};
   if (!call.semaphore)
      return "";
   gObjectHooks.postMainThreadCall(&call);
   const bool woken = Semaphore::acquire(call.semaphore, true);
   Semaphore::destroy(call.semaphore);
   thread_local std::string result;
   result = call.result ? call.result : "";
   dFree(call.result);
   return woken ? result.c_str() : nullptr;
}

void runMainThreadCall(MainThreadCall* call)
{
   const char* result = execute(call->argc, call->argv);
   const U32 len = U32(dStrlen(result ? result : ""));
   call->result = static_cast<char*>(dMalloc(len + 1));
   dMemcpy(call->result, result ? result : "", len + 1);
   Semaphore::release(call->semaphore);
}

const char* execute(S32 argc, const char** argv)
{
   if (argc < 1)
      return "";
   if (gActive && !isMainThread())
      return executeFromOtherThread(argc, argv);
   Namespace::Entry* entry = Namespace::global() ? Namespace::global()->lookup(intern(argv[0])) : nullptr;
   if (!entry)
   {
      STR.functionOffset = 0;
      return "";
   }
   return entry->execute(argc, argv, &gEvalState);
}

const char* executef(S32 argc, ...)
{
   if (argc > MaxExecuteArgs)
      argc = MaxExecuteArgs;
   const char* argv[MaxExecuteArgs];
   va_list args;
   va_start(args, argc);
   for (S32 i = 0; i < argc; ++i)
      argv[i] = va_arg(args, const char*);
   va_end(args);
   return execute(argc, argv);
}

const char* execute(SimObject* object, S32 argc, const char** argv)
{
   if (argc < 2 || !object)
      return "";
   // The id text lives as long as this call, so a nested method call cannot
   // overwrite it; the caller's placeholder is put back afterwards.
   char idBuffer[16];
   const U32 id = gObjectHooks.getId ? gObjectHooks.getId(object) : 0;
   dSprintf(idBuffer, sizeof(idBuffer), "%d", S32(id));
   const char* placeholder = argv[1];
   argv[1] = idBuffer;
   struct RestorePlaceholder
   {
      const char** argv;
      const char* placeholder;
      ~RestorePlaceholder() { argv[1] = placeholder; }
   } restore{argv, placeholder};

   Namespace* ns = gObjectHooks.getNamespace ? gObjectHooks.getNamespace(object) : nullptr;
   if (!ns)
   {
      warnf(ConsoleTypeScript, "Con::execute - %d has no namespace: %s", S32(id), argv[0]);
      return "";
   }
   Namespace::Entry* entry = ns->lookup(intern(argv[0]));
   if (!entry)
   {
      STR.functionOffset = 0;
      return "";
   }
   SimObject* saved = gEvalState.thisObject;
   gEvalState.thisObject = object;
   const char* result = entry->execute(argc, argv, &gEvalState);
   gEvalState.thisObject = saved;
   return result;
}

const char* executef(SimObject* object, S32 argc, ...)
{
   if (argc > MaxExecuteArgs - 1)
      argc = MaxExecuteArgs - 1;
   if (argc < 1)
      return "";
   const char* argv[MaxExecuteArgs];
   va_list args;
   va_start(args, argc);
   argv[0] = argv[1] = va_arg(args, const char*);
   for (S32 i = 1; i < argc; ++i)
      argv[i + 1] = va_arg(args, const char*);
   va_end(args);
   return execute(object, argc + 1, argv);
}

// ---- completion and file names ------------------------------------------------------------

U32 tabComplete(char* buffer, U32 cursor, U32 maxLength, bool forward)
{
   if (!buffer[0])
      return cursor;
   if (maxLength > TabBufferSize)
      maxLength = TabBufferSize;
   const U32 length = U32(dStrlen(buffer));
   if (cursor > length)
      cursor = length;

   if (dStrcmp(gTabBuffer, buffer) != 0)
   {
      dStrcpyBounded(gTabBuffer, sizeof(gTabBuffer), buffer);
      U32 start = cursor;
      while (start > 0 && !isWordBreak(buffer[start - 1]))
         --start;
      gTabBaseStart = start;
      gTabBaseLen = cursor - start;
      if (start > 0 && buffer[start - 1] == '.')
      {
         U32 nameStart = start - 1;
         while (nameStart > 0 && buffer[nameStart - 1] != ' ' && buffer[nameStart - 1] != '(')
            --nameStart;
         if (start <= 1 || nameStart == start - 1)
            return cursor;
         const std::string name(buffer + nameStart, start - 1 - nameStart);
         SimObject* object = findObject(name.c_str());
         if (!object)
            return cursor;
         setTabObject(object);
      }
      else
         setTabObject(nullptr);
   }

   if (gTabBaseStart > cursor)
      return cursor;
   buffer[cursor] = 0;
   const char* word = buffer + gTabBaseStart;
   const char* candidate = nullptr;
   if (gTabObject)
      candidate = gObjectHooks.tabComplete ? gObjectHooks.tabComplete(gTabObject, word, S32(gTabBaseLen), forward)
                                           : nullptr;
   else if (word[0] == '$')
      candidate = gEvalState.globalVars.tabComplete(word, S32(gTabBaseLen), forward);
   else if (Namespace::global())
      candidate = Namespace::global()->tabComplete(word, S32(gTabBaseLen), forward);

   if (candidate && maxLength > gTabBaseStart)
   {
      U32 len = U32(dStrlen(candidate));
      if (gTabBaseStart + len > maxLength - 1)
         len = maxLength - 1 - gTabBaseStart;
      dMemmove(buffer + gTabBaseStart, candidate, len);
      buffer[gTabBaseStart + len] = 0;
      cursor = gTabBaseStart + len;
   }
   dStrcpyBounded(gTabBuffer, sizeof(gTabBuffer), buffer);
   return cursor;
}

bool expandScriptFilename(char* destination, U32 size, const char* source)
{
   if (size == 0)
      return true;
   const char* running = CodeBlock::getCurrentCodeBlockName();
   if (source[0] == ':' || (source[0] == '~' && running && !dStrchr(running, '/')))
   {
      joinPath(destination, size, ".", 1, source + 1, "");
      return true;
   }
   if (!running)
   {
      dStrcpyBounded(destination, size, source);
      return true;
   }
   if (source[0] == '~')
   {
      const char* slash = dStrchr(running, '/');
      joinPath(destination, size, running, U32(slash - running), source + 1, "");
      return true;
   }
   if (dStrncmp(source, "../", 3) == 0)
   {
      if (const char* cut = slashFromEnd(running, 2))
         joinPath(destination, size, running, U32(cut - running), "/", source + 3);
      else if (slashFromEnd(running, 1))
         joinPath(destination, size, "./", 2, source + 3, "");
      else
         return false;
      return true;
   }
   if (dStrncmp(source, "./", 2) == 0)
   {
      if (const char* last = slashFromEnd(running, 1))
         joinPath(destination, size, running, U32(last - running), "/", source + 2);
      else
         dStrcpyBounded(destination, size, source);
      return true;
   }
   dStrcpyBounded(destination, size, source);
   return true;
}
} // namespace Con

// ---- console functions of the core ---------------------------------------------------------

ConsoleFunction(cls, void, 1, 1, "") { Con::clearLog(); }

ConsoleFunction(getClipboard, const char*, 1, 1, "") { return Platform::getClipboard(); }

ConsoleFunction(setClipboard, bool, 2, 2, "") { return Platform::setClipboard(argv[1]); }

ConsoleFunction(consoleLinkNamespaces, bool, 3, 3, "") { return Con::linkNamespaces(argv[1], argv[2]); }

ConsoleFunction(consoleUnlinkNamespaces, bool, 3, 3, "") { return Con::unlinkNamespaces(argv[1], argv[2]); }
