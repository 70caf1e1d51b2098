// Script variables and namespaces: what the interpreter and the console core
// share.
//
// Concepts:
// - Dictionary holds variables by interned name (compared by pointer). The
//   global dictionary has the "$" variables; each call frame has its own for
//   "%" variables. A frame may share another frame's table (code run inside
//   that frame). An entry keeps its text plus an int and a float cache; a
//   global can instead be bound to an engine variable of a console type.
// - Local slots: a call frame of a script function may keep its "%"
//   variables by slot number (the interpreter's numbering) in entries of the
//   interpreter's own, outside the table. The first use of the frame by name
//   (a lookup, an addition, a frame sharing its table) puts every one of them
//   into the table; from then on the frame is an ordinary dictionary whose
//   slots point at table entries.
// - A text variable may know the interned name its text is (textName: set
//   when it is bound to an identifier's text or to a method's object by its
//   name), so that the object it names is found by the name's pointer; any
//   text stored forgets it, and it counts only while the variable is text.
// - A frame's table loses no entry while the frame lives (frames die whole),
//   so code sharing the table (top-level code run in a function's frame)
//   may keep its variables by slot too.
// - ScriptEvalState (gEvalState) owns the global dictionary, the call frames,
//   the object whose method runs and the trace flag.
// - Namespace is a named table of functions with a parent to search next.
//   Each namespace flattens itself and its parents into one lookup table,
//   rebuilt lazily whenever the program-wide sequence number moved on (every
//   addition of a function and every package change moves it).
// - A package is the set of namespaces carrying its name. Activating it
//   splices each of them above the base namespace of the same name and swaps
//   their entry lists, so the base (which callers hold) shows the package's
//   functions and the package namespace, now its parent, the old ones.
#pragma once

#include <vector>

#include "console/console.h"
#include "console/inlining.h"
#include "console/stringStack.h"
#include "core/dynamicArray.h"

class ScriptEvalState;
class AbstractClassRep;

/// The candidate rule of tab completion, shared by variables and functions:
/// whether candidate replaces best (none at first) as the completion of
/// prevText whose first baseLen characters are fixed.
bool canTabComplete(const char* prevText, const char* best, const char* candidate, S32 baseLen, bool forward);

class Dictionary
{
public:
   enum EntryKind
   {
      KindText = -1,
      KindFloat = -2,
      KindInt = -3,
      /// A text variable whose text is "%d" of intCache, written only when it
      /// is first needed (floatCache holds that integer as a float): what
      /// setText of that text makes, without writing or parsing it.
      KindDecimal = -4,
      /// A text variable whose text is "%g" of floatCache, written only when
      /// it is first needed; floatCache and intCache are that text's parses
      /// (as a text variable keeps them). Made by setFloatText only for values
      /// whose text reads back to a float that prints it again.
      KindFloatText = -5,
   };

   struct Entry
   {
      // The fields are in an order that leaves no padding between them: a
      // big global array is mostly entries.
      StringTableEntry name;
      Entry* next = nullptr;
      char* text;
      /// An EntryKind, or the console type id the variable is bound to.
      S32 kind = KindText;
      S32 intCache = 0;
      F32 floatCache = 0.0f;
      U32 textCapacity = 0;
      /// The length of text: the value's for a text variable, the number's
      /// text for a number variable whose text is kept (numberShown).
      U32 textLength = 0;
      /// A local slot's entry: it belongs to the interpreter, never to a table's pool.
      bool inSlot = false;
      /// A number variable whose text holds the text of its value (see showNumber).
      bool numberShown = false;
      void* boundData = nullptr;
      /// The interned name whose text is exactly this text variable's text,
      /// when known (see setNamedText); it counts only while the kind is
      /// KindText, and every text stored forgets it.
      StringTableEntry textName = nullptr;
      /// textName while it counts.
      StringTableEntry namedBy() const { return kind == KindText ? textName : nullptr; }
      /// The own text buffer of texts shorter than 16 bytes, in the entry
      /// itself: most values are short, and a variable then costs one block.
      alignas(8) char inlineText[16];

