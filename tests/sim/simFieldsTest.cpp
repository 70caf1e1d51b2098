// Fields by name, validators, copying, writing objects as script and saving files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/memStream.h"
#include "platform/platformFile.h"
#include "simTestSupport.h"

namespace simTest
{
namespace
{
using SimFieldsTest = SimTest;

/// What object->write produces, as text.
std::string written(SimObject* object, U32 flags = 0)
{
   // The buffer holds 65536 bytes and must fit the whole text. The stream position marks where the
   // output ends, so the unused zero bytes stay out of the string.
   std::vector<char> buffer(1 << 16);
   MemStream stream(U32(buffer.size()), buffer.data());
   object->write(stream, 0, flags);
   return std::string(buffer.data(), stream.getPosition());
}

std::string userPath(const std::string& relative)
{
   return std::string(Platform::getUserDataDirectory()) + "/" + relative;
}

std::string readWhole(const std::string& relative)
{
   // Binary mode keeps the line ends as they are in the file, which the marker tests compare
   // exactly.
   std::ifstream in(userPath(relative), std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

void writeWhole(const std::string& relative, const std::string& text)
{
   // An ofstream makes the file but not its folders, so they have to exist first. The temporary
   // stream closes at the end of its statement, so the text is on disk before the next read.
   std::filesystem::create_directories(std::filesystem::path(userPath(relative)).parent_path());
   std::ofstream(userPath(relative), std::ios::binary) << text;
}

TEST_F(SimFieldsTest, ValidatorsClampAndWarn)
{
   SimTestObject* unnamed = make();
   SimTestObject* named = make("Tuned");
   struct Case
   {
      SimTestObject* object;
      const char* field;
      const char* value;
      const char* stored;
      const char* warning; // none: no warning expected
   };
   const std::string unnamedId = idText(unnamed);
   const std::string prefix = "SimTestObject - unnamed(" + unnamedId + ") - invalid value for ";
   const std::string namedPrefix = "SimTestObject - Tuned(" + idText(named) + ") - invalid value for ";
   // The table below holds pointers into these strings, so the array must live as long as the
   // table.
   const std::string warnings[] = {
      prefix + "count: Must be between 0 and 10",
      namedPrefix + "scale: Must be between 0.5 and 2",
      prefix + "scaled: Scaled value must be between 0 and 4095",
   };
   // The "scaled" field divides by 32 before the range check: 3200 is stored as 100, and 200000
   // gives 6250, which is cut to 4095. Writing 64 twice gives 2 both times, so a stored value is
   // not scaled again. "nan" lies in no range and ends at the maximum, 2.
   const Case table[] = {
      {unnamed, "count", "5", "5", nullptr},
      {unnamed, "count", "11", "10", warnings[0].c_str()},
      {unnamed, "count", "-1", "0", warnings[0].c_str()},
      {named, "scale", "3", "2", warnings[1].c_str()},
      {named, "scale", "0.1", "0.5", warnings[1].c_str()},
      {named, "scale", "nan", "2", warnings[1].c_str()},
      {named, "scale", "1.5", "1.5", nullptr},
      {unnamed, "scaled", "3200", "100", nullptr},
      {unnamed, "scaled", "200000", "4095", warnings[2].c_str()},
      {unnamed, "scaled", "64", "2", nullptr},
      {unnamed, "scaled", "64", "2", nullptr},
   };
   for (const Case& row : table)
   {
      SCOPED_TRACE(std::string(row.field) + " = " + row.value);
      prints.clear();
      // Values go in and out through the script methods, so the text conversion is tested along
      // with the validator.
      callMethod(row.object, "setFieldValue", {row.field, row.value});
      EXPECT_EQ(callMethod(row.object, "getFieldValue", {row.field}), row.stored);
      if (row.warning)
      {
         ASSERT_EQ(prints.lines().size(), 1u);
         EXPECT_EQ(prints.lines()[0].text, row.warning);
         EXPECT_EQ(prints.lines()[0].level, U32(ConsoleLevelWarning));
      }
      else
         EXPECT_TRUE(prints.lines().empty());
   }
}

TEST_F(SimFieldsTest, ScaledValidatorSurvivesAZeroFactor)
{
   SimTestObject* object = make();
   // A factor of 0 cannot be divided by. The value 50 must come out as 10, the upper limit,
   // without that division.
   IRangeValidatorScaled zero(0, 0, 10);
   IRangeValidatorScaled minusOne(-1, S32_MIN, S32_MAX);
   S32 value = 50;
   zero.validateType(object, &value);
   EXPECT_EQ(value, 10);
   // The lowest S32 divided by -1 would be 2147483648, one more than an S32 can hold. The
   // validator must avoid that division and leave the value as it is.
   value = S32_MIN;
   minusOne.validateType(object, &value);
   EXPECT_EQ(value, S32_MIN);
}

TEST_F(SimFieldsTest, StaticFieldsByNameWithElements)
{
   SimTestObject* object = make();
   object->setDataField(name("list"), "2", "7");
   object->setDataField(name("list"), "0", "3");
   events().clear();
   // The array has the elements 0 to 2, so index 3 is just past its end. The write must not touch
   // the neighbours checked below.
   object->setDataField(name("list"), "3", "9");
   EXPECT_EQ(events(), std::vector<std::string>{"static list"}) << "an out-of-range write still notifies";
   EXPECT_EQ(object->list[0], 3);
   EXPECT_EQ(object->list[2], 7);

   struct Case
   {
      const char* field;
      const char* index;
      const char* value;
   };
   // An array needs a valid index: none, "3" and "-1" all read as empty. A single field accepts no
   // index or "0". Names ignore case, and the marker that opens a field group does not read as a
   // field.
   const Case table[] = {
      {"list", nullptr, ""}, {"list", "2", "7"}, {"list", "3", ""},     {"list", "-1", ""},
      {"count", nullptr, "0"}, {"count", "0", "0"}, {"LIST", "0", "3"}, {"nothing", nullptr, ""},
      {"SimBase_begingroup", nullptr, ""},
   };
   for (const Case& row : table)
      EXPECT_STREQ(object->getDataField(name(row.field), row.index), row.value)
         << row.field << "[" << (row.index ? row.index : "none") << "]";
   EXPECT_EQ(callMethod(object, "getFieldValue", {"list"}), "");
}

TEST_F(SimFieldsTest, DynamicFields)
{
   SimTestObject* object = make();
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "0");
   EXPECT_EQ(callMethod(object, "setFieldValue", {"color", "red"}), "1");
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "1");
   EXPECT_EQ(callMethod(object, "getFieldValue", {"COLOR"}), "red");
   callMethod(object, "setFieldValue", {"color", "blue"});
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "1");

