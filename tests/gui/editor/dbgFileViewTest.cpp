// DbgFileView: splitting and reopening files, the breakpoint column, the
// variable under the pointer, search, the current line, drag selection and
// long watch names.
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

namespace
{
using textTest::TextTest;

// Feeds text, script calls and mouse events to a DbgFileView and checks the rows, highlight and
// callbacks that come of them. SetUp defines script functions that append to $log, and takeLog
// reads and empties it, so a check sees just the calls made since the last one. The helpers at and
// atX turn a 1-based line into a canvas point for clicks, drags and hovers, while the view's own
// rows and character indexes count from 0. Most mistakes here come from mixing up the two counts.
class DbgFileViewTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      // Each call is logged as its kind, its argument and a semicolon, so one string shows order
      // and repeats as well as content. The Source:: functions belong to the view because it is
      // named Source below.
      eval("$log = \"\";"
           "function DbgSetCursorWatch(%name) { $log = $log @ \"watch \" @ %name @ \";\"; }"
           "function Source::onSetBreakPoint(%this, %line) { $log = $log @ \"set \" @ %line @ \";\"; }"
           "function Source::onRemoveBreakPoint(%this, %line) { $log = $log @ \"remove \" @ %line @ \";\"; }"
           "function Source::onSetWatch(%this, %name) { $log = $log @ \"add \" @ %name @ \";\"; }");
      pane = add<GuiControl>("Pane", {0, 0}, {600, 200});
      view = add<DbgFileView>("Source", {0, 0}, {600, 200}, pane);
   }

   // A call whose result is ignored throws away what the preparation of a test has logged.
   std::string takeLog()
   {
      const std::string log = eval("return $log;");
      eval("$log = \"\";");
      return log;
   }

   // The length is passed along with the pointer, so a zero byte inside the text reaches setText
   // instead of ending it.
   void show(const std::string& text, const char* name = "main.cs")
   {
      view->setText(name, text.data(), U32(text.size()));
   }

   /// The canvas point over character index of 1-based line (x 0: the break column).
   Point2F at(S32 line, S32 index)
   {
      const F32 x = index < 0 ? 6 : DbgFileView::TextLeft + F32(index) * advance() + advance() * 0.5f;
      return view->localToGlobalCoord({x, (F32(line) - 0.5f) * view->mCellSize.y});
   }

   Point2F atX(S32 line, F32 x) { return view->localToGlobalCoord({x, (F32(line) - 0.5f) * view->mCellSize.y}); }

   // One call stands for one frame: the cursor is placed, then preRender runs by hand. Two calls
   // on a word without a sigil therefore log two empty reports.
   void hover(Point2F point)
   {
      canvas->setCursorPos(point);
      view->preRender();
   }

   GuiControl* pane = nullptr;
   DbgFileView* view = nullptr;
};

// The row with the zero byte builds its string with an explicit length of 4; without it the string
// would end after "p" and the case would test nothing.
TEST_F(DbgFileViewTest, LinesLoseCarriageReturnsAndTabsBecomeThreeSpaces)
{
   const struct
   {
      const char* name;
      std::string text;
      std::vector<std::string> lines;
   } rows[] = {
      {"tab, CR LF, last line without a feed", "a\tb\r\nc", {"a   b", "c"}},
      {"a final feed adds no empty line", "x\n\ny\n", {"x", "", "y"}},
      {"a zero byte is dropped too", std::string("p\0q\r", 4), {"pq"}},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      show(row.text);
      std::vector<std::string> lines;
      for (const DbgFileView::FileLine& line : view->getLines())
         lines.push_back(line.text);
      EXPECT_EQ(lines, row.lines);
      // The vertical size counts rows, not pixels: "x\n\ny\n" gives 3.
      EXPECT_EQ(view->mSize.y, F32(row.lines.size()));
   }
}