      explicit Entry(StringTableEntry name = nullptr);
      ~Entry();
      /// A fresh text entry of that name, reused from dropped ones when there are any.
      static Entry* make(StringTableEntry name);
      /// Drops an entry unlinked from its table: kept for make (entries are made in blocks, never freed one by one).
      static void recycle(Entry* entry);
      /// Back to a fresh text variable of that name; an own text buffer stays.
      void reset(StringTableEntry newName)
      {
         name = newName;
         next = nullptr;
         text[0] = 0;
         textLength = 0;
         kind = KindText;
         intCache = 0;
         floatCache = 0.0f;
         boundData = nullptr;
         numberShown = false;
         textName = nullptr;
      }
      /// reset(newName) then setNumber(numberKind, asFloat, asInt), each field written once.
      void resetToNumber(StringTableEntry newName, EntryKind numberKind, F32 asFloat, S32 asInt)
      {
         name = newName;
         next = nullptr;
         textLength = 0;
         boundData = nullptr;
         setNumber(numberKind, asFloat, asInt);
         text[0] = 0;
      }
      Entry(const Entry&) = delete;
      Entry& operator=(const Entry&) = delete;

      bool isBound() const { return kind >= 0; }
      /// Whether the value is an integer whose text is "%d" of intCache (KindInt or KindDecimal).
      bool holdsInteger() const
      {
         static_assert(KindInt == KindDecimal + 1);
         return U32(kind) - U32(KindDecimal) <= 1;
      }
      const char* getText();
      S32 getInt() { return isBound() ? getBoundInt() : intCache; }
      F32 getFloat() { return isBound() ? getBoundFloat() : floatCache; }
      void setText(const char* value);
      /// setText of the length bytes at value (a terminator follows them).
      void setText(const char* value, U32 length);
      /// setText(value, length) of a text shorter than 256 bytes whose parses
      /// are known: asFloat and asInt are the caches setText would compute.
      void setParsedText(const char* value, U32 length, F32 asFloat, S32 asInt);
      /// setParsedText of an interned name's text, remembering the name: a
      /// lookup of the text by name may then go by the name's pointer.
      void setNamedText(StringTableEntry interned, U32 length, F32 asFloat, S32 asInt)
      {
         // Mostly a short name (a method call's %this) into a buffer that
         // holds it already: what setParsedText does, without its calls.
         if (!isBound() && length < sizeof(inlineText) && textCapacity >= sizeof(inlineText))
         {
            floatCache = asFloat;
            intCache = asInt;
            kind = KindText;
            textLength = length;
            copyShortBytes(text, interned, length + 1);
            textName = interned;
            return;
         }
         setParsedText(interned, length, asFloat, asInt);
         if (!isBound())
            textName = interned;
      }
      void setInt(S32 value)
      {
         if (isBound())
            return setBoundInt(value);
         // The text buffer stays for the next text; only the kind says which value counts.
         setNumber(KindInt, F32(U32(value)), value);
      }
      /// setText of "%d" of value.
      void setDecimal(S32 value)
      {
         if (isBound())
            return setBoundInt(value);
         setNumber(KindDecimal, F32(value), value);
      }
      /// setText of "%g" of value, its text written only when needed where
      /// the parses are known without writing it.
      void setFloatText(F64 value);
      /// setFloatText by writing the text (its parses found as it is written).
      void setFormattedFloat(F64 value);
      /// A copy of a KindFloatText variable's value (its parses asFloat and asInt).
      void setUnwrittenFloatText(F32 asFloat, S32 asInt)
      {
         if (isBound())
            return setFloatText(F64(asFloat));
         setNumber(KindFloatText, asFloat, asInt);
      }
      void setFloat(F32 value)
      {
         if (isBound())
            return setBoundFloat(value);
         setNumber(KindFloat, value, truncateToInt(value));
      }
      /// An unbound variable becomes a number of that kind, its text not shown yet.
      void setNumber(EntryKind numberKind, F32 asFloat, S32 asInt)
      {
         floatCache = asFloat;
         intCache = asInt;
         kind = numberKind;
         numberShown = false;
      }
      /// Whether text holds the variable's text: a text variable, or a number
      /// variable shown once since it was set.
      bool hasOwnText() const { return kind == KindText || (numberShown && kind < 0); }
      /// Keeps shown (length bytes, at most NumberText::BufferSize with its
      /// terminator, readable up to that size) as the text of a number
      /// variable's value, so that it is not formatted again until the next set.
      void showNumber(const char* shown, U32 length)
      {
         // Most numbers fit 16 bytes, copied as one block into a buffer that holds them.
         if (length < 16 && textCapacity >= 16)
            dMemcpy(text, shown, 16);
         else
            copyShownText(shown, length);
         textLength = length;
         numberShown = true;
      }
      /// text := the length bytes at shown and a terminator, in a buffer grown to hold them.
      void copyShownText(const char* shown, U32 length);
      /// Float to int truncated toward zero; NaN gives 0, values outside the range saturate.
      static S32 truncateToInt(F32 value)
      {
         if (value > -2147483648.0f && value < 2147483648.0f)
            return S32(value);
         // Inline, without a call: every float store comes here, and a call
         // would make the interpreter keep its values in memory around it.
         return value > 0.0f ? S32_MAX : value < 0.0f ? S32_MIN : 0;
      }
      /// Makes the own text buffer hold length bytes and a terminator; returns
      /// that size padded to 16 bytes (the buffer may be larger).
      U32 reserveText(U32 length);
      /// Frees the own text buffer (back to the shared empty text).
      void freeText();
      /// Copies a text value into the text buffer, sized as setText sizes it.
      void storeText(const char* value, U32 length);
      /// A bound entry set from a number formatted through its number type.
      void setBoundFrom(S32 numberType, void* value);
      /// The number formatted through its number type and set through the bound type.
      void setBoundInt(S32 value);
      void setBoundFloat(F32 value);
      /// The bound variable's text parsed as a number.
      S32 getBoundInt();
      F32 getBoundFloat();
   };

