/*
 * Converts engine values to and from script text, and keeps the registry that finds a converter by
 * its id. Static instances link themselves into a list as they are constructed; initialize must
 * then run before getType can find them. The type bodies cast an untyped pointer to their native
 * storage, so the caller has to pair the right type with the right address. Object types reach the
 * object system through Con::objectHooks, where an unset hook means no object or no name.
 */
#include "console/consoleTypes.h"

#include <vector>

#include "console/stringStack.h"
#include "core/stringTable.h"
#include "platform/numberText.h"
#include "platform/platform.h"

// ---- the registry -----------------------------------------------------------

namespace
{
// Both start from constants, so they are ready before the first type constructor runs, whichever
// source file it is in.
ConsoleBaseType* gTypeList = nullptr;
S32 gTypeCount = 0;

std::vector<ConsoleBaseType*>& typeTable()
{
   static std::vector<ConsoleBaseType*> table;
   return table;
}
} // namespace

// Ids count up from 0 while the list grows at its head. The id variable gets its constant -1
// before dynamic construction, so the id written here is not overwritten later.
ConsoleBaseType::ConsoleBaseType(S32 size, S32* idPtr, const char* typeName)
    : mListNext(gTypeList), mTypeID(gTypeCount++), mTypeSize(size), mTypeName(typeName)
{
   *idPtr = mTypeID;
   gTypeList = this;
}

ConsoleBaseType* ConsoleBaseType::getListHead() { return gTypeList; }

S32 ConsoleBaseType::getTypeCount() { return gTypeCount; }

// Rebuilds the whole table from the list, so calling it again picks up types constructed since.
// The size is one more than the count, which leaves a null entry at the end.
void ConsoleBaseType::initialize()
{
   std::vector<ConsoleBaseType*>& table = typeTable();
   table.assign(size_t(gTypeCount) + 1, nullptr);
   for (ConsoleBaseType* walk = gTypeList; walk; walk = walk->mListNext)
      table[size_t(walk->mTypeID)] = walk;
}

// Before initialize the table is empty and the size test turns down any id. With 18 types in the
// table and two constructed later, id 18 finds the spare null entry and id 19 lies past the
// table's end, so both give null.
ConsoleBaseType* ConsoleBaseType::getType(S32 typeID)
{
   const std::vector<ConsoleBaseType*>& table = typeTable();
   if (typeID < 0 || typeID >= gTypeCount || size_t(typeID) >= table.size())
      return nullptr;
   return table[size_t(typeID)];
}

// ---- shared helpers -----------------------------------------------------------