   events().clear();
   // Name and index are joined to one flat name, "slot3", so the field can be read by that name or
   // by "slot" with index "3".
   object->setDataField(name("slot"), "3", "x");
   EXPECT_EQ(events(), std::vector<std::string>{"dynamic slot"});
   EXPECT_STREQ(object->getDataField(name("slot3"), nullptr), "x");
   EXPECT_STREQ(object->getDataField(name("slot"), "3"), "x");
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "2");

   // Storing an empty text removes the dynamic field, which takes the count from 2 back to 1.
   callMethod(object, "setFieldValue", {"color", ""});
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "1");
   EXPECT_EQ(callMethod(object, "getDynamicField", {"0"}), "slot3\tx");
   // A negative index reads as 0, while one past the last field gives an empty text and a message.
   EXPECT_EQ(callMethod(object, "getDynamicField", {"-4"}), "slot3\tx");
   prints.clear();
   EXPECT_EQ(callMethod(object, "getDynamicField", {"1"}), "");
   EXPECT_TRUE(printed(prints, "Invalid dynamic field index passed to SimObject::getDynamicField!"));

   // A composed name that does not fit is refused, not cut.
   prints.clear();
   // If the long name were cut instead, different indexes could end up in the same field. The
   // refused write adds no field and prints one message.
   const std::string longIndex(300, '9');
   object->setDataField(name("slot"), longIndex.c_str(), "y");
   EXPECT_EQ(callMethod(object, "getDynamicFieldCount"), "1");
   EXPECT_EQ(prints.lines().size(), 1u);
   EXPECT_STREQ(object->getDataField(name("slot"), longIndex.c_str()), "");
}