   struct Table
   {
      Dictionary* owner;
      S32 bucketCount;
      S32 entryCount;
      S32 allocatedBuckets;
      Entry** buckets;
   };

   static constexpr S32 InitialBuckets = 15;

   Table* table = nullptr;
   ScriptEvalState* state = nullptr;
   StringTableEntry frameName = nullptr;
   Namespace* frameNamespace = nullptr;
   CodeBlock* codeBlock = nullptr;
   U32 codeIndex = 0;
   /// The frame's local slots (slotCount entries, none for an empty slot), or none.
   Entry** slots = nullptr;
   U32 slotCount = 0;
   /// Whether the slot entries are still kept outside the table.
   bool slotsOutside = false;
   /// Moves on whenever an entry leaves the table: an entry remembered while
   /// it is unchanged is still the variable of its name.
   U32 removals = 0;

   Dictionary() = default;
   ~Dictionary();
   Dictionary(const Dictionary&) = delete;
   Dictionary& operator=(const Dictionary&) = delete;

   /// Shares shareWith's table, or makes a table of its own without one.
   void attach(ScriptEvalState* state, Dictionary* shareWith = nullptr);
   /// Puts the slot entries into the table, for good (see Local slots).
   void linkSlots()
   {
      if (slotsOutside)
         linkSlotEntries();
   }
   Entry* lookup(StringTableEntry name)
   {
      linkSlots();
      return findInTable(name);
   }
   /// The entry of name, created when missing.
   Entry* add(StringTableEntry name);
   /// add of a name just interned for the first time, which no table can hold yet.
   Entry* addNew(StringTableEntry name);
   void remove(Entry* entry);
   const char* getValue(StringTableEntry name, bool* found = nullptr);
   void setValue(StringTableEntry name, const char* value);
   /// Binds a global ("$" is put in front when missing) to an engine variable.
   void bindVariable(const char* name, S32 type, void* data);
   bool dropVariable(const char* name);
   /// Removes every entry whose name matches the wildcard pattern.
   void deleteMatching(const char* pattern);
   /// Every entry, in table order; the caller may remove them afterwards.
   std::vector<Entry*> listEntries();
   /// Writes matching variables, sorted, as script assignments to the file
   /// (or prints them without one). Names that are not identifiers are skipped.
   void exportMatching(const char* pattern, const char* fileName, bool append);
   void clear();
   /// The best completion among the variable names, or none.
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);

private:
   Entry* findInTable(StringTableEntry name);
   void linkSlotEntries();
   /// Puts an entry of a name not in the table at the head of its bucket.
   void insert(Entry* entry);
   /// Removes the entry that *link points to from the table (link then points to the next one).
   void unlink(Entry** link);
   void rehash(S32 newBucketCount);
   template <class Fn>
   void forEachEntry(Fn fn);
};

