// The console: the engine's output channel and its entry to the script system.
//
// Concepts:
// - Every message has a level (0 normal, 1 warning, 2 error) and a message
//   type (0 general, 2 script problems). Con::printf / warnf / errorf all go
//   through Con::_printf, which formats once and hands the text to every
//   registered consumer in registration order, then keeps each line in the
//   in-memory log and, by the log mode, in "console.log".
// - Consumers are plain callbacks taking (level, text); the terminal, console
//   loggers and the GUI console are consumers.
// - Script variables are texts. "$name" is global, "%name" local to the
//   innermost call frame; a global may be bound to an engine variable of a
//   console type (consoleTypes.h), and then every read and write converts.
// - Console functions live in namespaces (consoleInternal.h). Engine code
//   registers them from static initialisers with ConsoleConstructor records,
//   normally through the ConsoleFunction / ConsoleMethod macros below.
//   Argument limits count the function name: limits 1, 1 take no arguments;
//   0 means no limit.
// - Script text is compiled and run through CodeBlock (codeBlock.h).
//   Everything about simulation objects is reached through the hook table
//   Con::ObjectHooks at the end, which the simulation fills.
//
// Rules: the console takes no locks; everything here is main-thread only
// except Con::execute(argc, argv), which hands calls from other threads to
// the main thread.
#pragma once

#include <cstdarg>

#include "platform/types.h"

class SimObject;
class Namespace;
class CodeBlock;
struct EnumTable;
/// An interned text (core/stringTable.h); compared by pointer.
typedef const char* StringTableEntry;

enum ConsoleLogLevel
{
   ConsoleLevelNormal = 0,
   ConsoleLevelWarning = 1,
   ConsoleLevelError = 2,
};

enum ConsoleLogType
{
   ConsoleTypeGeneral = 0,
   ConsoleTypeAssert = 1,
   ConsoleTypeScript = 2,
};

typedef void (*ConsumerCallback)(U32 level, const char* text);

/// One line of the in-memory log.
struct ConsoleLogLine
{
   S32 level;
   S32 type;
   const char* text;
};

// Native console functions: (the object whose method runs, or none; argc; argv).
// argv[0] is the function name.
typedef const char* (*StringCallback)(SimObject* object, S32 argc, const char** argv);
typedef S32 (*IntCallback)(SimObject* object, S32 argc, const char** argv);
typedef F32 (*FloatCallback)(SimObject* object, S32 argc, const char** argv);
typedef void (*VoidCallback)(SimObject* object, S32 argc, const char** argv);
typedef bool (*BoolCallback)(SimObject* object, S32 argc, const char** argv);

/// The five kinds of native console function: (kind, function type, member of
/// ConsoleCallback::Function, name in documentation dumps). The kinds number
/// from 1 in this order; they are the kinds of namespace entries too.
#define CONSOLE_CALLBACK_KINDS(X)                                                                    \
   X(StringCallbackType, StringCallback, stringCallback, "string")                                   \
   X(IntCallbackType, IntCallback, intCallback, "int")                                               \
   X(FloatCallbackType, FloatCallback, floatCallback, "float")                                       \
   X(VoidCallbackType, VoidCallback, voidCallback, "void")                                           \
   X(BoolCallbackType, BoolCallback, boolCallback, "bool")

/// One native console function of any of the five kinds; kind 0 is none.
struct ConsoleCallback
{
   enum Kind : S32
   {
      NoCallback = 0,
#define CONSOLE_CALLBACK_KIND(kind, type, member, docName) kind,
      CONSOLE_CALLBACK_KINDS(CONSOLE_CALLBACK_KIND)
#undef CONSOLE_CALLBACK_KIND
   };

   union Function
   {
#define CONSOLE_CALLBACK_MEMBER(kind, type, member, docName) type member;
      CONSOLE_CALLBACK_KINDS(CONSOLE_CALLBACK_MEMBER)
#undef CONSOLE_CALLBACK_MEMBER
      const char* markerName; ///< a namespace's group and overload markers
   };