TEST_F(SimFieldsTest, IntegersStoredWithoutTextReadAsTheirTextEverywhere)
{
   // Each reader of a field, after an integer store that leaves the text to be written when read.
   const std::vector<std::pair<const char*, std::function<std::string(SimTestObject*)>>> readers = {
      {"by name", [](SimTestObject* o) { return std::string(o->getDataField(name("n"), nullptr)); }},
      {"getFieldValue", [](SimTestObject* o) { return callMethod(o, "getFieldValue", {"n"}); }},
      {"getDynamicField", [](SimTestObject* o) { return callMethod(o, "getDynamicField", {"0"}).substr(2); }},
      {"iteration", [](SimTestObject* o) { return std::string((*SimFieldDictionaryIterator(o->getFieldDictionary()))->getValue()); }},
      {"written", [](SimTestObject* o) {
          // Finds the line of the field in the saved text. The 5 skips n = " with its opening
          // quote, and the value runs to the next quote.
          const std::string text = written(o);
          const size_t at = text.find("n = \"");
          return at == std::string::npos ? std::string("<none>") : text.substr(at + 5, text.find('"', at + 5) - at - 5);
       }},
      {"copied", [this](SimTestObject* o) {
          // The value is copied before anything has read it, so the copy must not carry over the
          // old text.
          SimTestObject* child = make();
          child->assignFieldsFrom(o);
          return std::string(child->getDataField(name("n"), nullptr));
       }},
   };
   // The lowest S32 is written as a subtraction because 2147483648 does not fit an int before the
   // minus sign is applied.
   const S32 values[] = {0, 7, -12, 999999, 1000000, 2147483647, -2147483647 - 1};
   for (const auto& [reader, read] : readers)
      for (const S32 value : values)
      {
         // A new object for each reader and value, so no earlier read has already written the
         // number's text.
         SimTestObject* object = make();
         // First a long text, so the number is printed over the end of a longer one.
         object->setDataField(name("n"), nullptr, "a text longer than any integer's");
         SimFieldDictionaryEntry* entry = object->findDynamicEntry(name("n"));
         ASSERT_NE(entry, nullptr);
         events().clear();
         object->setDynamicEntryDecimal(entry, value);
         // The integer store must run the hook exactly once, just like a store of text.
         EXPECT_EQ(events(), std::vector<std::string>{"dynamic n"}) << reader;
         EXPECT_EQ(read(object), std::to_string(value)) << reader;
         // The first read may write the text and the second then finds it there; both must agree.
         EXPECT_EQ(read(object), std::to_string(value)) << reader << ", read again";
         // A text stored after it replaces it, read or not.
         object->setDynamicEntryDecimal(entry, value);
         object->setDataField(name("n"), nullptr, "t");
         EXPECT_EQ(read(object), "t") << reader;
      }
}

/// A subclass without a rep of its own whose hook counts its calls.
class HookedOther : public SimOtherTestObject
{
public:
   // The console knows this class only by its parent's rep, so a check based on the rep alone
   // would miss this override and the hits would be lost.
   void onDynamicModified(const char*) override { hits++; }
   S32 hits = 0;
};
/// A subclass that keeps its parent's overriding hook; one that hides the hook by an overload.
class KeepsTestHook : public SimTestObject
{
};
// The hiding is what the test checks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class HidesHook : public SimOtherTestObject
{
public:
   // An overload with another parameter hides the inherited name without overriding it, so asking
   // this class for the hook finds the wrong function.
   void onDynamicModified(int) {}
};
#pragma GCC diagnostic pop

