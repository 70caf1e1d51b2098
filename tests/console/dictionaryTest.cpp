/*
 * Checks script variable tables: how a Dictionary grows, caches numbers, warns, completes and
 * deletes by pattern, and exports itself as script text. The fixture attaches a fresh table to
 * gEvalState, while the binding and frame cases work on gEvalState's own globals and call frames.
 * That state outlives a case, so a case drops its binding, pops its frames or resets its flag
 * before it ends. Printed messages are read back from prints, which is cleared where earlier
 * output would get in the way.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "consoleTestSupport.h"
#include "platform/platformFile.h"

using consoleTest::ConsoleTest;
using consoleTest::name;

namespace
{
// The export test passes bare names such as "export.cs" to exportMatching and expects the files
// below the user data folder, so they are looked for there.
std::string userFile(const char* fileName)
{
   return std::string(Platform::getUserDataDirectory()) + "/" + fileName;
}

std::string readFile(const std::string& path)
{
   // Binary mode keeps "\r\n" as two characters on any platform, which the exact comparison with
   // the exported text relies on.
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

class Dictionaries : public ConsoleTest
{
protected:
   void SetUp() override { dict.attach(&gEvalState); }
   Dictionary dict;
};

TEST_F(Dictionaries, GrowsAtTheThirtyFirstEntryAndKeepsEveryEntry)
{
   // Thirty entries still fit 15 buckets, two per bucket on average; the 31st takes the table to
   // 59, which is 4 * 15 - 1.
   for (int i = 0; i < 30; ++i)
      dict.setValue(name(("%grow" + std::to_string(i)).c_str()), "v");
   EXPECT_EQ(dict.table->bucketCount, 15);
   dict.setValue(name("%grow30"), "v");
   EXPECT_EQ(dict.table->bucketCount, 59);
   EXPECT_EQ(dict.table->entryCount, 31);
   // Growth changes the bucket count, so an entry left behind in its old bucket could be missed by
   // lookup.
   for (int i = 0; i < 31; ++i)
      EXPECT_NE(dict.lookup(name(("%grow" + std::to_string(i)).c_str())), nullptr) << i;

   // Clearing also gives up the grown size, and the table must take new entries afterwards.
   dict.clear();
   EXPECT_EQ(dict.table->bucketCount, 15);
   EXPECT_EQ(dict.table->entryCount, 0);
   EXPECT_EQ(dict.lookup(name("%grow3")), nullptr);
   dict.setValue(name("%grow3"), "back");
   EXPECT_STREQ(dict.getValue(name("%grow3")), "back");
}

TEST_F(Dictionaries, NumericCachesFollowTheText)
{
   Dictionary::Entry* e = dict.add(name("%cache"));
   e->setText("12abc");
   EXPECT_EQ(e->getInt(), 12);
   EXPECT_EQ(e->getFloat(), 12.0f);
   // Text beyond the range reads as 0 in both number forms, not as the largest value. The 300
   // digits need 301 bytes with the terminator, and the capacity is rounded up to 304.
   e->setText(std::string(300, '7').c_str());
   EXPECT_EQ(e->getInt(), 0);
   EXPECT_EQ(e->getFloat(), 0.0f);
   EXPECT_EQ(e->textCapacity, 304u);
   e->setText("2.75");
   EXPECT_EQ(e->getInt(), 2);
   // A shorter text keeps the buffer, and the capacity says what it holds.
   EXPECT_EQ(e->textCapacity, 304u);
   EXPECT_STREQ(e->getText(), "2.75");

   // The same 32 bits are read two ways: the float form is the unsigned value, 2147483648, while
   // the text shows the signed one.
   e->setInt(S32(0x80000000u));
   EXPECT_EQ(e->getFloat(), 2147483648.0f);
   EXPECT_STREQ(e->getText(), "-2147483648");
   // Conversion to an integer cuts towards zero, so -3.75 gives -3 and not -4.
   e->setFloat(-3.75f);
   EXPECT_EQ(e->getInt(), -3);
   EXPECT_STREQ(e->getText(), "-3.75");
   e->setFloat(1e20f); // beyond the integer range: saturates instead of overflowing
   EXPECT_EQ(e->getInt(), S32_MAX);
}

TEST_F(Dictionaries, BoundVariablesGoThroughTheirType)
{
   S32 engineValue = 5;
   // The name is bound without its "$" but looked up with it. The variable keeps working on
   // engineValue, a local, so the binding has to be dropped before this case returns.
   gEvalState.globalVars.bindVariable("boundCount", TypeS32, &engineValue);
   StringTableEntry bound = name("$boundCount");
   EXPECT_STREQ(gEvalState.globalVars.getValue(bound), "5");
   // The text passes through TypeS32 into engineValue, so reading it back gives "42" and the "abc"
   // is lost.
   gEvalState.globalVars.setValue(bound, "42abc");
   EXPECT_EQ(engineValue, 42);
   EXPECT_STREQ(Con::getVariable("boundCount"), "42");
   Dictionary::Entry* e = gEvalState.globalVars.lookup(bound);
   e->setFloat(7.9f);
   EXPECT_EQ(engineValue, 7);
   e->setInt(-1);
   EXPECT_EQ(e->getInt(), -1);
   EXPECT_TRUE(gEvalState.globalVars.dropVariable("$boundCount"));
   EXPECT_FALSE(gEvalState.globalVars.dropVariable("$boundCount"));
   // A name the string table has never seen must simply give false, like one that was already
   // dropped.
   EXPECT_FALSE(gEvalState.globalVars.dropVariable("$neverInternedAnywhere123"));
}

TEST_F(Dictionaries, SharedFrameSeesTheFrameItRefersTo)
{
   gEvalState.pushCallFrame(name("fn"), nullptr);
   gEvalState.getCurrentFrame().setValue(name("%a"), "outer");
   // The argument is a frame index: the depth is 1 here, so the shared frame refers to frame 0.
   // What is set through it, such as %b, stays in frame 0 after the pop.
   gEvalState.pushSharedFrame(S32(gEvalState.getStackDepth()) - 1);
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%a")), "outer");
   gEvalState.getCurrentFrame().setValue(name("%b"), "added");
   gEvalState.popCallFrame();
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%b")), "added");
   Con::setLocalVariable("c", "local");
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%c")), "local");
   gEvalState.popCallFrame();
   Con::setLocalVariable("c", "nowhere"); // no frame: nothing happens
   gEvalState.pushSharedFrame(3);          // no such frame: a table of its own
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%a")), "");
   gEvalState.popCallFrame();
   EXPECT_EQ(gEvalState.getStackDepth(), 0u);
}

TEST_F(Dictionaries, UndefinedReadsWarnOnlyWhenAsked)
{
   // Starts as true so that the check below proves the call wrote false.
   bool found = true;
   EXPECT_STREQ(dict.getValue(name("%nothing"), &found), "");
   EXPECT_FALSE(found);
   EXPECT_TRUE(prints.lines().empty());
   // The flag is a console variable that later cases would see too, so it is switched off again
   // right after the read.
   Con::setBoolVariable("Con::warnUndefinedVariables", true);
   dict.getValue(name("%nothing"));
   Con::setBoolVariable("Con::warnUndefinedVariables", false);
   EXPECT_EQ(prints.joined(), " *** Accessed undefined variable '%nothing'");
   // Reading an undefined variable must not create it.
   EXPECT_EQ(dict.lookup(name("%nothing")), nullptr);
}

// The interpreter's selected variable outlives the instruction that chose
// it; an entry that goes must not stay selected, or the next save writes
// through freed memory.
TEST_F(Dictionaries, AnEntryThatGoesIsNoLongerTheSelectedVariable)
{
   // The ways an entry can go. The pattern "$sel*" matches $selected but leaves $other in the
   // table.
   const struct
   {
      const char* what;
      void (*drop)(Dictionary&, Dictionary::Entry*);
   } drops[] = {
      {"remove", [](Dictionary& d, Dictionary::Entry* e) { d.remove(e); }},
      {"clear", [](Dictionary& d, Dictionary::Entry*) { d.clear(); }},
      {"deleteMatching", [](Dictionary& d, Dictionary::Entry*) { d.deleteMatching("$sel*"); }},
   };
   for (const auto& drop : drops)
   {
      Dictionary::Entry* kept = dict.add(name("$other"));
      Dictionary::Entry* selected = dict.add(name("$selected"));
      gEvalState.currentVariable = kept;
      // Removing an entry that is not selected must leave the selection alone; only then is
      // $selected added again and chosen for the real test.
      dict.remove(selected);
      EXPECT_EQ(gEvalState.currentVariable, kept) << drop.what;
      selected = dict.add(name("$selected"));
      gEvalState.currentVariable = selected;
      drop.drop(dict, selected);
      EXPECT_EQ(gEvalState.currentVariable, nullptr) << drop.what;
      // Two of the three ways leave $other behind, so the table is emptied for the next row.
      dict.clear();
   }
}

TEST_F(Dictionaries, DeleteMatchingAndCompletion)
{
   for (const char* v : {"$pre::b", "$pre::a", "$PRE::c", "$other"})
      dict.setValue(name(v), "1");
   // The 4 is the length of the typed part, "$pre", which stays fixed while the rest cycles.
   // Forward steps go from $pre::a to $pre::b; a backward step from the bare prefix wraps to the
   // last match, $PRE::c, as case is ignored.
   EXPECT_STREQ(dict.tabComplete("$pre", 4, true), "$pre::a");
   EXPECT_STREQ(dict.tabComplete("$pre::a", 4, true), "$pre::b");
   EXPECT_STREQ(dict.tabComplete("$pre", 4, false), "$PRE::c");
   dict.deleteMatching("$pre*");
   EXPECT_EQ(dict.table->entryCount, 1);
   EXPECT_NE(dict.lookup(name("$other")), nullptr);
}

TEST_F(Dictionaries, ExportWritesSortedEscapedAssignments)
{
   // Nothing matches: no file at all.
   dict.setValue(name("$zzz"), "1");
   dict.exportMatching("$exp*", "nothing.cs", false);
   EXPECT_FALSE(std::ifstream(userFile("nothing.cs")).good());

   dict.setValue(name("$Exp::b"), "say \"hi\"\tnow\n");
   // Values set as numbers are exported bare, as in "= -12;", while values set as text are quoted
   // and escaped.
   dict.add(name("$exp::A"))->setInt(-12);
   dict.add(name("$exp::c"))->setFloat(0.5f);
   dict.setValue(name("$exp::bad\";quit();//"), "x"); // not a variable name: skipped
   dict.setValue(name("$exp::trailing::"), "x");        // skipped too
   dict.setValue(name("$exp:single:9"), "kept");
   dict.setValue(name("$exp::long"), std::string(2000, '"').c_str());
   // Names too long for one line are skipped rather than cut into the next line.
   const std::string longName = "$exp::n" + std::string(1100, 'n');
   // One long name holds a number and the other text, so both forms of the line are tried.
   dict.add(name(longName.c_str()))->setInt(1);
   dict.setValue(name((longName + "s").c_str()), "x");
   Platform::createPath("export.cs");
   prints.clear();
   dict.exportMatching("$exp*", "export.cs", false);

   std::string escaped;
   // The line holds 1023 characters: name, " = \"", the value, "\";\r\n".
   const size_t room = 1024 - (strlen("$exp::long") + strlen(" = \"\";") + 2) - 1;
   for (size_t i = 0; i + 2 <= room; i += 2)
      escaped += "\\\"";
   const std::string expected = "$exp::A = -12;\r\n"
                                "$Exp::b = \"say \\\"hi\\\"\\tnow\\n\";\r\n"
                                "$exp::c = 0.5;\r\n"
                                "$exp::long = \"" +
                                escaped + "\";\r\n"
                                "$exp:single:9 = \"kept\";\r\n";
   EXPECT_EQ(readFile(userFile("export.cs")), expected);
   // One message per skipped name, in the sorted order of the names: bad, the two long ones,
   // trailing. The shortened value of $exp::long brings no message.
   ASSERT_EQ(prints.lines().size(), 4u);
   EXPECT_EQ(prints.lines()[0].level, 1u);
   EXPECT_NE(prints.lines()[0].text.find("$exp::bad"), std::string::npos);
   EXPECT_NE(prints.lines()[1].text.find("too long for one line: $exp::nnn"), std::string::npos);
   EXPECT_NE(prints.lines()[2].text.find("too long for one line: $exp::nnn"), std::string::npos);
   EXPECT_NE(prints.lines()[3].text.find("$exp::trailing::"), std::string::npos);

   // Appending adds the lines again; without a file name they are printed.
   dict.exportMatching("$exp::a", "export.cs", true);
   EXPECT_EQ(readFile(userFile("export.cs")), expected + "$exp::A = -12;\r\n");
   prints.clear();
   dict.exportMatching("$exp::c", nullptr, false);
   EXPECT_EQ(prints.joined(), "$exp::c = 0.5;");
}
} // namespace