namespace
{
constexpr U32 NumberBufferSize = 256;

/// Stores one text as an interned string, or prints message for other counts.
void setInternedText(void* dptr, S32 argc, const char** argv, bool caseSensitive, const char* message)
{
   if (argc == 1)
      *static_cast<const char**>(dptr) = StringTable::insert(argv[0], caseSensitive);
   else
      Con::printf("%s", message);
}

// The stored interned text itself: none for a text never set, which readers
// such as the dump listing tell apart from an empty text.
const char* storedText(void* dptr) { return *static_cast<const char**>(dptr); }

// A copy of src's interned text as setInternedText would store it; a text
// never set is no text to store.
bool copyInternedText(void* dst, void* src, bool caseSensitive)
{
   if (const char* text = storedText(src))
      *static_cast<const char**>(dst) = StringTable::insert(text, caseSensitive);
   // True even when src holds no text: dst then keeps what it had, and the caller need not try the
   // text route.
   return true;
}

// List rule of the vector types: one text read number by number, each
// starting after the next space; or one element per argument.
template <class T, class Parse>
void setList(void* dptr, S32 argc, const char** argv, const char* scanFormat, Parse parse, const char* message)
{
   DynamicArray<T>& list = *static_cast<DynamicArray<T>*>(dptr);
   list.clear();
   // Reading one text stops at the first piece that is not a number and keeps those before it.
   // What follows a number up to the next space is skipped: with "%d", "1.5 2" gives 1 and 2.
   if (argc == 1)
   {
      for (const char* p = argv[0];;)
      {
         // A space left in front would be the one dStrchr finds below, so " 5 6" would read 5
         // twice.
         p += dStrspn(p, " \t\n\r"); // the number begins after any white space
         typename std::conditional<std::is_same_v<T, F32>, F32, S32>::type value;
         if (dSscanf(p, scanFormat, &value) != 1)
            break;
         list.push_back(T(value));
         const char* space = dStrchr(p, ' ');
         if (!space)
            break;
         p = space + 1;
      }
   }
   else if (argc > 1)
   {
      for (S32 i = 0; i < argc; ++i)
         list.push_back(parse(argv[i]));
   }
   else
      Con::printf("%s", message);
}

/// Each element by format followed by a space, the last space removed.
template <class T, class Value>
const char* getList(void* dptr, U32 size, const char* format, Value value)
{
   const DynamicArray<T>& list = *static_cast<DynamicArray<T>*>(dptr);
   char* out = Con::getReturnBuffer(size);
   out[0] = 0;
   U32 used = 0;
   for (U32 i = 0; i < list.size() && used + 1 < size; ++i)
   {
      const S32 n = dSprintf(out + used, size - used, format, value(list[i]));
      // A failed print leaves used as it was. A piece that does not fit reports its full length,
      // so used is held at size - 1: size - used stays positive and the loop ends.
      used = n < 0 ? used : (used + U32(n) < size ? used + U32(n) : size - 1);
   }
   if (used > 0 && out[used - 1] == ' ')
      out[used - 1] = 0;
   return out;
}

// Colour rule: one text of up to four numbers, or three or four arguments.
template <class T, class Parse>
void setColor(T* c, S32 argc, const char** argv, const char* scanFormat, T defaultAlpha, Parse parse,
              const char* message)
{
   if (argc == 1)
   {
      // Numbers missing from the text stay 0, and alpha is taken from it when all four were read:
      // "1 0.5" gives 1, 0.5, 0 and the default alpha.
      typename std::conditional<std::is_same_v<T, F32>, F32, S32>::type v[4] = {0, 0, 0, 0};
      const S32 read = dSscanf(argv[0], scanFormat, &v[0], &v[1], &v[2], &v[3]);
      for (S32 i = 0; i < 3; ++i)
         c[i] = T(v[i]);
      c[3] = read == 4 ? T(v[3]) : defaultAlpha;
   }
   else if (argc == 3 || argc == 4)
   {
      for (S32 i = 0; i < 3; ++i)
         c[i] = parse(argv[i]);
      c[3] = argc == 4 ? parse(argv[3]) : defaultAlpha;
   }
   else
      Con::printf("%s", message);
}

F32 parseFloat(const char* text) { return dAtof(text); }
S32 parseInt(const char* text) { return dAtoi(text); }
// Keeps the low eight bits: "300" becomes 44 and "-1" becomes 255.
U8 parseByte(const char* text) { return U8(dAtoi(text)); }

SimObject* findObject(const char* name)
{
   return Con::objectHooks().findObject ? Con::objectHooks().findObject(name) : nullptr;
}

const char* objectName(SimObject* object)
{
   return object && Con::objectHooks().getName ? Con::objectHooks().getName(object) : nullptr;
}

// No object gives "", a named one its name, and an unnamed one its id as decimal text, or "0"
// while the id hook is unset.
const char* objectNameOrId(SimObject* object)
{
   if (!object)
      return "";
   const char* name = objectName(object);
   if (name && name[0])
      return name;
   const U32 id = Con::objectHooks().getId ? Con::objectHooks().getId(object) : 0;
   return Con::getReturnBufferf(NumberBufferSize, "%u", id);
}
} // namespace

// ---- the basic types, in registration order ---------------------------------

ConsoleTypeCopying(TypeString, const char*, "string")
ConsoleGetType(TypeString) { return storedText(dptr); }
ConsoleSetType(TypeString)
{
   setInternedText(dptr, argc, argv, false, "(TypeString) Cannot set multiple args to a single string.");
}
ConsoleCopyType(TypeString) { return copyInternedText(dst, src, false); }

