// The playtest and file-access logs: the lines of every operation from the
// scripts' functions under a fixed clock, a run's first line replacing an
// old file and later ones appending, nothing written while the switch is off
// (also by the shutdown's PlaytestEnd), long names cut and escaped, and the
// access log of a compiled script run.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "core/fileStream.h"
#include "game/startupServices.h"
#include "gui/editor/playtestLog.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

namespace
{
/// 2024-02-09 03:04:05.
void fixedClock(LocalTime& out)
{
   // The fields count as in the C library's tm: months from 0, so 1 is February, and years from
   // 1900, so 124 is 2024. Everything not set here stays zero.
   out = LocalTime{};
   out.sec = 5;
   out.min = 4;
   out.hour = 3;
   out.month = 1;
   out.monthday = 9;
   out.year = 124;
}

// The expected text of fixedClock inside the log lines: month and day without leading zeros, the
// time with them.
constexpr const char* Time = "2/9/2024 03:04:05";

// Runs both logs under a clock that stands still, so file names and times can be written out in
// full in the tests. The logs and their switches outlive a single test, so SetUp and TearDown put
// them back.
class PlaytestLogTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      testSupport::startConsole();
      // The clock is replaced before the two init calls because the log names carry the time. With
      // the real clock the expected names and lines would differ on every run.
      setPlaytestClock(fixedClock);
      initFileAccessLog();
      initPlaytestLog();
      // The fixed clock gives every test the same file names, so what the test before wrote has to
      // be removed. This needs the names and therefore comes after the init calls.
      std::remove(path(getPlaytestLogName()).c_str());
      std::remove(path(getFileAccessLogName()).c_str());
      // Makes the next line count as the first of a run, which replaces the file. Without it a
      // line could be appended as the continuation of an earlier test's run.
      restartPlaytestLog();
      playtestLogSwitch() = true;
   }
   void TearDown() override
   {
      playtestLogSwitch() = false;
      fileAccessLogSwitch() = false;
      setPlaytestClock(nullptr);
   }
   static std::string path(const char* name) { return writtenFilePath(name); }
   static std::string playtestText() { return testSupport::readText(path(getPlaytestLogName())); }
   static std::string accessText() { return testSupport::readText(path(getFileAccessLogName())); }
   static void eval(const std::string& script) { Con::evaluate(script.c_str(), false, nullptr); }
};

TEST_F(PlaytestLogTest, TheLogsAreNamedAfterTheClockInTheUserFolder)
{
   EXPECT_STREQ(getPlaytestLogName(), "playtest2-9-2024-03-04-05.xml");
   EXPECT_STREQ(getFileAccessLogName(), "access2-9-2024-03-04-05.xml");
   EXPECT_EQ(path(getPlaytestLogName()), std::string(Platform::getUserDataDirectory()) + "/" + getPlaytestLogName());
   // Reads the switch through its script variable after SetUp set it from C++, which shows that
   // both are the same value.
   EXPECT_STREQ(Con::getVariable("$quorl::playtestLog"), "1") << "the switch is bound to the log";
}

TEST_F(PlaytestLogTest, EachOperationWritesItsLinesInCallOrder)
{
   // One script call and exactly the text it adds to the log, line ends included.
   struct Row
   {
      const char* call;
      std::string lines;
   };
   const std::string t = Time;
   const Row rows[] = {
      {"PlaytestBegin();", "<!-- Playtest Log d -->\r\n<playtest>\r\n\t<starttime>" + t + "</starttime>\r\n\r\n"},
      {"PlaytestBeginDialog(\"Mira\");", "\t<dialog>Mira\r\n\t\t<start>" + t + "</start>\r\n"},
      {"PlaytestEndDialog();", "\t\t<end>" + t + "</end>\r\n\t</dialog>\r\n"},
      {"PlaytestCombatBegin(\"Goblins\");", "<combat>Goblins\r\n\t<start>" + t + "</start>\r\n"},
      {"PlaytestAttack(\"Slash\");", "\t<Attack>Slash\r\n"},
      {"PlaytestSpecialAttack(\"TwinStrike\");", "\t<Attack special=\"true\">TwinStrike\r\n"},
      {"PlaytestAttackEnd();", "\t</Attack>\r\n"},
      {"PlaytestSuccessfulBlock();", "\t<block>true</block>\r\n"},
      {"PlaytestMissedBlock();", "\t<failedblock>true</failedblock>\r\n"},
      {"PlaytestPartialBlock();", "\t<partialblock>true</partialblock>\r\n"},
      {"PlaytestCounterAttack();", "\t<counterattack>true</counterattack>\r\n"},
      {"PlaytestSpecialAttackFullDmg();", "\t<specialattackfulldmg>true</specialattackfulldmg>\r\n"},
      {"PlaytestSpecialAttackPartialDmg();", "\t<specialattackpartialdmg>true</specialattackpartialdmg>\r\n"},
      {"PlaytestCombatItemUsed(\"Potion\");", "\t<itemused>Potion</itemused>\r\n"},
      {"PlaytestCombatEnd();", "\t<end>" + t + " </end>\r\n</combat>\r\n"},
      {"PlaytestCombatFailed();", "\t<combatfailed>true</combatfailed>\r\n\t<end>" + t + " </end>\r\n</combat>\r\n"},
      {"PlaytestEnd();", "\t<endtime>" + t + "</endtime>\r\n</playtest>\r\n"},
   };
   // Grows with each row, and the whole file is compared every time, so a call that damaged or
   // reordered earlier lines would fail as well as one that wrote the wrong line.
   std::string expected;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      eval(row.call);
      expected += row.lines;
      EXPECT_EQ(playtestText(), expected);
   }
   // Ties the table to the enum: an event added without a row here makes the counts differ.
   EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), size_t(PlaytestEvent::Count)) << "every operation has a row";
}