TEST_F(SimFieldsTest, ScriptFieldStoresSkipOnlyTheHookSimObjectDeclares)
{
   // From the type: only a class whose hook is SimObject's own keeps it.
   EXPECT_TRUE(keepsDeclaredDynamicHook<SimObject>());
   EXPECT_TRUE(keepsDeclaredDynamicHook<SimOtherTestObject>());
   EXPECT_FALSE(keepsDeclaredDynamicHook<SimTestObject>());
   // The hook this class inherits is SimTestObject's override, not the one SimObject declares, so
   // it must not be skipped.
   EXPECT_FALSE(keepsDeclaredDynamicHook<KeepsTestHook>());
   // When the name is hidden the answer falls to false: the hook is then called although it could
   // be skipped, which costs time but loses nothing.
   EXPECT_FALSE(keepsDeclaredDynamicHook<HidesHook>());
   EXPECT_FALSE(keepsDeclaredDynamicHook<ConsoleObject>());

   SimTestObject* hooked = make();
   HookedOther* subclass = make<HookedOther>();
   SimOtherTestObject* plain = make<SimOtherTestObject>();
   EXPECT_FALSE(hooked->keepsBaseDynamicHook());
   EXPECT_FALSE(subclass->keepsBaseDynamicHook()) << "answers with its parent's rep";
   EXPECT_TRUE(plain->keepsBaseDynamicHook());

   // Every store a script makes runs the hook: by name, fused, and as a dropped result without its text.
   Con::evaluate("function sfHook(%o, %n) { for (%i = 0; %i < %n; %i++) %o.n = %o.n + 1; %o.n = %o.n + 0.5; }"
                 " function sfHookRun(%o) { %p = %o | 0; sfHook(%p, 3); sfHook(%p, 1); return %p.n; }",
                 false, "sfHook.cs");
   events().clear();
   EXPECT_EQ(call("sfHookRun", {idText(hooked).c_str()}), "5");
   EXPECT_EQ(eventsOf("dynamic").size(), 6u);
   EXPECT_EQ(call("sfHookRun", {idText(subclass).c_str()}), "5");
   EXPECT_EQ(subclass->hits, 6);
   EXPECT_EQ(call("sfHookRun", {idText(plain).c_str()}), "5");
   // The field still holds 5 from the first run, so this one ends at 10 and adds 6 more events, 12
   // in all.
   EXPECT_EQ(call("sfHookRun", {idText(hooked).c_str()}), "10");
   EXPECT_EQ(eventsOf("dynamic").size(), 12u);
}

TEST_F(SimFieldsTest, TheWritableFlagsChooseThePath)
{
   SimTestObject* object = make();
   object->setModStaticFields(false);
   // With static fields closed, the write makes a dynamic field that is also named "count" and
   // leaves the member at 0. Opening them again makes the static field answer first.
   object->setDataField(name("count"), nullptr, "4");
   EXPECT_EQ(object->count, 0);
   EXPECT_STREQ(object->getDataField(name("count"), nullptr), "4");
   object->setModStaticFields(true);
   EXPECT_STREQ(object->getDataField(name("count"), nullptr), "0");
   object->setModDynamicFields(false);
   // With dynamic fields closed the write is dropped, not kept for later: the field is still empty
   // after they are opened again.
   object->setDataField(name("other"), nullptr, "1");
   EXPECT_STREQ(object->getDataField(name("other"), nullptr), "");
   object->setModDynamicFields(true);
   EXPECT_STREQ(object->getDataField(name("other"), nullptr), "");
}

TEST_F(SimFieldsTest, DynamicFieldsIterateByTheirNamesTextNotTheirAddresses)
{
   const std::vector<std::string> names = {"zeta", "alphafield", "mid", "b", "omega", "q1", "q2", "longerName"};
   SimTestObject* object = make();
   for (const std::string& field : names)
      object->setDataField(name(field.c_str()), nullptr, "v");
   std::vector<std::string> expected = names;
   // The expected order follows the hash of each name modulo 19. The sort is stable, so names that
   // share a remainder stay in the order they were added. Only the text of the names counts, so
   // the order is the same in every run.
   std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return StringTable::hashString(a.c_str()) % 19 < StringTable::hashString(b.c_str()) % 19;
   });
   std::vector<std::string> seen;
   for (SimFieldDictionaryIterator it(object->getFieldDictionary()); *it; ++it)
      seen.push_back((*it)->slotName);
   EXPECT_EQ(seen, expected);
}