ConsoleTypeCopying(TypeCaseString, const char*, "caseString")
ConsoleGetType(TypeCaseString) { return storedText(dptr); }
ConsoleSetType(TypeCaseString)
{
   setInternedText(dptr, argc, argv, true, "(TypeCaseString) Cannot set multiple args to a single string.");
}
ConsoleCopyType(TypeCaseString) { return copyInternedText(dst, src, true); }

// ConsoleType has no place for the prepData override, so the class is spelt out with the names the
// macro would produce. It keeps the default copyData, so copies go through text and setData's
// expansion.
class ConsoleTypeTypeFilename : public ConsoleBaseType
{
public:
   ConsoleTypeTypeFilename() : ConsoleBaseType(S32(sizeof(const char*)), &TypeFilename, "TypeFilename") {}
   void setData(void* dptr, S32 argc, const char** argv, EnumTable* tbl, U32 flag) override;
   const char* getData(void* dptr, EnumTable* tbl, U32 flag) override { return storedText(dptr); }
   const char* getTypeClassName() override { return "filename"; }
   const char* prepData(const char* data, char* buffer, U32 bufferLen) override
   {
      if (Con::expandScriptFilename(buffer, bufferLen, data))
         return buffer;
      Con::warnf("(TypeFilename) illegal filename detected: %s", data);
      return data;
   }
};
S32 TypeFilename = -1;
// Instances in one source file are constructed in the order of their definitions, so this position
// gives filenames the id after TypeCaseString.
static ConsoleTypeTypeFilename gTypeFilenameInstance;

void ConsoleTypeTypeFilename::setData(void* dptr, S32 argc, const char** argv, EnumTable*, U32)
{
   if (argc != 1)
   {
      Con::printf("(TypeFilename) Cannot set multiple args to a single filename.");
      return;
   }
   char buffer[1024];
   // Expansion comes before the store, so an illegal name leaves the previous filename in place.
   if (!Con::expandScriptFilename(buffer, sizeof(buffer), argv[0]))
   {
      Con::warnf("(TypeFilename) illegal filename detected: %s", argv[0]);
      return;
   }
   *static_cast<const char**>(dptr) = StringTable::insert(buffer);
}

// Stored as an unsigned byte: writing "-1" stores 255 and reads back as "255".
ConsoleType(TypeS8, U8, "char")
ConsoleGetType(TypeS8) { return Con::getReturnBufferf(NumberBufferSize, "%d", *static_cast<U8*>(dptr)); }
ConsoleSetType(TypeS8)
{
   if (argc == 1)
      *static_cast<U8*>(dptr) = U8(dAtoi(argv[0]));
   else
      Con::printf("(TypeU8) Cannot set multiple args to a single S32.");
}

ConsoleTypeCopying(TypeS32, S32, "int")
ConsoleGetType(TypeS32)
{
   char* text = Con::getReturnBuffer(NumberText::BufferSize);
   NumberText::formatInt(text, *static_cast<S32*>(dptr));
   return text;
}
ConsoleSetType(TypeS32)
{
   if (argc == 1)
      *static_cast<S32*>(dptr) = dAtoi(argv[0]);
   else
      Con::printf("(TypeS32) Cannot set multiple args to a single S32.");
}
ConsoleCopyType(TypeS32)
{
   *static_cast<S32*>(dst) = *static_cast<S32*>(src); // "%d" reads back as itself
   return true;
}

ConsoleType(TypeS32Vector, S32Vector, "intList")
ConsoleGetType(TypeS32Vector)
{
   // The longest element, "-2147483648 ", takes 12 characters of the 15 allowed. The extra 16
   // cover the terminator and keep the size above zero for an empty list.
   const U32 count = static_cast<S32Vector*>(dptr)->size();
   return getList<S32>(dptr, 15 * count + 16, "%d ", [](S32 v) { return v; });
}
ConsoleSetType(TypeS32Vector)
{
   setList<S32>(dptr, argc, argv, "%d", parseInt, "Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\"");
}