static_assert(sizeof(void*) != 8 || sizeof(Dictionary::Entry) == 80, "an entry's fields leave no padding");

/// The call frames, innermost last. Each depth keeps the frame with a table
/// of its own that a call there last used, emptied, so that a call takes it
/// again: a push or a pop is a handful of stores, and calls allocate nothing.
class FrameStack
{
public:
   FrameStack() = default;
   ~FrameStack();
   FrameStack(const FrameStack&) = delete;
   FrameStack& operator=(const FrameStack&) = delete;

   U32 size() const { return mCount; }
   Dictionary* operator[](U32 index) const { return mFrames[index]; }
   Dictionary* last() const { return mFrames[mCount - 1]; }
   /// Pushes the kept frame of the next depth (made on first use); it has a
   /// table of its own, empty; the caller sets every frame field.
   INTERP_INLINE Dictionary* pushOwn(ScriptEvalState* state)
   {
      if (mCount == mCapacity) [[unlikely]]
         grow();
      Dictionary* frame = mKept[mCount];
      if (!frame) [[unlikely]]
         frame = makeKept(state);
      mFrames[mCount++] = frame;
      return frame;
   }
   /// Pushes a frame made elsewhere (one sharing a table); popped, it is destroyed.
   void pushOther(Dictionary* frame)
   {
      if (mCount == mCapacity)
         grow();
      mFrames[mCount++] = frame;
   }
   /// Pops the innermost frame: a kept one is emptied for the next call, any other destroyed.
   INTERP_INLINE void pop()
   {
      Dictionary* frame = mFrames[--mCount];
      if (frame != mKept[mCount]) [[unlikely]]
         return destroy(frame);
      if (frame->table->entryCount > 0) [[unlikely]]
         frame->clear();
   }

private:
   void grow();
   Dictionary* makeKept(ScriptEvalState* state);
   static void destroy(Dictionary* frame);

   Dictionary** mFrames = nullptr; ///< the frames in use (mCount)
   Dictionary** mKept = nullptr;   ///< per depth: the kept frame, or none yet
   U32 mCount = 0;
   U32 mCapacity = 0;
};

class ScriptEvalState
{
public:
   SimObject* thisObject = nullptr;
   Dictionary::Entry* currentVariable = nullptr;
   bool traceOn = false;
   Dictionary globalVars;
   FrameStack stack;

   ScriptEvalState();
   ~ScriptEvalState();

   /// A new frame with its own table for the function name in namespace ns.
   Dictionary* pushCallFrame(StringTableEntry frameName, Namespace* ns)
   {
      return pushFunctionFrame(frameName, ns, nullptr, 0, false);
   }
   /// pushCallFrame for a function that keeps count locals in slots outside
   /// the table when slotsOutside (see Local slots).
   INTERP_INLINE Dictionary* pushFunctionFrame(StringTableEntry frameName, Namespace* ns, Dictionary::Entry** slots,
                                               U32 count, bool slotsOutside)
   {
      Dictionary* frame = stack.pushOwn(this);
      frame->frameName = frameName;
      frame->frameNamespace = ns;
      frame->slots = slots;
      frame->slotCount = count;
      frame->slotsOutside = slotsOutside;
      frame->codeBlock = nullptr;
      frame->codeIndex = 0;
      return frame;
   }
   /// A new frame sharing the table of the frame at stackIndex.
   void pushSharedFrame(S32 stackIndex);
   INTERP_INLINE void popCallFrame() { stack.pop(); }
   U32 getStackDepth() const { return stack.size(); }
   Dictionary& getCurrentFrame() { return *stack.last(); }
};

extern ScriptEvalState gEvalState;

namespace Con
{
/// Storage of "$Con::warnUndefinedVariables": warn when an unset variable is read.
extern bool gWarnUndefinedVariables;
/// Storage of "$Con::File" and "$Con::Root": the running code block's name and mod path.
extern StringTableEntry gCurrentFile;
extern StringTableEntry gCurrentRoot;
} // namespace Con