TEST_F(SimFieldsTest, AssignFieldsFromCopiesStaticFieldsOnlyWithinAClass)
{
   SimTestObject* parent = make();
   parent->setDataField(name("count"), nullptr, "7");
   parent->setDataField(name("list"), "1", "5");
   parent->setDataField(name("extra"), nullptr, "e");
   SimTestObject* child = make();
   events().clear();
   child->assignFieldsFrom(parent);
   EXPECT_TRUE(events().empty()) << "copies run no hooks";
   EXPECT_EQ(child->count, 7);
   EXPECT_EQ(child->list[1], 5);
   EXPECT_STREQ(child->getDataField(name("extra"), nullptr), "e");

   // An object of another class receives the dynamic fields only. The parent's static "count" is
   // not turned into a dynamic field either.
   SimOtherTestObject* other = make<SimOtherTestObject>();
   other->assignFieldsFrom(parent);
   EXPECT_STREQ(other->getDataField(name("extra"), nullptr), "e");
   EXPECT_STREQ(other->getDataField(name("count"), nullptr), "");
}

TEST_F(SimFieldsTest, AGroupWritesAsNestedScriptBlocks)
{
   SimGroup* group = make<SimGroup>("Mission");
   SimTestObject* member = makeIn<SimTestObject>(group, "Crate");
   member->setDataField(name("count"), nullptr, "3");
   member->setDataField(name("list"), "1", "4");
   // The quote and the newline must come out escaped, or the saved script would not read back as
   // one string.
   member->setDataField(name("label"), nullptr, "say \"hi\"\n");
   member->setDataField(name("note"), nullptr, "dynamic");
   member->setInternalName("crateinside");
   makeIn<SimOtherTestObject>(group);

   // Static fields come first in declaration order, defaults included, while those without a
   // value, such as the group's internalName, are left out. "note" is dynamic and sits three
   // spaces deeper. Members follow after an empty line, each indented one level.
   const std::string expected = "new SimGroup(Mission) {\r\n"
                                "   canSaveDynamicFields = \"1\";\r\n"
                                "\r\n"
                                "   new SimTestObject(Crate) {\r\n"
                                "      canSaveDynamicFields = \"1\";\r\n"
                                "      internalName = \"crateinside\";\r\n"
                                "      count = \"3\";\r\n"
                                "      scale = \"1\";\r\n"
                                "      scaled = \"0\";\r\n"
                                "      list[0] = \"0\";\r\n"
                                "      list[1] = \"4\";\r\n"
                                "      list[2] = \"0\";\r\n"
                                "      label = \"say \\\"hi\\\"\\n\";\r\n"
                                "         note = \"dynamic\";\r\n"
                                "   };\r\n"
                                "   new SimOtherTestObject() {\r\n"
                                "      canSaveDynamicFields = \"1\";\r\n"
                                "   };\r\n"
                                "};\r\n";
   EXPECT_EQ(written(group), expected);

   const std::string membersOnly = written(group, SimObject::MembersOnly);
   // rfind with position 0 tests only the start of the text: without the group's own lines, the
   // first member begins at the margin.
   EXPECT_EQ(membersOnly.rfind("new SimTestObject(Crate) {\r\n", 0), 0u);

   member->setCanSaveDynamicFields(false);
   EXPECT_EQ(written(member).find("note"), std::string::npos);
}

TEST_F(SimFieldsTest, SelectedOnlyFindsSelectedMembersInsideUnselectedSets)
{
   SimGroup* group = make<SimGroup>("G");
   SimObject* chosen = makeIn<SimOtherTestObject>(group, "Chosen");
   makeIn<SimOtherTestObject>(group, "Left");
   // The group itself is not selected, so its wrapper is left out, but its members must still be
   // searched.
   chosen->setSelected(true);
   EXPECT_EQ(written(group, SimObject::SelectedOnly),
             "new SimOtherTestObject(Chosen) {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n");
   EXPECT_EQ(written(chosen, SimObject::AsDataBlock),
             "datablock SimOtherTestObject(Chosen) {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n");
}

TEST_F(SimFieldsTest, ADynamicFieldNamedLikeAStaticOneSavesOnlyTheStatic)
{
   SimTestObject* object = make();
   // Static fields are closed for one write, which is how a dynamic field can get the name of a
   // static one.
   object->setModStaticFields(false);
   object->setDataField(name("label"), nullptr, "dynamic");
   object->setModStaticFields(true);
   object->setDataField(name("label"), nullptr, "static");
   const std::string text = written(object);
   EXPECT_NE(text.find("   label = \"static\";\r\n"), std::string::npos);
   EXPECT_EQ(text.find("dynamic"), std::string::npos);
}