   S32 kind = NoCallback;
   Function fn = {nullptr};

   ConsoleCallback() = default;
#define CONSOLE_CALLBACK_FROM(k, type, member, docName)                                              \
   ConsoleCallback(type cb) : kind(k) { fn.member = cb; }
   CONSOLE_CALLBACK_KINDS(CONSOLE_CALLBACK_FROM)
#undef CONSOLE_CALLBACK_FROM

   /// The kind's name in documentation dumps ("string" ...); "" for none.
   static const char* kindName(S32 kind);
};

namespace Con
{
/// Size of the formatting buffer; longer messages are cut.
constexpr U32 PrintBufferSize = 4096;
/// Scratch buffer for variable names with their "$"/"%" prefix.
constexpr U32 NameBufferSize = 4096;
/// Most arguments Con::executef passes (the function name included).
constexpr S32 MaxExecuteArgs = 128;

// ---- start-up and shut-down ---------------------------------------------
/// Starts the script system: namespaces, registrations, bound variables,
/// console types and the class registry. The string table must exist.
void init();
void shutdown();
bool isActive();
/// True on the thread that called Con::init.
bool isMainThread();

// ---- output ---------------------------------------------------------------
void _printf(ConsoleLogLevel level, ConsoleLogType type, const char* format, va_list args);
void printf(const char* format, ...) PRINTF_FORMAT(1, 2);
void warnf(const char* format, ...) PRINTF_FORMAT(1, 2);
void errorf(const char* format, ...) PRINTF_FORMAT(1, 2);
void warnf(ConsoleLogType type, const char* format, ...) PRINTF_FORMAT(2, 3);
void errorf(ConsoleLogType type, const char* format, ...) PRINTF_FORMAT(2, 3);

void addConsumer(ConsumerCallback consumer);
/// Removes the first entry equal to consumer.
void removeConsumer(ConsumerCallback consumer);

/// Log file modes (low 2 bits): 0 none, 1 append-and-close per line, 2 kept open.
void setLogMode(S32 mode);
/// Locks the in-memory log and gives its lines; pair with unlockLog.
void getLockLog(const ConsoleLogLine*& lines, U32& count);
void unlockLog();
/// Empties the in-memory log unless it is locked (the "cls" function).
void clearLog();

/// Removes the colour bytes 1-7, 11, 12 and 14-17 in place.
void stripColorCodes(char* text);

/// What a colour byte of a text (the \c escapes) asks of its drawing:
/// 0..9 pick that entry of a colour table; or one of these.
enum ColorCodeAction : S32
{
   NotAColorCode = -1,
   ColorCodeReset = 10, ///< back to the text's own colour (\cr)
   ColorCodePush = 11,  ///< keep the current colour (\cp)
   ColorCodePop = 12,   ///< back to the colour kept last (\co)
};
/// The action of one character (a byte or a UTF-16 unit).
S32 colorCodeAction(U32 character);

// ---- variables --------------------------------------------------------------
void setVariable(const char* name, const char* value);
void setBoolVariable(const char* name, bool value);
void setIntVariable(const char* name, S32 value);
void setFloatVariable(const char* name, F32 value);
/// Sets a "%" variable of the innermost call frame; nothing without a frame.
void setLocalVariable(const char* name, const char* value);
/// A global's text, or an object path "obj.field.field" read through the
/// object hooks; "" when any step fails.
const char* getVariable(const char* name);
bool getBoolVariable(const char* name, bool def = false);
S32 getIntVariable(const char* name, S32 def = 0);
F32 getFloatVariable(const char* name, F32 def = 0.0f);
/// Binds global name to native storage of a console type; a type id that
/// names no type binds nothing and is reported (false).
bool addVariable(const char* name, S32 type, void* pointer);
/// Element index of an array of the type, as text (its type's getData).
const char* getData(S32 type, void* pointer, S32 index, EnumTable* table = nullptr, U32 flags = 0);
/// Sets element index of an array of the type from argc/argv texts.
void setData(S32 type, void* pointer, S32 index, S32 argc, const char** argv, EnumTable* table = nullptr,
             U32 flags = 0);
/// Element index of the array at from stored into the same element at to,
/// as setData of getData's text (none: nothing stored) would store it.
void copyData(S32 type, void* to, void* from, S32 index, EnumTable* table = nullptr, U32 flags = 0);

// ---- functions and namespaces -----------------------------------------------
/// True when the global namespace has a function of that name.
bool isFunction(const char* name);
/// Adds a native function at run time; nsName none means the global namespace.
void addCommand(const char* nsName, const char* name, const ConsoleCallback& cb, const char* usage, S32 minArgs,
                S32 maxArgs);
/// The same for a function of any of the five kinds (or a lambda that converts to one).
template <class Function>
void addCommand(const char* nsName, const char* name, Function cb, const char* usage, S32 minArgs, S32 maxArgs)
{
   addCommand(nsName, name, ConsoleCallback(cb), usage, minArgs, maxArgs);
}

/// The namespace of that name (created if missing); none gives the global one.
Namespace* lookupNamespace(const char* name);
bool linkNamespaces(const char* parentName, const char* childName);
bool unlinkNamespaces(const char* parentName, const char* childName);
bool classLinkNamespaces(Namespace* parent, Namespace* child);

// ---- evaluation and calls -----------------------------------------------------
/// Compiles and runs text; with a file name in a fresh frame, else in the
/// innermost frame. Returns the result text.
const char* evaluate(const char* text, bool echo = false, const char* fileName = nullptr);
const char* evaluatef(const char* format, ...) PRINTF_FORMAT(1, 2);
/// Calls global function argv[0]; "" when it does not exist.
const char* execute(S32 argc, const char** argv);
const char* executef(S32 argc, ...);
/// Calls method argv[0] of object; argv[1] is overwritten with the object's id.
const char* execute(SimObject* object, S32 argc, const char** argv);
/// Method call: the first argument is the method name, the rest its arguments.
const char* executef(SimObject* object, S32 argc, ...);

// ---- completion and file names -------------------------------------------------
/// Completes the word before cursor; returns the new cursor.
U32 tabComplete(char* buffer, U32 cursor, U32 maxLength, bool forward);
/// Expands "~/", "./", "../" and ":" against the running script's name.
/// False only for an unresolvable "..".
bool expandScriptFilename(char* destination, U32 size, const char* source);

// ---- seams filled by the simulation ------------------------------------------------

/// A call of Con::execute made on another thread, waiting for the main thread.
struct MainThreadCall
{
   S32 argc;
   const char** argv;
   /// A dMalloc'd copy of the result, made on the main thread; the waiting
   /// thread takes it over (the main thread's string stack moves on).
   char* result;
   void* semaphore;
};

/// What the console needs of simulation objects.
struct ObjectHooks
{
   /// Sim::findObject: name, decimal id or "/" path.
   SimObject* (*findObject)(const char* name);
   /// SimObject::getDataField without an index.
   const char* (*getDataField)(SimObject* object, StringTableEntry field);
   U32 (*getId)(SimObject* object);
   /// The object's name, or none.
   const char* (*getName)(SimObject* object);
   Namespace* (*getNamespace)(SimObject* object);
   /// SimObject::tabComplete over the object's methods (and fields).
   const char* (*tabComplete)(SimObject* object, const char* prevText, S32 baseLen, bool forward);
   /// Register / forget a reference slot that is cleared when the object is deleted.
   void (*registerReference)(SimObject* object, SimObject** slot);
   void (*unregisterReference)(SimObject* object, SimObject** slot);
   /// Posts a call to the main thread's next simulation event processing,
   /// where it must be completed with Con::runMainThreadCall.
   void (*postMainThreadCall)(MainThreadCall* call);
};

/// The installed object hooks; unset members make the feature a no-op.
ObjectHooks& objectHooks();
/// Runs a call posted from another thread, copies its result, wakes the caller.
void runMainThreadCall(MainThreadCall* call);
} // namespace Con

