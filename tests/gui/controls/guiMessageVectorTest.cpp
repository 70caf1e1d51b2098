// MessageVector and GuiMessageVectorCtrl: the console methods, spectators
// hearing every change (and the lines already there), dump, wrapping with
// indented continuation lines, links of the allowed schemes and their clicks.
#include "core/fileStream.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/textTestSupport.h"

namespace
{
using textTest::TextTest;

// Each test starts with an empty vector named Log, made in script so that console calls and the
// log pointer reach the same object. The view is built only by tests that call logControl.
class MessageVectorTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      eval("new MessageVector(Log);");
      Sim::findObject("Log", log);
   }

   /// A log control in a 300 x 100 scroll control, attached to Log.
   GuiMessageVectorCtrl* logControl(F32 width = 280, const std::string& fields = "")
   {
      // The scroll control is made first and the log control is added to it before attach is
      // called, because attach returns 0 for a control that is not awake. The extra fields are
      // spliced into the creation block, so they are set before any line is laid out.
      scroll = add<GuiScrollCtrl>("LogScroll", {0, 0}, {300, 100});
      eval("new GuiMessageVectorCtrl(LogView) { Profile = TextProfile; Extent = \"" + std::to_string(S32(width)) +
           " 20\"; " + fields + " }; LogScroll.addGuiControl(LogView);");
      GuiMessageVectorCtrl* control = nullptr;
      Sim::findObject("LogView", control);
      EXPECT_EQ(eval("return LogView.attach(Log);"), "1");
      return control;
   }

   /// What a spectator heard, as "code:index" words.
   static void hear(void* userData, S32 message, U32 index)
   {
      // The user data is the address of the string to append to, so two strings make two separate
      // spectators. In the words built here 0 is an insertion, 1 a deletion and 2 the end of the
      // vector; adding at 5 and then deleting 1 reads "0:5 1:1".
      std::string& heard = *static_cast<std::string*>(userData);
      heard += (heard.empty() ? "" : " ") + std::to_string(message) + ":" + std::to_string(index);
   }

   MessageVector* log = nullptr;
   GuiScrollCtrl* scroll = nullptr;
};

TEST_F(MessageVectorTest, ConsoleMethodsInsertDeleteAndFindLines)
{
   struct Row
   {
      const char* script;
      const char* result;
   };
   // The rows share one Log and must run in this order, as a row starts from the lines the row
   // before it left. The first leaves a and b, so index 2 equals the count and is accepted as an
   // append, while 5 and -1 are refused. Deleting a leaves b and c; two pops empty the vector and
   // the third returns 0.
   const Row rows[] = {
      {"Log.pushBackLine(\"b\", 2); Log.pushFrontLine(\"a\"); return Log.getNumLines();", "2"},
      {"return Log.getLineText(0) SPC Log.getLineTag(0) SPC Log.getLineTag(1);", "a 0 2"},
      {"return Log.insertLine(5, \"x\");", "0"},
      {"return Log.insertLine(-1, \"x\");", "0"},
      {"return Log.insertLine(2, \"c\", 3) SPC Log.getLineText(2);", "1 c"},
      {"return Log.getLineTextByTag(3) SPC Log.getLineIndexByTag(2) SPC Log.getLineIndexByTag(9);", "c 1 -1"},
      {"return Log.getLineText(7) @ \"|\" @ Log.getLineTag(-1);", "|0"},
      {"return Log.deleteLine(9) SPC Log.deleteLine(0) SPC Log.getLineText(0);", "0 1 b"},
      {"return Log.popBackLine() SPC Log.popFrontLine() SPC Log.popFrontLine();", "1 1 0"},
      {"Log.pushBackLine(\"z\", 1); Log.clear(); return Log.getNumLines() SPC Log.popBackLine();", "0 0"},
   };
   for (const Row& row : rows)
      EXPECT_EQ(eval(row.script), row.result) << row.script;
   // The messages come from the rows above: the reads at 7 and -1, the third pop of a vector with
   // two lines, and the pop after clear.
   for (const char* error : {"MessageVector::getLineText(con): out of bounds line",
                             "MessageVector::getLineTag(con): out of bounds line",
                             "MessageVector::popFrontLine(): underflow", "MessageVector::popBackLine(): underflow"})
      EXPECT_TRUE(console.mentions(error)) << error;
}