ConsoleTypeCopying(TypeF32, F32, "float")
ConsoleGetType(TypeF32)
{
   char* text = Con::getReturnBuffer(NumberText::BufferSize);
   NumberText::formatFloat(text, F64(*static_cast<F32*>(dptr)));
   return text;
}
ConsoleSetType(TypeF32)
{
   if (argc == 1)
      *static_cast<F32*>(dptr) = dAtof(argv[0]);
   else
      Con::printf("(TypeF32) Cannot set multiple args to a single F32.");
}
ConsoleCopyType(TypeF32)
{
   // Most values' "%g" text rounds them: those go through it.
   const F32 value = *static_cast<F32*>(src);
   // A plain copy must match what the text would give back. 1234567 prints under "%g" as
   // 1.23457e+06, which reads as 1234570, so such a value has to return false.
   if (!NumberText::formatsExactly(F64(value)))
      return false;
   *static_cast<F32*>(dst) = value;
   return true;
}

ConsoleType(TypeF32Vector, F32Vector, "floatList")
ConsoleGetType(TypeF32Vector)
{
   const U32 count = static_cast<F32Vector*>(dptr)->size();
   return getList<F32>(dptr, 15 * count + 16, "%g ", [](F32 v) { return F64(v); });
}
ConsoleSetType(TypeF32Vector)
{
   setList<F32>(dptr, argc, argv, "%g", parseFloat, "Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\"");
}

ConsoleTypeCopying(TypeBool, bool, "bool")
ConsoleGetType(TypeBool) { return *static_cast<U8*>(dptr) ? "1" : "0"; }
ConsoleSetType(TypeBool)
{
   if (argc == 1)
      *static_cast<bool*>(dptr) = dAtob(argv[0]);
   else
      Con::printf("(TypeBool) Cannot set multiple args to a single bool.");
}
// The source is read as a byte, so a value such as 2 copies as true, matching the "1" that getData
// gives for it.
ConsoleCopyType(TypeBool)
{
   *static_cast<bool*>(dst) = *static_cast<U8*>(src) != 0;
   return true;
}

ConsoleType(TypeBoolVector, BoolVector, "boolList")
ConsoleGetType(TypeBoolVector)
{
   return getList<bool>(dptr, 1024, "%d ", [](const bool& v) { return S32(*reinterpret_cast<const U8*>(&v) == 1); });
}
ConsoleSetType(TypeBoolVector)
{
   setList<bool>(dptr, argc, argv, "%d", dAtob, "Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\"");
}

ConsoleType(TypeEnum, S32, "enumval")
ConsoleGetType(TypeEnum)
{
   const S32 value = *static_cast<S32*>(dptr);
   // The first matching row wins when values repeat. The label returned belongs to the table, not
   // to the return buffer.
   for (S32 i = 0; tbl && i < tbl->size; ++i)
      if (tbl->table[i].index == value)
         return tbl->table[i].label;
   return "";
}
ConsoleSetType(TypeEnum)
{
   if (argc != 1)
      return;
   // Stays 0 when no label matches. With rows 1 "low" and 2 "high", "HIGH" stores 2 and "mid"
   // stores 0.
   S32 value = 0;
   for (S32 i = 0; tbl && i < tbl->size; ++i)
      if (dStrcasecmp(tbl->table[i].label, argv[0]) == 0)
      {
         value = tbl->table[i].index;
         break;
      }
   *static_cast<S32*>(dptr) = value;
}

ConsoleType(TypeFlag, S32, "flag")
ConsoleGetType(TypeFlag) { return (*static_cast<S32*>(dptr) & S32(flag)) ? "true" : "false"; }
ConsoleSetType(TypeFlag)
{
   S32& value = *static_cast<S32*>(dptr);
   bool set = true;
   if (argc == 1)
      set = dAtob(argv[0]);
   else
      Con::printf("flag must be true or false");
   // Bits outside the flag mask are kept: with value 9 and flag 4, true gives 13 and false gives
   // 9.
   value = set ? (value | S32(flag)) : (value & ~S32(flag));
}