TEST_F(SimFieldsTest, NamesThatAreNotIdentifiersCannotCarryCode)
{
   // An object name may stand in the script as a quoted string, so this one is kept with its quote
   // escaped. A field name has no quoted form, so the field is left out with one message.
   SimObject* object = make<SimOtherTestObject>("evil\"); quit(); //");
   object->setDataField(name("x = 1; quit(); //"), nullptr, "v");
   object->setDataField(name("fine_name2"), nullptr, "ok");
   const std::string text = written(object);
   EXPECT_EQ(text, "new SimOtherTestObject(\"evil\\\"); quit(); //\") {\r\n"
                   "   canSaveDynamicFields = \"1\";\r\n"
                   "      fine_name2 = \"ok\";\r\n"
                   "};\r\n");
   EXPECT_EQ(prints.lines().size(), 1u);

   prints.clear();
   // A data block's name is not written as a quoted string, so nothing is written at all. The
   // single message shows that the fields were not reached.
   EXPECT_EQ(written(object, SimObject::AsDataBlock), "");
   EXPECT_EQ(prints.lines().size(), 1u);
}

TEST_F(SimFieldsTest, FileNameFieldsAreWrittenRelativeToTheSaveFile)
{
   SimTestObject* object = make("Paths");
   // "file" is a static file-name field and is rewritten on saving. "copy" is a plain dynamic
   // field, so the same path must stay as it was given.
   object->setDataField(name("file"), nullptr, "art/missions/a.mis");
   object->setDataField(name("copy"), nullptr, "art/missions/a.mis");
   ASSERT_TRUE(object->saveToFile("art/missions/m.mis", false, false, false));
   std::string text = readWhole("art/missions/m.mis");
   // The target lies in the folder of the save file, so the path becomes "./a.mis".
   EXPECT_NE(text.find("   file = \"./a.mis\";\r\n"), std::string::npos);
   EXPECT_NE(text.find("      copy = \"art/missions/a.mis\";\r\n"), std::string::npos);

   object->setDataField(name("file"), nullptr, "art/shapes/b.dts");
   ASSERT_TRUE(object->saveToFile("art/missions/m.mis", false, false, false));
   text = readWhole("art/missions/m.mis");
   // The target is in another folder under the same top folder, so "~" stands for "art".
   EXPECT_NE(text.find("   file = \"~/shapes/b.dts\";\r\n"), std::string::npos);
   EXPECT_STREQ(Con::getVariable("$DocRoot"), "");
   EXPECT_STREQ(Con::getVariable("$ModRoot"), "");
}

TEST_F(SimFieldsTest, SavingKeepsTheTextAroundTheMarkers)
{
   SimObject* object = make<SimOtherTestObject>("Saved");
   const std::string block = "//--- OBJECT WRITE BEGIN ---\r\n"
                             "new SimOtherTestObject(Saved) {\r\n"
                             "   canSaveDynamicFields = \"1\";\r\n"
                             "};\r\n"
                             "//--- OBJECT WRITE END ---\r\n";
   struct Case
   {
      const char* name;
      const char* before; // none: no file
      std::string after;
   };
   // Line ends of every kind become "\r\n", and a last line without one gets it. What stood
   // between the markers is replaced. A begin marker without its end replaces that line alone, so
   // the text after it is kept.
   const Case table[] = {
      {"new file", nullptr, block},
      {"markers replaced",
       "// head\n//--- OBJECT WRITE BEGIN ---\nold stuff\r\n//--- OBJECT WRITE END ---\rtail();\n",
       "// head\r\n" + block + "tail();\r\n"},
      {"no markers: appended", "a();\rb();", "a();\r\nb();\r\n" + block},
      {"markers only match exactly", "// --- object write begin ---\n", "// --- object write begin ---\r\n" + block},
      {"a block without its end keeps what follows",
       "x();\n//--- OBJECT WRITE BEGIN ---\nkept();\n", "x();\r\n" + block + "kept();\r\n"},
   };
   for (const Case& row : table)
   {
      SCOPED_TRACE(row.name);
      const std::string file = "saves/markers.cs";
      // Removed first, so the row without a starting file does not find the output of an earlier
      // one.
      std::filesystem::remove(userPath(file));
      if (row.before)
         writeWhole(file, row.before);
      ASSERT_TRUE(object->saveToFile(file.c_str(), false, false, false));
      EXPECT_EQ(readWhole(file), row.after);
      // The text goes through a ".tmp" file beside the target, which must be gone after a
      // successful save.
      EXPECT_FALSE(std::filesystem::exists(userPath(file + ".tmp")));
   }
   EXPECT_EQ(callMethod(object, "save", {"saves/method.cs"}), "1");
   EXPECT_EQ(readWhole("saves/method.cs"), block);
}