TEST_F(MessageVectorTest, SpectatorsHearTheLinesThereAndEveryChange)
{
   // The lines go in before anyone registers, so what is heard first can only be the replay of
   // existing lines.
   for (int i = 0; i < 5; ++i)
      log->insertLine(U32(i), "line", i);
   std::string heard, other;
   log->registerSpectator(&MessageVectorTest::hear, &heard);
   EXPECT_EQ(heard, "0:0 0:1 0:2 0:3 0:4") << "the lines already there arrive as insertions";
   // Callback and user data are both the same as before, which makes it a duplicate. The
   // registration with another string that follows is a new spectator and gets its own replay.
   log->registerSpectator(&MessageVectorTest::hear, &heard);
   EXPECT_EQ(heard, "0:0 0:1 0:2 0:3 0:4") << "a second registration is ignored";
   log->registerSpectator(&MessageVectorTest::hear, &other);
   heard.clear();
   other.clear();
   // Five lines hold indices 0 to 4, so the new one is reported at 5. Five remain after the
   // deletion, which is why the farewell below counts down from 4.
   eval("Log.pushBackLine(\"new\", 9); Log.deleteLine(1);");
   EXPECT_EQ(heard, "0:5 1:1");
   EXPECT_EQ(other, heard);

   heard.clear();
   log->unregisterSpectator(&heard);
   EXPECT_EQ(heard, "1:4 1:3 1:2 1:1 1:0") << "leaving hears every line go, last first";
   // The string is no longer registered, so this second call has nothing to remove and must warn.
   log->unregisterSpectator(&heard);
   EXPECT_TRUE(console.mentions("tried to unregister a spectator that isn't subscribed!"));

   // Only the spectator with the other string is still registered, so it is the one that hears the
   // vector go. The log pointer must not be used after the deletion.
   other.clear();
   log->deleteObject();
   EXPECT_EQ(other, "1:4 1:3 1:2 1:1 1:0 2:0") << "a deleted vector: every line, then the vector";
}

TEST_F(MessageVectorTest, DumpWritesTheHeaderTheCountAndTaggedLines)
{
   struct Row
   {
      const char* fill;
      const char* header;
      std::vector<std::string> lines;
   };
   // The header carries its own quotes because it is pasted into the script as an argument. When
   // given it comes before the count, so an empty vector still writes two lines; without one the
   // count is the first line.
   const Row rows[] = {
      {"", "\"The log\"", {"The log", "0"}},
      {"Log.pushBackLine(\"hello there\", 7); Log.pushBackLine(\"bye\", -1);", "",
       {"2", "7 hello there", "-1 bye"}},
   };
   for (const Row& row : rows)
   {
      // The vector is emptied before filling so that a row counts only its own lines. An empty
      // header leaves the argument out altogether instead of passing an empty string.
      eval(std::string("Log.clear();") + row.fill + "Log.dump(\"dumps/log.txt\"" +
           (row.header[0] ? std::string(", ") + row.header : "") + ");");
      FileStream file;
      ASSERT_TRUE(file.open("dumps/log.txt", File::FileRead));
      std::vector<std::string> lines;
      char line[256];
      while (file.getPosition() < file.getStreamSize())
      {
         file.readLine(line, sizeof(line));
         lines.push_back(line);
      }
      EXPECT_EQ(lines, row.lines);
      EXPECT_TRUE(console.mentions("Dumping message vector Log to dumps/log.txt..."));
   }
   console.clear();
   // The .. step climbs from /tmp to the root, so the path names the file under /etc whose absence
   // is checked next.
   eval("Log.dump(\"/tmp/../etc/halcyneLog.txt\");");
   EXPECT_FALSE(Platform::isFile("/etc/halcyneLog.txt")) << "the dump stays where scripts may write";
}

TEST_F(MessageVectorTest, LinesWrapAndContinuationLinesAreIndented)
{
   const F32 a = advance();
   // The width leaves room for ten letters but not eleven, which the last two rows rely on: "aaaa
   // bbbb " is ten characters with its space, and the unbroken word is cut after j.
   GuiMessageVectorCtrl* control = logControl(10 * a + 2);
   struct Row
   {
      const char* text;
      std::vector<std::string> lines;
   };
   // A break at a space leaves the space on the earlier line. An empty text still takes one line,
   // and a newline at the very end does not open another.
   const Row rows[] = {
      {"two words", {"two words"}},
      {"first\nsecond", {"first", "second"}},
      {"", {""}},
      {"end\n", {"end"}},
      {"aaaa bbbb cccc", {"aaaa bbbb ", "cccc"}},
      {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.text);
      log->insertLine(0, row.text, 0);
      // The layout is read straight after the insertion, without drawing a frame, so the control
      // must have laid the message out when it heard of the line.
      const GuiMessageVectorCtrl::MessageLayout& message = control->getMessages().at(0);
      std::vector<std::string> lines;
      for (const GuiMessageVectorCtrl::PhysicalLine& line : message.lines)
      {
         std::string text;
         // The last index is inclusive and can lie below the first: an empty line starting at 0
         // ends at -1 or less. The signed counter lets the loop take no turn for it.
         for (S32 i = S32(line.first); i <= line.last; ++i)
            text += char(message.text[U32(i)]);
         lines.push_back(text);
      }
      EXPECT_EQ(lines, row.lines);
      log->deleteLine(0);
   }
   log->insertLine(0, "first\nsecond", 0);
   log->insertLine(1, "third", 0);
   EXPECT_EQ(control->getPhysicalLineCount(), 3u);
   EXPECT_EQ(control->getExtent().y, 3 * control->getLineHeight()) << "one row per physical line";
   EXPECT_EQ(control->getMessages()[1].firstPhysicalLine, 2u);
}