// ---- escape rules of script strings ---------------------------------------------

/// Replaces the escapes of a script string literal in place; false on a
/// malformed \x or \c escape (the text is then partly collapsed).
bool collapseEscapeString(char* text);
/// Writes source with escapes for its special bytes into destination, never
/// past size bytes (always terminated when size > 0) and never cutting an
/// escape in half; false when the whole source did not fit. A destination of
/// 4 bytes per source byte plus 1 always fits. collapseEscapeString of the
/// result gives source back, byte for byte.
bool expandEscapeString(char* destination, const char* source, U32 size);

// ---- static registration records ---------------------------------------------------

/// One console function, method, group marker or overload marker, built
/// before main and chained into a process-wide list (newest first);
/// Con::init hands them all to their namespaces.
class ConsoleConstructor
{
public:
   ConsoleCallback callback; ///< none for a marker
   bool group = false;
   bool overload = false;
   S32 mina = 0;
   S32 maxa = 0;
   const char* usage = nullptr;
   const char* funcName = nullptr;
   /// Namespace name; none for global functions.
   const char* className = nullptr;
   ConsoleConstructor* next = nullptr;

   static ConsoleConstructor* first;

   /// A function or method; cb is one of the five callback kinds.
   template <class Callback>
   ConsoleConstructor(const char* className, const char* funcName, Callback cb, const char* usage, S32 minArgs,
                      S32 maxArgs)
      : callback(cb)
   {
      link(className, funcName, usage, minArgs, maxArgs);
   }
   /// A group marker (documentation only).
   ConsoleConstructor(const char* className, const char* groupName, const char* usage);
   /// An overload marker: an alternative usage text of funcName.
   ConsoleConstructor(const char* className, const char* funcName, const char* usage, bool isOverload);