TEST_F(DbgFileViewTest, OpeningReadsTheFileAndTheSameNameInAnotherCaseKeepsTheMarks)
{
   ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/dbg/main.cs",
                                      std::string("one\ntwo\n")));
   EXPECT_EQ(eval("return Source.open(\"dbg/main.cs\");"), "1");
   ASSERT_EQ(view->getLines().size(), 2u);
   view->setBreak(2);
   EXPECT_EQ(eval("return Source.open(\"DBG/Main.CS\");"), "1");
   EXPECT_TRUE(view->getLines()[1].breakSet) << "not read again";

   testSupport::ConsoleCapture console;
   EXPECT_EQ(eval("return Source.open(\"dbg/missing.cs\");"), "0");
   EXPECT_TRUE(console.mentions("DbgFileView: unable to open file dbg/missing.cs."));
   EXPECT_EQ(eval("return Source.open(\"\");"), "0");
   // Neither the missing file nor the empty name may clear the view, so the two rows of the
   // earlier file remain.
   EXPECT_EQ(view->getLines().size(), 2u);
}

TEST_F(DbgFileViewTest, TheBreakColumnTogglesMarkedLinesAndBeyondItAClickSelects)
{
   show("first\nsecond\nthird");
   eval("Source.setBreakPosition(1); Source.setBreakPosition(2); Source.setBreak(2); Source.setBreak(9);");
   const struct
   {
      const char* name;
      S32 line;
      F32 x;
      const char* log;
      S32 selectedRow;
   } rows[] = {
      {"x 12 on a break position", 1, 12, "set 1;", -1},
      {"x 0 on a set break", 2, 0, "remove 2;", -1},
      {"a line without a break position ignores it", 3, 6, "", -1},
      {"x 13 selects instead", 1, 13, "", 0},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      // Clearing the selection first makes -1 in a row mean that this click selected nothing, not
      // that an older selection was kept.
      view->setSelectedCell({-1, -1});
      view->onMouseDown(mouseAt(atX(row.line, row.x)));
      view->onMouseUp(mouseAt(atX(row.line, row.x)));
      EXPECT_EQ(takeLog(), row.log);
      EXPECT_EQ(view->getSelectedCell().y, row.selectedRow);
   }
}

TEST_F(DbgFileViewTest, TheVariableUnderThePointerIsReportedWhenItChanges)
{
   show("echo($Game::count + %local_2);\nplain words here");
   // Names are reported only while there is a current line, so one is set before hovering; the log
   // is then emptied to drop whatever that caused.
   view->setCurrentLine(1, true);
   takeLog();
   hover(at(1, 8));
   EXPECT_EQ(takeLog(), "watch $Game::count;") << "a global name with its dollar sign";
   hover(at(1, 12));
   EXPECT_EQ(takeLog(), "") << "the same name again is not reported";
   hover(at(1, 5));
   EXPECT_EQ(takeLog(), "") << "the sigil itself names the same variable";
   hover(at(1, 24));
   EXPECT_EQ(takeLog(), "watch %local_2;");
   hover(at(2, 2));
   hover(at(2, 3));
   EXPECT_EQ(takeLog(), "watch ;watch ;") << "a word without a sigil: the empty text, every frame";

   view->setCurrentLine(-1, true);
   hover(at(1, 8));
   EXPECT_EQ(takeLog(), "watch ;") << "without a current line only the empty text";
   EXPECT_EQ(view->getWatchName(), "$Game::count") << "yet the name is known for a watch";
   // With row 0 already selected, the press below counts as a click on the selected row. The name
   // it adds is the one found by the last hover, although that hover reported only the empty text.
   view->setSelectedCell({0, 0});
   view->onMouseDown(mouseAt(at(1, 8), 2));
   EXPECT_EQ(takeLog(), "add $Game::count;") << "a second click on the row asks for a watch";
   // The range is half open: the dollar sign is at 5 and the name has twelve characters, so it
   // ends at 17.
   EXPECT_EQ(view->getHighlightStart(), 5);
   EXPECT_EQ(view->getHighlightEnd(), 17);
}

