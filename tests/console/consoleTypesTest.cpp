/*
 * Checks how the console's basic value types turn text into stored values and back, through
 * Con::setData, Con::getData and Con::copyData. The larger tests walk tables of cases: a zeroed
 * Value supplies the storage, an earlier set may fill it, and the text read back or the stored
 * bytes are compared. Filename results depend on the running code block, so that test swaps it
 * with RunningScript. Object references go through Con::objectHooks, which one test points at
 * fakes and then puts back.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/consoleTypes.h"
#include "consoleTestSupport.h"

using consoleTest::ConsoleTest;

namespace
{
// Two rows share the value 2: setting "two" finds its row ignoring case, and reading 2 back gives
// "Two", the first of them.
const EnumTable::Enums gNumberRows[] = {{1, "One"}, {2, "Two"}, {2, "Deux"}};
EnumTable gNumbers(3, gNumberRows);

// Storage for one value of any basic type.
struct Value
{
   S32Vector ints;
   F32Vector floats;
   BoolVector bools;
   // Zeroed so that a value that was not set reads as 0, null or false, and so that whole buffers
   // can be compared with memcmp, the bytes past the value included.
   alignas(16) U8 raw[32] = {};

   void* forType(S32 type)
   {
      if (type == TypeS32Vector)
         return &ints;
      if (type == TypeF32Vector)
         return &floats;
      if (type == TypeBoolVector)
         return &bools;
      return raw;
   }
};

struct TypeCase
{
   const S32* type;
   std::vector<const char*> before; ///< set first (when not empty)
   std::vector<const char*> args;
   const char* text;                ///< getData afterwards
   const char* message;             ///< printed by the set, or ""
};

class ConsoleTypes : public ConsoleTest
{
};

TEST_F(ConsoleTypes, TextFormsAndEdgeValues)
{
   const char* colorMessage = "Color must be set as { r, g, b [,a] }";
   // Bytes wrap modulo 256: "300" is stored as 300 - 256 = 44 and "-1" as 255. A color without
   // alpha gets 255, or 1 in float form. Number lists stop at the first word that is no number, so
   // "4 5 x 6" keeps 4 and 5. A wrong argument count leaves a number, bool or color as it was, but
   // an S32 vector set with no arguments is emptied, and an unknown enum name makes the old value
   // read as empty.
   const TypeCase cases[] = {
      {&TypeS8, {}, {"-1"}, "255", ""},
      {&TypeS8, {}, {"300"}, "44", ""},
      {&TypeS8, {"5"}, {"1", "2"}, "5", "(TypeU8) Cannot set multiple args to a single S32."},
      {&TypeS32, {}, {"12abc"}, "12", ""},
      {&TypeS32, {}, {"-2147483648"}, "-2147483648", ""},
      {&TypeS32, {}, {"junk"}, "0", ""},
      {&TypeS32, {"7"}, {"1", "2"}, "7", "(TypeS32) Cannot set multiple args to a single S32."},
      {&TypeF32, {}, {"1.5"}, "1.5", ""},
      {&TypeF32, {}, {"1e3"}, "1000", ""},
      {&TypeF32, {}, {"abc"}, "0", ""},
      {&TypeF32, {"2"}, {}, "2", "(TypeF32) Cannot set multiple args to a single F32."},
      {&TypeBool, {}, {"TRUE"}, "1", ""},
      {&TypeBool, {}, {"2"}, "1", ""},
      {&TypeBool, {}, {"0.0"}, "0", ""},
      {&TypeBool, {}, {"yes"}, "0", ""},
      {&TypeBool, {"1"}, {"1", "0"}, "1", "(TypeBool) Cannot set multiple args to a single bool."},
      {&TypeColorI, {}, {"255 128 0"}, "255 128 0 255", ""},
      {&TypeColorI, {}, {"10", "20", "30"}, "10 20 30 255", ""},
      {&TypeColorI, {}, {"1 2 3 4"}, "1 2 3 4", ""},
      {&TypeColorI, {}, {"256 -1 7"}, "0 255 7 255", ""},
      {&TypeColorI, {"1 2 3 4"}, {"9", "9"}, "1 2 3 4", colorMessage},
      {&TypeColorF, {}, {"0.5"}, "0.5 0 0 1", ""},
      {&TypeColorF, {}, {"0.1", "0.2", "0.3", "0.4"}, "0.1 0.2 0.3 0.4", ""},
      {&TypeColorF, {"1 1 1 1"}, {}, "1 1 1 1", colorMessage},
      {&TypeColorHSV, {}, {"1", "2", "3"}, "1 2 3 255", ""},
      {&TypeColorHSV, {"1 2 3 4"}, {"1", "2"}, "1 2 3 4", "Color must be set as { h, s, v [,a] }"},
      {&TypeS32Vector, {}, {"4 5 x 6"}, "4 5", ""},
      {&TypeS32Vector, {}, {"1,2,3"}, "1", ""},
      {&TypeS32Vector, {}, {"x 1"}, "", ""},
      {&TypeS32Vector, {}, {" 8 9"}, "8 9", ""},
      {&TypeS32Vector, {"1 2"}, {"7", "8", "9"}, "7 8 9", ""},
      {&TypeS32Vector, {"1 2"}, {}, "", "Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\""},
      {&TypeF32Vector, {}, {"1.5 -2.25"}, "1.5 -2.25", ""},
      {&TypeF32Vector, {}, {}, "", "Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\""},
      {&TypeBoolVector, {}, {"1 0 2"}, "1 0 1", ""},
      {&TypeBoolVector, {}, {"true", "false", "5"}, "1 0 1", ""},
      {&TypeBoolVector, {}, {}, "", "Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\""},
      {&TypeEnum, {}, {"two"}, "Two", ""},
      {&TypeEnum, {"One"}, {"nothing"}, "", ""},
      {&TypeEnum, {"One"}, {"Two", "One"}, "One", ""},
      {&TypeFlag, {}, {"true"}, "true", ""},
      {&TypeFlag, {"true"}, {"0"}, "false", ""},
      {&TypeFlag, {}, {"0", "1"}, "true", "flag must be true or false"},
   };
   for (const TypeCase& c : cases)
   {
      SCOPED_TRACE(std::string(ConsoleBaseType::getType(*c.type)->getTypeName()) + " " +
                   (c.args.empty() ? "<none>" : c.args[0]));
      Value value;
      void* data = value.forType(*c.type);
      // c is const, so data() on its own vectors would give pointers to const; the copies supply a
      // plain const char** for the calls.
      std::vector<const char*> before = c.before, args = c.args;
      if (!before.empty())
         Con::setData(*c.type, data, 0, S32(before.size()), before.data(), &gNumbers, 4);
      // Drops the messages of the preparing set, so that the comparison below sees those of the
      // set under test.
      prints.clear();
      Con::setData(*c.type, data, 0, S32(args.size()), args.data(), &gNumbers, 4);
      EXPECT_STREQ(Con::getData(*c.type, data, 0, &gNumbers, 4), c.text);
      EXPECT_EQ(prints.joined(), c.message);
   }
}

TEST_F(ConsoleTypes, FlagSetsAndClearsOnlyItsMask)
{
   // Bit 1 is set beforehand to show that it survives: with mask 4, "true" gives 1 | 4 = 5 and "0"
   // brings back 5 & ~4 = 1.
   S32 value = 1;
   const char* on[] = {"true"};
   Con::setData(TypeFlag, &value, 0, 1, on, nullptr, 4);
   EXPECT_EQ(value, 5);
   const char* off[] = {"0"};
   Con::setData(TypeFlag, &value, 0, 1, off, nullptr, 4);
   EXPECT_EQ(value, 1);
}

TEST_F(ConsoleTypes, StringReusesAnInternedSpellingCaseStringKeepsItsOwn)
{
   // Has to come before the sets. The word must not have been interned earlier in the process with
   // other capitals, as that spelling would then be the one reused.
   StringTable::insert("velmoraword");
   const char* text[] = {"Velmoraword"};
   const char* plain = nullptr;
   const char* cased = nullptr;
   Con::setData(TypeString, &plain, 0, 1, text);
   Con::setData(TypeCaseString, &cased, 0, 1, text);
   EXPECT_STREQ(Con::getData(TypeString, &plain, 0), "velmoraword");
   EXPECT_STREQ(Con::getData(TypeCaseString, &cased, 0), "Velmoraword");
   // Compares pointers: TypeString stored the existing table entry itself, not a second copy of
   // the text.
   EXPECT_EQ(plain, StringTable::insert("velmoraword"));
}

// copyData stores what the text of the value, set again, stores: for the
// types that copy without the text and for one that goes through it.
TEST_F(ConsoleTypes, CopyStoresWhatTheTextWouldStore)
{
   struct CopyCase
   {
      const S32* type;
      const char* text; ///< set into the source; none leaves it never set
   };
   // The table keeps to types that forType stores in raw; a vector type would leave both raw
   // buffers zeroed and compare equal whatever was copied. "-0" differs from 0 in its sign bit
   // alone, which the byte comparison sees and == would miss.
   const CopyCase cases[] = {
      {&TypeS32, "-17"},        {&TypeS32, "2147483647"},     {&TypeF32, "2.5"},          {&TypeF32, "0.1"},
      {&TypeF32, "1234.5678"},  {&TypeF32, "1e+09"},          {&TypeF32, "-0"},           {&TypeBool, "1"},
      {&TypeBool, "0"},         {&TypeString, "Copied Text"}, {&TypeString, nullptr},     {&TypeCaseString, "CaSe"},
      {&TypeCaseString, nullptr}, {&TypeS8, "200"},
   };
   for (const CopyCase& c : cases)
   {
      Value source, copied, viaText;
      const char* text[] = {c.text};
      if (c.text)
         Con::setData(*c.type, source.forType(*c.type), 0, 1, text);
      Con::copyData(*c.type, copied.forType(*c.type), source.forType(*c.type), 0);
      // A null text sets nothing, so viaText stays zeroed and the copy has to match that. This
      // text hides the array of the same name above.
      if (const char* text = Con::getData(*c.type, source.forType(*c.type), 0))
         Con::setData(*c.type, viaText.forType(*c.type), 0, 1, &text);
      EXPECT_EQ(0, std::memcmp(copied.raw, viaText.raw, sizeof(copied.raw))) << (c.text ? c.text : "(never set)");
   }
   // A float whose text rounds it is stored rounded, as the text gives it.
   F32 exactValue = 1.2345678f, rounded = 0;
   // The text keeps six significant digits, so 1.2345678 arrives as 1.23457 and not with the exact
   // bits of the source.
   Con::copyData(TypeF32, &rounded, &exactValue, 0);
   EXPECT_EQ(rounded, 1.23457f);
}

TEST_F(ConsoleTypes, ArrayElementsAreAddressedBySize)
{
   S32 values[3] = {1, 2, 3};
   const char* nine[] = {"9"};
   // The index is scaled by the element size: 2 lands 8 bytes in for an S32, while 3 is simply
   // byte 3 for TypeS8 below.
   Con::setData(TypeS32, values, 2, 1, nine);
   EXPECT_EQ(values[2], 9);
   EXPECT_STREQ(Con::getData(TypeS32, values, 1), "2");
   U8 bytes[4] = {0, 0, 0, 0};
   Con::setData(TypeS8, bytes, 3, 1, nine);
   EXPECT_EQ(bytes[3], 9);
   EXPECT_EQ(bytes[2], 0);
}

TEST_F(ConsoleTypes, FilenameExpandsAgainstTheRunningScript)
{
   std::optional<consoleTest::RunningScript> running;
   // emplace destroys the RunningScript it holds before making the next, so each one saves the
   // code block that was current before the test, and the last one restores it.
   running.emplace("game/scripts/ai.cs");
   const char* file = nullptr;
   const char* home[] = {"~/data/x.cs"};
   Con::setData(TypeFilename, &file, 0, 1, home);
   EXPECT_STREQ(file, "game/data/x.cs");

   // This script path has no directory, so "../" has nothing to climb: the set prints a message
   // and leaves the slot as it was.
   running.emplace("ai.cs");
   const char* up[] = {"../x.cs"};
   prints.clear();
   Con::setData(TypeFilename, &file, 0, 1, up);
   EXPECT_STREQ(file, "game/data/x.cs"); // unchanged
   EXPECT_EQ(prints.joined(), "(TypeFilename) illegal filename detected: ../x.cs");

   char buffer[64];
   ConsoleBaseType* filename = ConsoleBaseType::getType(TypeFilename);
   // Called directly, prepData hands back the unexpanded text for the illegal path, whereas the
   // set above does not store it.
   EXPECT_EQ(filename->prepData("../x.cs", buffer, sizeof(buffer)), std::string("../x.cs"));
   running.emplace("a/b.cs");
   EXPECT_STREQ(filename->prepData("./c.cs", buffer, sizeof(buffer)), "a/c.cs");
}

// Two fake objects: one named, one with only an id.
struct FakeObject
{
   U32 id;
   const char* name;
};
// The fakes cast these addresses to SimObject* and back; they must not be used as real SimObjects.
FakeObject gNamed{7, "Alpha"};
FakeObject gUnnamed{1234, nullptr};

// The named object is found by name or id, the unnamed one by its id text; other text gives null,
// which serves as the missing object.
SimObject* fakeFind(const char* text)
{
   if (!strcmp(text, "Alpha") || !strcmp(text, "7"))
      return reinterpret_cast<SimObject*>(&gNamed);
   if (!strcmp(text, "1234"))
      return reinterpret_cast<SimObject*>(&gUnnamed);
   return nullptr;
}
U32 fakeId(SimObject* o) { return reinterpret_cast<FakeObject*>(o)->id; }
const char* fakeName(SimObject* o) { return reinterpret_cast<FakeObject*>(o)->name; }

std::vector<std::pair<SimObject*, SimObject**>> gRegistered;
void fakeRegister(SimObject* o, SimObject** slot) { gRegistered.push_back({o, slot}); }
void fakeUnregister(SimObject* o, SimObject** slot)
{
   for (auto it = gRegistered.begin(); it != gRegistered.end(); ++it)
      if (it->first == o && it->second == slot)
      {
         // erase invalidates the iterator, so the search has to end here; one call takes out one
         // pair.
         gRegistered.erase(it);
         return;
      }
}

TEST_F(ConsoleTypes, ObjectReferencesReadAsNameOrId)
{
   // A copy by value, since the hooks are shared state and the fakes are meant for this test
   // alone.
   Con::ObjectHooks saved = Con::objectHooks();
   Con::objectHooks().findObject = fakeFind;
   Con::objectHooks().getId = fakeId;
   Con::objectHooks().getName = fakeName;
   Con::objectHooks().registerReference = fakeRegister;
   Con::objectHooks().unregisterReference = fakeUnregister;

   SimObject* object = nullptr;
   EXPECT_STREQ(Con::getData(TypeSimObjectPtr, &object, 0), "");
   const char* unnamed[] = {"1234"};
   Con::setData(TypeSimObjectPtr, &object, 0, 1, unnamed);
   EXPECT_STREQ(Con::getData(TypeSimObjectPtr, &object, 0), "1234");
   EXPECT_STREQ(Con::getData(TypeSimObjectName, &object, 0), "");
   const char* named[] = {"7"};
   Con::setData(TypeSimObjectName, &object, 0, 1, named);
   EXPECT_STREQ(Con::getData(TypeSimObjectName, &object, 0), "Alpha");
   const char* missing[] = {"nobody"};
   Con::setData(TypeSimObjectPtr, &object, 0, 1, missing);
   EXPECT_EQ(object, nullptr);

   // The smart reference registers its slot with the object it holds, and only that one.
   SimObject* smart = nullptr;
   Con::setData(TypeSimObjectSmartPtr, &smart, 0, 1, named);
   // Moving the reference from gNamed to gUnnamed has to unregister the first pair, or two would
   // remain in the list.
   Con::setData(TypeSimObjectSmartPtr, &smart, 0, 1, unnamed);
   ASSERT_EQ(gRegistered.size(), 1u);
   EXPECT_EQ(gRegistered[0].first, reinterpret_cast<SimObject*>(&gUnnamed));
   EXPECT_EQ(gRegistered[0].second, &smart);
   Con::setData(TypeSimObjectSmartPtr, &smart, 0, 1, missing);
   EXPECT_TRUE(gRegistered.empty());
   EXPECT_EQ(smart, nullptr);
   Con::objectHooks() = saved;
}

TEST_F(ConsoleTypes, BasicTypesAreRegisteredConsecutivelyInOrder)
{
   const S32* order[] = {&TypeString,    &TypeCaseString, &TypeFilename,     &TypeS8,
                         &TypeS32,       &TypeS32Vector,  &TypeF32,          &TypeF32Vector,
                         &TypeBool,      &TypeBoolVector, &TypeEnum,         &TypeFlag,
                         &TypeColorF,    &TypeColorI,     &TypeColorHSV,     &TypeSimObjectPtr,
                         &TypeSimObjectSmartPtr, &TypeSimObjectName};
   // Entry i must have the id of order[0] plus i, so a type added between these or moved in the
   // registration needs the same change in this list.
   for (U32 i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
      EXPECT_EQ(*order[i], *order[0] + S32(i));
   EXPECT_STREQ(ConsoleBaseType::getType(TypeS32)->getTypeClassName(), "int");
   EXPECT_STREQ(ConsoleBaseType::getType(TypeS32Vector)->getTypeName(), "TypeS32Vector");
   EXPECT_EQ(ConsoleBaseType::getType(TypeColorF)->getTypeSize(), 16);
   EXPECT_EQ(ConsoleBaseType::getType(-1), nullptr);
   EXPECT_EQ(ConsoleBaseType::getType(ConsoleBaseType::getTypeCount()), nullptr);
}
} // namespace
