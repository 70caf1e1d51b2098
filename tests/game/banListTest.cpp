// The ban list: adding with absolute and relative ends, the port wildcard,
// expiry on the way through isBanned, and the export script that rebuilds
// the list when it runs (addresses stay data, names stay in the roots).
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "game/banList.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

namespace
{
// Checks the global ban list, mostly through console script, with the time read from gNow instead
// of the platform. The fixture empties the list and sets the clock back to 1000 before each test;
// scripts then add, query or export bans, and the entries are flattened into one string so that
// order, address and end are compared together. The list and its clock hook are global, so the
// teardown has to put both back. Address matching needs none of this and is tested by direct
// calls.
S32 gNow = 1000;

class BanListTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      testSupport::startConsole();
      gBanList.clear();
      gNow = 1000;
      // The lambda reads gNow at each call, so a test moves time simply by assigning to it.
      BanList::smClock = [] { return gNow; };
   }
   void TearDown() override
   {
      gBanList.clear();
      BanList::smClock = Platform::getTime;
   }

   static const char* run(const std::string& script) { return Con::evaluate(script.c_str(), false, "bans.cs"); }
   static const std::vector<BanList::Entry>& entries() { return gBanList.getEntries(); }
   // Writes the entries in list order as "id address end;", where an end of 0 is a ban without
   // end.
   static std::string describe()
   {
      std::string text;
      for (const BanList::Entry& entry : entries())
         text += std::to_string(entry.uniqueId) + " " + entry.transportAddress + " " +
                 std::to_string(entry.bannedUntil) + ";";
      return text;
   }
};

TEST_F(BanListTest, AddsKeepOneEntryAnIdAndSkipEndsInThePast)
{
   struct Case
   {
      const char* script;
      const char* list;
   };
   // With the clock at 1000, a relative 60 ends at 1060 and -1 is stored as 0. An absolute end of
   // 999 is past and adds nothing. A second add for id 4 moves the end to 1050 but keeps the first
   // address; for id 5 the past end 10 leaves the older entry alone.
   const Case cases[] = {
      {"BanList::add(1, \"ip:10.0.0.1:28000\", -1);", "1 ip:10.0.0.1:* 0;"},
      {"BanList::add(2, \"IP:10.0.0.2:5\", 60);", "2 IP:10.0.0.2:* 1060;"},
      {"BanList::addAbsolute(3, \"ipx:01:02\", 999);", ""},
      {"BanList::addAbsolute(3, \"ipx:01:02\", 0);", "3 ipx:01:02 0;"},
      {"BanList::add(4, \"ip:host\", 1); BanList::add(4, \"ip:other:9\", 50);", "4 ip:host 1050;"},
      {"BanList::addAbsolute(5, \"a\", 2000); BanList::addAbsolute(5, \"b\", 10);", "5 a 2000;"},
   };
   for (const Case& c : cases)
   {
      gBanList.clear();
      run(c.script);
      EXPECT_EQ(describe(), c.list) << c.script;
   }
}

TEST_F(BanListTest, IsBannedFindsIdsAndRemovesEndedBansOnTheWay)
{
   run("BanList::add(1, \"ip:1.1.1.1:1\", 10); BanList::add(2, \"ip:2.2.2.2:2\", 100);"
       "BanList::add(3, \"ip:3.3.3.3:3\", 10); BanList::add(4, \"ip:4.4.4.4:4\", -1);");
   EXPECT_STREQ(run("return BanList::isBanned(2, \"\");"), "1");
   // Bans 1 and 3 ended at 1010, ban 2 runs until 1100.
   gNow = 1050;
   EXPECT_STREQ(run("return BanList::isBanned(2, \"ip:9.9.9.9:1\");"), "1") << "addresses are not compared";
   EXPECT_EQ(describe(), "2 ip:2.2.2.2:* 1100;3 ip:3.3.3.3:* 1010;4 ip:4.4.4.4:* 0;")
      << "the ended ban before the match goes, the one after stays";
   // Id 7 matches nothing, so the search passes the whole list and ban 3 goes too.
   EXPECT_STREQ(run("return BanList::isBanned(7, 0);"), "0");
   EXPECT_EQ(describe(), "2 ip:2.2.2.2:* 1100;4 ip:4.4.4.4:* 0;");
   gNow = 1 << 30;
   EXPECT_STREQ(run("return BanList::isBanned(4, 0);"), "1") << "for ever";
   run("BanList::removeBan(4, 0);");
   EXPECT_STREQ(run("return BanList::isBanned(4, 0);"), "0");
   // Ban 2 ended at 1100 and was dropped during the search for 4, so removing 4 leaves nothing.
   EXPECT_TRUE(entries().empty());
}

TEST_F(BanListTest, TheExportScriptRebuildsTheListWithItsAddressesAsData)
{
   // Written out unescaped, the quote in ban 8 would close its string early and the rest would run
   // as script, setting $owned.
   run("BanList::add(7, \"ip:127.0.0.1:28000\", -1);"
       "BanList::addAbsolute(8, \"ip:evil\\\"); $owned = 1; (\\\"\", 5000);"
       "BanList::add(9, \"name;with;semicolons\", 30);");
   const std::string before = describe();
   ASSERT_EQ(entries().size(), 3u);
   run("BanList::export(\"bans/exported.cs\");");
   const std::string text = testSupport::readText(std::string(Platform::getUserDataDirectory()) + "/bans/exported.cs");
   EXPECT_NE(text.find("BanList::addAbsolute(7, \"ip:127.0.0.1:*\", 0);\r\n"), std::string::npos) << text;

   // Emptied first, so that whatever describe() shows next came from the script. The clock still
   // stands at 1000, so the ends 5000 and 1030 are not yet past when they are added again.
   gBanList.clear();
   run("exec(\"bans/exported.cs\");");
   EXPECT_EQ(describe(), before);
   EXPECT_STREQ(Con::getVariable("owned"), "") << "the quote stayed inside its string";
   EXPECT_STREQ(run("return BanList::isBanned(7, 0);"), "1");
}

TEST_F(BanListTest, AnExportOutsideTheRootsWritesNothing)
{
   run("BanList::add(1, \"ip:1.2.3.4:1\", -1);");
   testSupport::ConsoleCapture console;
   EXPECT_FALSE(gBanList.exportToFile("../../outside-bans.cs"));
   EXPECT_TRUE(console.mentions("Refused to write")) << console.joined();
   EXPECT_FALSE(gBanList.exportToFile("/tmp/../etc/bans.cs"));
}

TEST(BanListAddressTest, BanAddressesMatchUpToTheirWildcardOrThePort)
{
   struct Case
   {
      const char* ban;
      const char* client;
      bool matches;
   };
   const Case cases[] = {
      {"ip:10.0.0.1:*", "IP:10.0.0.1:28000", true}, {"ip:10.0.0.1:*", "ip:10.0.0.2:28000", false},
      {"ip:10.0.0.1", "ip:10.0.0.1:5", true},       {"ip:10.0.0.1", "ip:10.0.0.1", true},
      {"ip:10.0.0.1", "ip:10.0.0.12", false},       {"ip:10.0.0.1:5", "ip:10.0.0.1", false},
      {"*", "anything", true},
   };
   for (const Case& c : cases)
      EXPECT_EQ(BanList::addressMatches(c.ban, c.client), c.matches) << c.ban << " / " << c.client;
}
} // namespace