ConsoleType(TypeColorF, F32[4], "ColorF")
ConsoleGetType(TypeColorF)
{
   const F32* c = static_cast<F32*>(dptr);
   return Con::getReturnBufferf(NumberBufferSize, "%g %g %g %g", F64(c[0]), F64(c[1]), F64(c[2]), F64(c[3]));
}
ConsoleSetType(TypeColorF)
{
   setColor<F32>(static_cast<F32*>(dptr), argc, argv, "%g %g %g %g", 1.0f, parseFloat,
                 "Color must be set as { r, g, b [,a] }");
}

ConsoleType(TypeColorI, U8[4], "ColorI")
ConsoleGetType(TypeColorI)
{
   const U8* c = static_cast<U8*>(dptr);
   return Con::getReturnBufferf(NumberBufferSize, "%d %d %d %d", c[0], c[1], c[2], c[3]);
}
ConsoleSetType(TypeColorI)
{
   setColor<U8>(static_cast<U8*>(dptr), argc, argv, "%d %d %d %d", U8(255), parseByte,
                "Color must be set as { r, g, b [,a] }");
}

ConsoleType(TypeColorHSV, F32[4], "ColorHSV")
ConsoleGetType(TypeColorHSV)
{
   const F32* c = static_cast<F32*>(dptr);
   return Con::getReturnBufferf(NumberBufferSize, "%g %g %g %g", F64(c[0]), F64(c[1]), F64(c[2]), F64(c[3]));
}
ConsoleSetType(TypeColorHSV)
{
   // A missing alpha becomes 255 here, not the 1 of TypeColorF, though both store four F32 values.
   setColor<F32>(static_cast<F32*>(dptr), argc, argv, "%g %g %g %g", 255.0f, parseFloat,
                 "Color must be set as { h, s, v [,a] }");
}

// Holds a bare pointer and registers nothing, so nothing here clears the field when its object is
// deleted.
ConsoleType(TypeSimObjectPtr, SimObject*, "SimObjectPtr")
ConsoleGetType(TypeSimObjectPtr) { return objectNameOrId(*static_cast<SimObject**>(dptr)); }
ConsoleSetType(TypeSimObjectPtr)
{
   if (argc == 1)
      *static_cast<SimObject**>(dptr) = findObject(argv[0]);
   else
      Con::printf("(TypeSimObjectPtr) Cannot set multiple args to a single S32.");
}

// The storage is the one object slot of a self-clearing reference; the
// object clears the registered slot when it is deleted.
ConsoleType(TypeSimObjectSmartPtr, SimObject*, "SimObjectPtr")
ConsoleGetType(TypeSimObjectSmartPtr) { return objectNameOrId(*static_cast<SimObject**>(dptr)); }
ConsoleSetType(TypeSimObjectSmartPtr)
{
   if (argc != 1)
   {
      Con::printf("(TypeSimObjectSmartPtr) Cannot set multiple args to a single S32.");
      return;
   }
   SimObject** slot = static_cast<SimObject**>(dptr);
   SimObject* object = findObject(argv[0]);
   const Con::ObjectHooks& hooks = Con::objectHooks();
   // The old object is released while the slot still points to it. Assigning the same object again
   // drops its registration here and makes it anew below, so registrations do not pile up.
   if (*slot && hooks.unregisterReference)
      hooks.unregisterReference(*slot, slot);
   *slot = object;
   if (object && hooks.registerReference)
      hooks.registerReference(object, slot);
}

// Shares its storage type with TypeSimObjectPtr but reads back the name alone: an unnamed object
// gives "", not its id.
ConsoleType(TypeSimObjectName, SimObject*, "SimObjectPtr")
ConsoleGetType(TypeSimObjectName)
{
   const char* name = objectName(*static_cast<SimObject**>(dptr));
   char* out = Con::getReturnBuffer(128);
   dStrcpyBounded(out, 128, name ? name : "");
   return out;
}
ConsoleSetType(TypeSimObjectName)
{
   if (argc == 1)
      *static_cast<SimObject**>(dptr) = findObject(argv[0]);
   else
      Con::printf("(TypeSimObjectName) Cannot set multiple args to a single S32.");
}