TEST_F(SimFieldsTest, AFailedSaveKeepsTheOldFileAndTheVariables)
{
   SimObject* object = make<SimOtherTestObject>("Saved");
   const std::string file = "saves/kept.cs";
   writeWhole(file, "precious();\n");
   // The temporary file cannot be made: a folder stands in its place.
   std::filesystem::create_directories(userPath(file + ".tmp"));
   // Saving changes this variable while it runs, so a marked value shows whether it is put back
   // when the save fails.
   Con::setVariable("$DocRoot", "unchanged");
   EXPECT_FALSE(object->saveToFile(file.c_str(), false, false, false));
   EXPECT_EQ(readWhole(file), "precious();\n");
   EXPECT_STREQ(Con::getVariable("$DocRoot"), "unchanged");
   // Console variables are global, and another test expects this one to be empty.
   Con::setVariable("$DocRoot", "");
   std::filesystem::remove(userPath(file + ".tmp"));
}

TEST_F(SimFieldsTest, DumpListsFieldsAndMethods)
{
   SimTestObject* object = make();
   object->setDataField(name("zed"), nullptr, "last");
   object->setDataField(name("Aster"), nullptr, "a\tb");
   callMethod(object, "dump");
   std::vector<std::string> lines;
   for (const PrintedLine& line : prints.lines())
      lines.push_back(line.text);
   // A missing line gives lines.size(), which is less than no other result. Each line on the left
   // of a comparison below must therefore be present, and the last check does the same for getId.
   auto at = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
   ASSERT_LT(at("Member Fields:"), at("  canSaveDynamicFields = \"1\""));
   EXPECT_LT(at("  canSaveDynamicFields = \"1\""), at("  count = \"0\""));
   // dump sorts the static fields by name, unlike write, which puts "scale" before "list".
   EXPECT_LT(at("  list[2] = \"0\""), at("  scale = \"1\""));
   EXPECT_LT(at("Tagged Fields:"), at("  Aster = \"a\\tb\""));
   EXPECT_LT(at("  Aster = \"a\\tb\""), at("  zed = \"last\""));
   EXPECT_LT(at("  zed = \"last\""), at("Methods:"));
   EXPECT_LT(at("Methods:"), at("  getId() - "));
   EXPECT_LT(at("  getId() - "), S32(lines.size()));
}

TEST_F(SimFieldsTest, AnInternalNameIsListedOnlyOnceSet)
{
   SimTestObject* object = make();
   auto listed = [&] {
      prints.clear();
      callMethod(object, "dump");
      for (const PrintedLine& line : prints.lines())
         if (line.text.rfind("  internalName = ", 0) == 0)
            return line.text;
      return std::string("(none)");
   };
   // C++ callers get null for a name that was never set, while script and field reads give an
   // empty text.
   EXPECT_EQ(object->getInternalName(), nullptr);
   EXPECT_EQ(listed(), "(none)");
   EXPECT_EQ(callMethod(object, "getInternalName"), "");
   EXPECT_EQ(object->getDataField(name("internalName"), nullptr), std::string());
   callMethod(object, "setInternalName", {"Inner"});
   EXPECT_EQ(listed(), "  internalName = \"Inner\"");
}
} // namespace
} // namespace simTest