class Namespace
{
public:
   struct Entry
   {
      enum Kind
      {
         GroupMarker = -3,
         OverloadMarker = -2,
         InvalidFunctionType = -1,
         ScriptFunctionType = 0,
#define NAMESPACE_ENTRY_KIND(kind, type, member, docName) kind = ConsoleCallback::kind,
         CONSOLE_CALLBACK_KINDS(NAMESPACE_ENTRY_KIND)
#undef NAMESPACE_ENTRY_KIND
      };

      Namespace* ns = nullptr;
      Entry* next = nullptr;
      StringTableEntry functionName = nullptr;
      S32 kind = InvalidFunctionType;
      S32 minArgs = 0;
      S32 maxArgs = 0;
      const char* usage = nullptr;
      StringTableEntry package = nullptr;
      CodeBlock* code = nullptr;
      U32 codeOffset = 0;
      ConsoleCallback::Function cb = {nullptr};

      /// Releases the code block reference, if any.
      void releaseCode();
      /// Runs the entry with the argument checks of native functions.
      const char* execute(S32 argc, const char** argv, ScriptEvalState* state);
   };

   static constexpr S32 MaxActivePackages = 512;

   StringTableEntry name = nullptr;
   StringTableEntry package = nullptr;
   Namespace* parent = nullptr;
   Namespace* next = nullptr;
   AbstractClassRep* classRep = nullptr;
   S32 parentLinkCount = 0;
   Entry* entries = nullptr;
   Entry** lookupTable = nullptr;
   U32 lookupSize = 0;
   U32 lookupSequence = 0;
   /// Moves on whenever the lookup tables go out of date.
   static U32 sSequence;
   /// lookup through the table (built when out of date), remembered as the last lookup.
   Entry* lookupInTable(StringTableEntry functionName);
   /// The last name looked up and what it found, while the tables are unchanged
   /// (a method call in a loop asks for the same name each time).
   StringTableEntry lastLookupName = nullptr;
   Entry* lastLookupEntry = nullptr;
   U32 lastLookupSequence = 0;
   const char* lastGroupUsage = nullptr;

   /// The namespace of exactly this (name, package), created when missing.
   static Namespace* find(StringTableEntry name, StringTableEntry package = nullptr);
   static void createGlobal();
   static Namespace* global();
   /// Head of the list of all namespaces (newest first).
   static Namespace* firstNamespace();

   /// The function visible from this namespace, or none.
   Entry* lookup(StringTableEntry functionName)
   {
      if (functionName && functionName == lastLookupName && lastLookupSequence == sSequence)
         return lastLookupEntry;
      return lookupInTable(functionName);
   }
   /// First entry of that name in this namespace or a parent, by walking the lists.
   Entry* findInChain(StringTableEntry functionName);

   void addScriptFunction(StringTableEntry functionName, CodeBlock* code, U32 offset);
   /// Adds (or replaces) the native function functionName.
   void addCallback(StringTableEntry functionName, const ConsoleCallback& cb, const char* usage, S32 minArgs,
                    S32 maxArgs);
   void addGroupMarker(const char* groupName, const char* usage);
   void addOverloadMarker(const char* functionName, const char* usage);

   /// Links this class namespace (below any same-named package layers) under
   /// newParent; refused when it already has another parent. Lookup tables
   /// follow the change.
   bool classLinkTo(Namespace* newParent);
   /// Drops one link made by classLinkTo; the last one clears the parent.
   bool unlinkClass(Namespace* oldParent);
   /// The parent this class namespace is linked under (past its own package
   /// layers), or none.
   Namespace* classParent();

   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);
   /// Every visible entry, sorted by name ignoring case.
   void collectEntries(DynamicArray<Entry*>& out);

   static void invalidateTables();
   static void activatePackage(StringTableEntry packageName);
   static void deactivatePackage(StringTableEntry packageName);
   static bool isPackage(StringTableEntry name);
   static void suspendPackages();
   static void resumePackages();
   static S32 getActivePackageCount();
   static StringTableEntry getActivePackage(S32 index);
   /// Releases every entry's code reference (console shut-down).
   static void releaseCode();

private:
   Entry* entryForDefinition(StringTableEntry functionName);
   Entry* addMarker(const char* baseName, S32 kind, U32& counter);
   void buildLookupTable();
   static void swapEntries(Namespace* a, Namespace* b);
   /// Sets ns's parent, invalidating the lookup tables when it changes.
   static void setParent(Namespace* ns, Namespace* newParent);
};