TEST_F(MessageVectorTest, EveryCutTakesACharacterWhateverTheRoom)
{
   // Two ways to leave no room: a lineContinuedIndex of 500 in a control 40 wide, then a width of
   // 0. The text has 45 characters, so even one character per line stays below the limit of 46,
   // whereas a cut that took nothing would go on forever.
   for (const std::string& fields : {std::string("lineContinuedIndex = 500;"), std::string("")})
   {
      GuiMessageVectorCtrl* control = logControl(fields.empty() ? 0 : 40, fields);
      log->insertLine(0, "a message that is longer than the room it has", 0);
      const auto& lines = control->getMessages().at(0).lines;
      EXPECT_GE(lines.size(), 2u);
      EXPECT_LE(lines.size(), 46u) << "wrapping ends";
      log->deleteLine(0);
      // The next round builds its controls under the same names, so this pair has to go first.
      eval("LogScroll.delete();");
   }
}

TEST_F(MessageVectorTest, AllowedSchemesBecomeLinksAndAClickReportsThem)
{
   eval("function LogView::urlClickCallback(%this, %url) { $clicked = %url; }");
   GuiMessageVectorCtrl* control = logControl(280, "allowedMatches[0] = \"http\"; allowedMatches[1] = \"abc\";"
                                                   "allowedMatches[2] = \"HTTPS\";");
   eval("Log.pushBackLine(\"see ABC://item now, or HTTPS://x and http://a.b\", 0);");
   const GuiMessageVectorCtrl::MessageLayout& message = control->getMessages().at(0);
   ASSERT_EQ(message.links.size(), 2u) << "an upper-case scheme never matches";
   EXPECT_EQ(message.links[0].scheme, 1);
   EXPECT_EQ(message.links[0].first, 4u);
   EXPECT_EQ(message.links[0].last, 13u) << "ABC://item, its case kept";
   EXPECT_EQ(message.links[1].scheme, 0);

   // The chunks of the first line: text, link, text...
   const GuiMessageVectorCtrl::PhysicalLine& line = message.lines[0];
   ASSERT_GE(line.chunkCount, 2u);
   // Chunk 0 is "see " and chunk 1 is the link, which carries its position in the list of links.
   EXPECT_EQ(message.chunks[line.firstChunk + 1].link, 0);

   const F32 a = advance();
   // Six letters in is the C of ABC, inside the link's characters 4 to 13.
   const Point2F onLink{control->getScreenPosition().x + 6 * a, control->getScreenPosition().y + 5};
   control->onMouseDown(mouseAt(onLink));
   control->onMouseUp(mouseAt(onLink));
   EXPECT_STREQ(Con::getVariable("$clicked"), "ABC://item");

   // The variable is emptied so that the first click's result cannot pass for a second one. Ten
   // letters further right is column 16, in the word "now", so press and release fall on different
   // text.
   Con::setVariable("$clicked", "");
   control->onMouseDown(mouseAt(onLink));
   control->onMouseUp(mouseAt({onLink.x + 10 * a, onLink.y}));
   EXPECT_STREQ(Con::getVariable("$clicked"), "") << "released on other text";
}

TEST_F(MessageVectorTest, AttachingNeedsAnAwakeControlAndAVector)
{
   // This control is never added to a parent, so it stays asleep.
   eval("new GuiMessageVectorCtrl(Sleeper) { Profile = TextProfile; };");
   EXPECT_EQ(eval("return Sleeper.attach(Log);"), "0") << "asleep";
   GuiMessageVectorCtrl* control = logControl();
   EXPECT_EQ(eval("return LogView.attach(NoSuchLog);"), "0");
   EXPECT_TRUE(console.mentions("Could not find MessageVector: NoSuchLog"));
   // Log is still attached from logControl, so attaching a second vector replaces it with a
   // warning. The first detach below then releases Other, and the second finds nothing to release.
   eval("new MessageVector(Other); LogView.attach(Other);");
   EXPECT_TRUE(console.mentions("GuiMessageVectorCtrl::attach: overriding attachment"));
   eval("LogView.detach(); LogView.detach();");
   EXPECT_TRUE(console.mentions("GuiMessageVectorCtrl: double detach"));
   EXPECT_FALSE(control->isAttached());

   eval("LogView.attach(Log); Log.pushBackLine(\"a\\nb\", 0);");
   EXPECT_EQ(control->getPhysicalLineCount(), 2u);
   log->deleteObject();
   EXPECT_FALSE(control->isAttached());
   EXPECT_EQ(control->getExtent().y, control->getLineHeight()) << "a deleted vector leaves one row";
}

TEST_F(MessageVectorTest, TheControlFollowsTheBottomOfTheLog)
{
   GuiMessageVectorCtrl* control = logControl();
   for (int i = 0; i < 20; ++i)
      log->insertLine(log->getNumLines(), "another line", i);
   // The content has to be taller than the 100 high scroll control, or being at the bottom would
   // prove nothing.
   EXPECT_GT(control->getExtent().y, 100);
   EXPECT_TRUE(scroll->isScrolledToBottom());
   scroll->scrollTo(0, 0);
   log->insertLine(log->getNumLines(), "one more", 0);
   EXPECT_EQ(scroll->getScrollPosition().y, 0) << "scrolled up, the view stays";
}
} // namespace