TEST_F(PlaytestLogTest, TheFirstLineOfARunReplacesAnOldFileAndLaterOnesAppend)
{
   // No line has been written since SetUp restarted the log, so this file stands in for one left
   // by an earlier run when the first line arrives.
   ASSERT_TRUE(testSupport::writeFile(path(getPlaytestLogName()), std::string("an older run\r\n")));
   eval("PlaytestSuccessfulBlock();");
   EXPECT_EQ(playtestText(), "\t<block>true</block>\r\n");
   // Goes straight to the C++ function while the first line came from a script. Both must share
   // one idea of whether the run has already started, or this line would replace the first.
   playtestLog(PlaytestEvent::CounterAttack);
   EXPECT_EQ(playtestText(), "\t<block>true</block>\r\n\t<counterattack>true</counterattack>\r\n");
   EXPECT_FALSE(Platform::isFile((std::string(getPlaytestLogName()) + ".tmp").c_str()))
      << "the temporary file is moved over the log";
}

TEST_F(PlaytestLogTest, WithTheSwitchOffNothingIsWrittenAlsoAtShutdown)
{
   eval("$quorl::playtestLog = 0;");
   // Walks the table of operations itself, so an added one is covered here without a change.
   // takesName decides whether the call gets an argument.
   for (const PlaytestOperation& operation : PlaytestOperations)
      eval(std::string(operation.function) + (operation.takesName ? "(\"x\");" : "();"));
   // The shutdown reaches the log through this hook. If it were not set, the call below would
   // write nothing for the wrong reason.
   ASSERT_TRUE(gDeveloperTools.endPlaytestLog);
   startupServices().playtestLogEnd();
   EXPECT_FALSE(Platform::isFile(getPlaytestLogName()));
   // The text holds this one line only, so nothing from the calls made while the switch was off
   // was kept back and written later.
   eval("$quorl::playtestLog = 1; PlaytestAttackEnd();");
   EXPECT_EQ(playtestText(), "\t</Attack>\r\n") << "switched on again, the same file";
}

TEST_F(PlaytestLogTest, LongNamesAreCutBeforeTheClosingTagAndNamesAreEscaped)
{
   struct Row
   {
      PlaytestEvent event;
      std::string name;
      std::string line;
   };
   const std::string a200(200, 'a');
   // Both cut lines come to 127 characters. The opening combat tag takes 8 and leaves 119 letters;
   // the tab and the two itemused tags take 22 and leave 105, so the closing tag is always whole.
   const Row rows[] = {
      {PlaytestEvent::CombatBegin, a200, "<combat>" + std::string(119, 'a')},
      {PlaytestEvent::CombatItemUsed, a200, "\t<itemused>" + std::string(105, 'a') + "</itemused>"},
      {PlaytestEvent::Attack, "<b> & \"c\"", "\t<Attack>&lt;b&gt; &amp; &quot;c&quot;"},
      // 118 letters leave one character of room: an escape is not cut.
      {PlaytestEvent::CombatBegin, std::string(118, 'a') + "&", "<combat>" + std::string(118, 'a')},
      // Nor is a two-byte character.
      {PlaytestEvent::CombatBegin, std::string(118, 'a') + "\xC3\xA9", "<combat>" + std::string(118, 'a')},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.line);
      // Each row starts a new run, so its line replaces the file and is the first one in it.
      restartPlaytestLog();
      playtestLog(row.event, row.name.c_str());
      const std::string text = playtestText();
      // CombatBegin writes a second line with the start time, so only the text before the first
      // line end is compared.
      const std::string first = text.substr(0, text.find("\r\n"));
      EXPECT_EQ(first, row.line);
      EXPECT_LE(first.size(), PlaytestLineLength);
   }
}

TEST_F(PlaytestLogTest, TheAccessLogListsCompiledScriptsRelativeToTheGameFolder)
{
   eval("$quorl::logFileAccess = 1;");
   // Running the script compiles it, and the log names the compiled .dso file, not the source that
   // was passed to exec.
   const std::string script = "logtest/accessed.cs";
   ASSERT_TRUE(testSupport::writeFile(path(script.c_str()), std::string("$accessedRan = 1;\n")));
   eval("exec(\"" + script + "\");");
   EXPECT_STREQ(Con::getVariable("$accessedRan"), "1");
   const std::string header = "//-File Access Log------------------------- 2/9/2024 -- 03:04:05 -----\r\n";
   EXPECT_EQ(accessText(), header + script + ".dso\r\n") << "a new log starts with its header";

   // A path below the user folder keeps only the part after that folder, and a path elsewhere
   // keeps only its file name: /elsewhere/b.cs.dso becomes b.cs.dso.
   logFileAccess((std::string(Platform::getUserDataDirectory()) + "/quorl/a.cs.dso").c_str());
   logFileAccess("/elsewhere/b.cs.dso");
   EXPECT_EQ(accessText(), header + script + ".dso\r\nquorl/a.cs.dso\r\nb.cs.dso\r\n")
      << "the user folder's path is never written";
   const std::string userFolder = Platform::getUserDataDirectory();
   EXPECT_EQ(accessText().find(userFolder), std::string::npos);

   eval("$quorl::logFileAccess = 0;");
   logFileAccess("c.cs.dso");
   EXPECT_EQ(accessText().find("c.cs.dso"), std::string::npos) << "off: nothing";
}
} // namespace
