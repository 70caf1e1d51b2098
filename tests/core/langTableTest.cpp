// Language files and tables from engine code: reading, conversion to UTF-8,
// loading and freeing, and finding a mod's table.
#include "console/interpTestSupport.h"
#include "core/langFileImage.h"
#include "core/langTable.h"
#include "core/memStream.h"
#include "sim/simBase.h"

namespace
{
// The cast is needed because MemStream takes a non-const pointer; the flags make the stream
// readable but not writable. Success is expected for empty and truncated images too, so a file cut
// short is not a read error.
void readImage(LangFile& language, const std::string& image)
{
   MemStream stream(U32(image.size()), const_cast<char*>(image.data()), true, false);
   EXPECT_TRUE(language.readFromStream(stream));
}

class LangTableTest : public interpTest::InterpTest
{
};

TEST_F(LangTableTest, StringsAreNumberedByPositionAndNothingMore)
{
   LangFile language("English");
   readImage(language, languageImage({"zero", "", "two"}));
   ASSERT_EQ(language.getStringCount(), 3u);
   EXPECT_STREQ(language.getString(0), "zero");
   EXPECT_STREQ(language.getString(1), "");
   EXPECT_STREQ(language.getString(2), "two");
   // The empty string keeps its own number, so "two" stays at 2. An id past the last string gives
   // null, which tells it apart from an empty string.
   EXPECT_EQ(language.getString(3), nullptr);
}

TEST_F(LangTableTest, Latin1BecomesUtf8InFullEvenAtTheLongestLength)
{
   LangFile language;
   // 0xE9 is one byte in Latin-1 and becomes 0xC3 0xA9 in UTF-8. 255 is the largest length a
   // single length byte can state.
   readImage(language, languageImage({"caf\xE9", std::string(255, '\xE9')}));
   EXPECT_STREQ(language.getString(0), "caf\xC3\xA9");
   // 255 two-byte characters: all 510 bytes, never cut mid-character.
   std::string expected;
   for (int i = 0; i < 255; ++i)
      expected += "\xC3\xA9";
   EXPECT_EQ(std::string(language.getString(1)), expected);
}

TEST_F(LangTableTest, EmptyAndTruncatedFilesKeepOnlyWholeStrings)
{
   LangFile language;
   readImage(language, "");
   EXPECT_FALSE(language.isLoaded());
   // The last length byte promises more bytes than remain.
   readImage(language, languageImage({"one"}) + "\x0A" "abc");
   // The length byte says 10 but three bytes follow, so the partial string is dropped and the
   // whole one before it is kept.
   ASSERT_EQ(language.getStringCount(), 1u);
   EXPECT_STREQ(language.getString(0), "one");
   readImage(language, languageImage({"one", "two"}) + "\x05");
   // The final length byte has nothing behind it. A count of 2 rather than 3 also shows that
   // reading replaces the earlier strings.
   EXPECT_EQ(language.getStringCount(), 2u);
}

TEST_F(LangTableTest, LanguagesWithoutAPathAreNeverUnloaded)
{
   LangFile language;
   readImage(language, languageImage({"kept"}));
   // Without a path the strings could not be read back, as the failing load shows, so unload has
   // to leave them in place.
   language.unload();
   EXPECT_TRUE(language.isLoaded());
   EXPECT_FALSE(language.load());
}

TEST_F(LangTableTest, LookupsFallBackToTheDefaultAndRejectBadIds)
{
   LangTable* table = new LangTable;
   ASSERT_TRUE(table->registerObject());
   LangFile* english = new LangFile("English");
   readImage(*english, languageImage({"Hello", "Goodbye"}));
   LangFile* german = new LangFile("German");
   readImage(*german, languageImage({"Hallo"}));
   table->addLanguage(english);
   table->addLanguage(german);
   EXPECT_EQ(table->lookupString(0), nullptr); // no language chosen yet
   table->setDefaultLanguage(0);
   table->setCurrentLanguage(1);
   EXPECT_STREQ(table->lookupString(0), "Hallo");
   // The German file holds just id 0, so id 1 comes from the default language. Id 2 is beyond both
   // and gives null, as negative ids do.
   EXPECT_STREQ(table->lookupString(1), "Goodbye");
   for (S32 id : {-1, -7, 2, 1000})
      EXPECT_EQ(table->lookupString(id), nullptr) << id;
   // One message in total: choosing the default language prints nothing.
   EXPECT_EQ(prints.joined(), "Language German [] activated.");
   table->deleteObject();
}

struct VarNameCase
{
   const char* modName;
   const char* variable;
};

TEST_F(LangTableTest, ModNamesBecomeVariableNames)
{
   // Characters that do not fit a variable name become underscores, and a run of them shrinks to
   // one, as "a__b" shows.
   const VarNameCase cases[] = {
      {"my mod-2", "I18N::my_mod_2"}, {"data", "I18N::data"},   {"a__b", "I18N::a_b"},
      {"_x", "I18N::_x"},             {"\xE9t\xE9", "I18N::_t_"}, {"", "I18N::"},
   };
   for (const VarNameCase& c : cases)
      EXPECT_EQ(sanitiseVarName(c.modName), c.variable) << c.modName;
   // The limit of 255 includes the six characters of "I18N::", so 249 of the 400 letters remain.
   EXPECT_EQ(sanitiseVarName(std::string(400, 'a').c_str()).size(), 255u);
}

TEST_F(LangTableTest, TheRunningScriptsModFindsItsTable)
{
   LangTable* table = new LangTable;
   ASSERT_TRUE(table->registerObject());
   // The variable holds the table's object id, through which the lookup finds the table again.
   Con::setIntVariable("I18N::data", S32(table->getId()));
   Con::setIntVariable("I18N::common", S32(table->getId()));
   {
      consoleTest::RunningScript running("data/x.cs");
      EXPECT_EQ(getCurrentModLangTable(), table);
   }
   EXPECT_EQ(getCurrentModLangTable(), table); // no script: "common"
   {
      consoleTest::RunningScript running("loose.cs");
      // A script path without a directory names no mod, so the result is null and a message is
      // printed, with no fallback to "common".
      EXPECT_EQ(getCurrentModLangTable(), nullptr);
   }
   EXPECT_EQ(prints.joined(), "Illegal CodeBlock path detected in sanitiseVarName() (no mod directory): loose.cs");
   // The id of an existing object of another type: the lookup must check the type, not merely that
   // the object exists.
   Con::setIntVariable("I18N::data", S32(Sim::RootGroupId));
   EXPECT_EQ(getModLangTable("data"), nullptr); // not a LangTable
   EXPECT_EQ(getModLangTable("other"), nullptr);
   table->deleteObject();
   // Console variables outlast the deleted table, so they are emptied to keep its old id from
   // later lookups.
   Con::setVariable("I18N::data", "");
   Con::setVariable("I18N::common", "");
}
} // namespace