   /// Adds every record to its namespace (called by Con::init).
   static void setup();

private:
   void link(const char* className, const char* funcName, const char* usage, S32 minArgs, S32 maxArgs);
};

// One-line registration. The body sees (argc, argv), and "object" in methods.
#define ConsoleFunction(name, returnType, minArgs, maxArgs, usage)                                                    \
   static returnType c##name(SimObject*, S32, const char** argv);                                                     \
   static ConsoleConstructor g##name##obj(nullptr, #name, c##name, usage, minArgs, maxArgs);                          \
   static returnType c##name(SimObject*, S32 argc, const char** argv)

#define ConsoleMethod(className, name, returnType, minArgs, maxArgs, usage)                                           \
   static inline returnType c##className##name(className*, S32, const char** argv);                                  \
   static returnType c##className##name##caster(SimObject* object, S32 argc, const char** argv)                      \
   {                                                                                                                  \
      return c##className##name(static_cast<className*>(object), argc, argv);                                        \
   }                                                                                                                  \
   static ConsoleConstructor className##name##obj(#className, #name, c##className##name##caster, usage, minArgs,     \
                                                  maxArgs);                                                           \
   static inline returnType c##className##name(className* object, S32 argc, const char** argv)

#define ConsoleFunctionGroupBegin(groupName, usage)                                                                   \
   static ConsoleConstructor gConsoleGroup##groupName##Begin(nullptr, #groupName "_GroupBegin", usage)

#define ConsoleFunctionGroupEnd(groupName)                                                                            \
   static ConsoleConstructor gConsoleGroup##groupName##End(nullptr, #groupName "_GroupEnd", nullptr)

#define ConsoleMethodGroupBegin(className, groupName, usage)                                                          \
   static ConsoleConstructor className##groupName##GroupBegin(#className, #groupName "_GroupBegin", usage)

#define ConsoleMethodGroupEnd(className, groupName)                                                                   \
   static ConsoleConstructor className##groupName##GroupEnd(#className, #groupName "_GroupEnd", nullptr)