TEST_F(DbgFileViewTest, SearchIgnoresCaseContinuesAfterTheLastMatchAndDoesNotWrap)
{
   show("main(); // main\nnothing\nthe main end");
   const struct
   {
      const char* text;
      bool found;
      S32 line, start;
   } rows[] = {
      {"MAIN", true, 0, 0}, {"MAIN", true, 0, 11}, {"MAIN", true, 2, 4}, {"MAIN", false, -1, -1},
      {"end", true, 2, 9},  {"", false, 2, 9},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.text);
      EXPECT_EQ(view->findString(row.text), row.found);
      EXPECT_EQ(view->getFoundLine(), row.line);
      EXPECT_EQ(view->getHighlightStart(), row.start);
      if (row.found)
      {
         EXPECT_EQ(view->getSelectedCell().y, row.line);
         EXPECT_EQ(view->getHighlightEnd(), row.start + S32(strlen(row.text)));
      }
      else if (*row.text)
         EXPECT_EQ(view->getSelectedCell().y, -1) << "deselected";
   }
}

TEST_F(DbgFileViewTest, TheCurrentLineIsNamedInFullAndScrolledTo)
{
   std::string text;
   for (S32 i = 1; i <= 40; ++i)
      text += "line " + std::to_string(i) + "\n";
   show(text, "main.cs");
   eval("Source.setCurrentLine(12, true);");
   EXPECT_EQ(eval("return Source.getCurrentLine();"), "main.cs\t12");
   const F32 h = view->mCellSize.y;
   // Row 11 should sit four rows below the pane's top, so the view moves to 4h - 11h = -7h. The
   // bounds keep it from leaving a gap at either end: with a row height of 20, say, 40 rows are
   // 800 high and -140 lies between -600 and 0.
   EXPECT_EQ(view->getTop(), std::min(0.0f, std::max(200 - view->getHeight(), 4 * h - 11 * h)))
      << "four rows below the pane's top";
   EXPECT_EQ(view->getSelectedCell().y, 11);
   const F32 top = view->getTop();
   eval("Source.setCurrentLine(-1, true);");
   EXPECT_EQ(eval("return Source.getCurrentLine();"), "main.cs\t-1");
   EXPECT_EQ(view->getTop(), top) << "a negative line clears it without scrolling";

   const std::string longName(300, 'n');
   show("x", (longName + ".cs").c_str());
   view->setCurrentLine(1, true);
   EXPECT_EQ(view->getCurrentLine(), longName + ".cs\t1") << "no 256-byte cut";
}

TEST_F(DbgFileViewTest, DraggingHighlightsFromTheAnchorEitherWay)
{
   show("abcdefghij");
   view->onMouseDown(mouseAt(at(1, 4)));
   const struct
   {
      const char* name;
      Point2F point;
      // The character under the anchor stays in the highlight both ways: from 4 to 7 gives 4 to 8,
      // and from 4 back to 1 gives 1 to 5. Past the end it stops at the text's length, 10.
      S32 start, end;
   } rows[] = {
      {"right of the anchor", at(1, 7), 4, 8},
      {"left of the anchor", at(1, 1), 1, 5},
      {"past the text's end", atX(1, 590), 4, 10},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      view->onMouseDragged(mouseAt(row.point));
      EXPECT_EQ(view->getHighlightStart(), row.start);
      EXPECT_EQ(view->getHighlightEnd(), row.end);
   }
   view->onMouseUp(mouseAt(at(1, 7)));
   // Had the drag still been active, moving to character 2 would have pulled the start from 4 to
   // 2.
   view->onMouseDragged(mouseAt(at(1, 2)));
   EXPECT_EQ(view->getHighlightStart(), 4) << "the drag ended with the release";
}

TEST_F(DbgFileViewTest, AVeryLongVariableNameIsCutAt511Characters)
{
   const std::string name = "$" + std::string(2000, 'v');
   show("x = " + name + ";");
   view->setCurrentLine(1, true);
   takeLog();
   // Character 1500 is in the name but beyond the 511 that are kept, so the scan has to go back to
   // the sigil at 4 and cut the name from there, not around the pointer.
   EXPECT_TRUE(view->findVariable(0, 1500));
   EXPECT_EQ(view->getWatchName().size(), DbgFileView::WatchNameLimit);
   EXPECT_EQ(view->getWatchName(), name.substr(0, 511));
   EXPECT_EQ(view->getWatchStart(), 4);
   // Past the first 511 characters the pointer still finds its variable.
   EXPECT_EQ(view->characterAt(0, DbgFileView::TextLeft + 1800 * advance() + 1), 1800);
}
} // namespace
