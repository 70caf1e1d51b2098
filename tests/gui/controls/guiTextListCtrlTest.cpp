// GuiTextListCtrl: rows by index and id, the negative insertion index,
// sorting, keys, columns and widths, the selection and its reports, and
// drawing the selected and inactive rows.
#include "dgl/glRecorder.h"
#include "gui/controls/listsTestSupport.h"
#include "platform/platformInput.h"
#include "dgl/gSurface.h"

namespace
{
using drawingTest::Primitive;
using listsTest::ListTest;

// Each test gets a new list under the script name L, 100 by 100 pixels at (10, 10). The two named
// callbacks are logged, and calls() returns what was logged since it was last asked, so a
// comparison also empties the log for the next one.
class GuiTextListCtrlTest : public ListTest
{
protected:
   void SetUp() override
   {
      ListTest::SetUp();
      logCallbacks("L", {"onSelect", "onDeleteKey"});
      list = addList<GuiTextListCtrl>({10, 10}, {100, 100}, nullptr, "L");
   }

   /// The row texts joined by "|".
   std::string rows()
   {
      // Tabs inside a row stay in its text, so a row of two columns reads as "x\tb" and rows "one"
      // and "two" join to "one|two".
      std::string out;
      for (U32 i = 0; i < list->getRowCount(); ++i)
         out += (i ? "|" : "") + std::string(list->getRow(i).text);
      return out;
   }

   GuiTextListCtrl* list = nullptr;
};

// The number addRow returns is the row count before the insertion, not the place the row took:
// "three" goes in at index 1 but reports 2, because two rows were there.
TEST_F(GuiTextListCtrlTest, RowsGoWhereTheirIndexSaysAndANegativeIndexInsertsAtTheFront)
{
   EXPECT_EQ(eval("return L.addRow(1, \"one\", 5);"), "0") << "an empty list appends whatever the index";
   EXPECT_EQ(eval("return L.addRow(2, \"two\");"), "1");
   EXPECT_EQ(eval("return L.addRow(3, \"three\", 1);"), "2") << "the count before, also when inserting";
   EXPECT_EQ(eval("return L.addRow(4, \"four\", 99);"), "3");
   EXPECT_EQ(rows(), "one|three|two|four");
   eval("L.addRow(9, \"x\", -3);");
   EXPECT_EQ(rows(), "x|one|three|two|four");
   // Five rows have indices 0 to 4, so 5 is one past the end and gives -1 just as a negative index
   // does.
   EXPECT_EQ(eval("return L.getRowId(0) SPC L.getRowId(5) SPC L.getRowId(-1);"), "9 -1 -1");
   // Id 7 names no row and gives an empty text. Id 2 is now at index 3, since "x" at the front and
   // "three" before it have each moved it down by one.
   EXPECT_EQ(eval("return L.getRowTextById(3) @ \",\" @ L.getRowTextById(7) @ \",\" @ L.getRowNumById(2);"),
             "three,,3");
   eval("L.setRowById(3, \"THREE\"); L.setRowById(8, \"eight\");");
   EXPECT_EQ(rows(), "x|one|THREE|two|four|eight") << "an unknown id appends";
}

TEST_F(GuiTextListCtrlTest, SortsIgnoreCaseAndReadMissingColumnsAsEmptyOrZero)
{
   // "A" and "a" differ only by case, so just the place of "b" is checked.
   eval("L.addRow(5, \"b\"); L.addRow(6, \"A\"); L.addRow(7, \"a\"); L.sort(0);");
   EXPECT_EQ(eval("return L.getRowText(2);"), "b");
   struct Row
   {
      const char* what;
      std::vector<const char*> texts;
      const char* sort;
      const char* sorted;
   };
   // Columns count from 0, and a false or 0 second argument sorts downwards. For the numerical
   // sort a text without a number counts as 0: "abc" lands between -1.5 and 9, and "c", which has
   // no second column, comes last when decreasing.
   const Row cases[] = {
      {"second column, increasing", {"x\tb", "y\tc", "z\ta"}, "L.sort(1);", "z\ta|x\tb|y\tc"},
      {"second column, decreasing", {"x\tb", "y\tc", "z\ta"}, "L.sort(1, false);", "y\tc|x\tb|z\ta"},
      {"a missing column sorts first", {"x\tb", "y", "z\ta"}, "L.sort(1);", "y|z\ta|x\tb"},
      {"numbers", {"10", "9", "-1.5", "abc"}, "L.sortNumerical(0);", "-1.5|abc|9|10"},
      {"numbers, decreasing", {"a\t10", "b\t9", "c"}, "L.sortNumerical(1, 0);", "a\t10|b\t9|c"},
      {"one row", {"only"}, "L.sort(0);", "only"},
   };
   for (const Row& row : cases)
   {
      SCOPED_TRACE(row.what);
      // The rows of the case before would otherwise be sorted in with the new ones. The shared id
      // 0 does no harm, as sorting and rows() go by text.
      list->clear();
      for (const char* text : row.texts)
         list->addEntry(0, text);
      eval(row.sort);
      EXPECT_EQ(rows(), row.sorted);
   }
}

TEST_F(GuiTextListCtrlTest, RemovingAnyRowClearsTheSelection)
{
   // With row 1 selected, these remove the selected row, the one before it, the one after it (id
   // 3) and the first one by id. The selection is dropped even where the selected row itself
   // remains.
   const char* removals[] = {"L.removeRow(1);", "L.removeRow(0);", "L.removeRowById(3);", "L.removeRowById(1);"};
   for (const char* removal : removals)
   {
      SCOPED_TRACE(removal);
      eval("L.clear(); L.addRow(1, \"a\"); L.addRow(2, \"b\"); L.addRow(3, \"c\"); L.setSelectedRow(1);");
      eval(removal);
      EXPECT_EQ(eval("return L.getSelectedRow() SPC L.getSelectedId();"), "-1 -1");
   }
   // The last removal left "b" and "c", so row 0 exists while 7 lies outside the rows.
   eval("L.setSelectedRow(0); L.removeRow(7);");
   EXPECT_EQ(eval("return L.getSelectedRow();"), "0") << "an index outside the rows is ignored";
}

TEST_F(GuiTextListCtrlTest, KeysMoveTheRowWithoutReportingAndDeleteAndReturnReport)
{
   eval("L.addRow(11, \"a\"); L.addRow(12, \"b\"); L.addRow(13, \"c\"); L.altCommand = \"$alt = 1;\";");
   // Empties the log, so that the table sees only what the keys report.
   calls();
   struct Row
   {
      const char* what;
      U8 key;
      S32 rowAfter;
      const char* reported;
   };
   // Each key starts from the selection the one before it left, so the order matters. Delete only
   // reports the id and leaves the row in place: the selection is still 2, where a removal would
   // have cleared it.
   const Row rows[] = {
      {"Down from no selection", KEY_DOWN, 0, ""},
      {"Right", KEY_RIGHT, 1, ""},
      {"End", KEY_END, 2, ""},
      {"Down at the end", KEY_DOWN, 2, ""},
      {"Delete", KEY_DELETE, 2, "onDeleteKey 13;"},
      {"Home", KEY_HOME, 0, ""},
      {"Up at the top", KEY_UP, 0, ""},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // The key counts as handled even at either end, where the selection cannot move.
      EXPECT_TRUE(press(list, row.key));
      EXPECT_EQ(list->getSelectedRow(), row.rowAfter);
      EXPECT_EQ(calls(), row.reported);
   }
   EXPECT_EQ(list->getSelectedCell().x, -1) << "keys from no selection leave the column at -1";
   press(list, KEY_RETURN);
   EXPECT_EQ(eval("return $alt;"), "1");
   // Down would move an active list from row 0 to 1.
   list->setActive(false);
   EXPECT_TRUE(press(list, KEY_DOWN)) << "an inactive list consumes keys";
   EXPECT_EQ(list->getSelectedRow(), 0);
}

TEST_F(GuiTextListCtrlTest, SelectingARowReportsItAndRunsTheCommand)
{
   eval("L.addRow(21, \"first\"); L.addRow(22, \"second\"); L.command = \"$cmd = $ThisControl;\";");
   const std::string id = std::to_string(list->getId());
   struct Row
   {
      const char* script;
      const char* reported;
      S32 selected;
   };
   // The rows run in order on one list. Selecting the same row again reports again, an unknown id
   // keeps the selection, and a text that matches no whole row, or an index outside the rows, ends
   // with none.
   const Row rows[] = {
      {"L.setSelectedRow(1);", "onSelect 22 second;", 1},
      {"L.setSelectedRow(1);", "onSelect 22 second;", 1},
      {"L.setSelectedById(21);", "onSelect 21 first;", 0},
      {"L.setSelectedById(99);", "", 0},
      {"L.setValue(\"SECOND\");", "onSelect 22 second;", 1},
      {"L.setValue(\"sec\");", "", -1},
      {"L.setSelectedRow(5);", "", -1},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.script);
      // Emptied each time, so a value left by an earlier row cannot pass for a new run. The
      // command is expected exactly where onSelect is.
      Con::setVariable("$cmd", "");
      eval(row.script);
      EXPECT_EQ(calls(), row.reported);
      EXPECT_EQ(eval("return $cmd;"), row.reported[0] ? id : "");
      EXPECT_EQ(list->getSelectedRow(), row.selected);
   }
   EXPECT_EQ(eval("return L.findTextIndex(\"FIRST\") SPC L.findTextIndex(\"firs\");"), "0 -1");
   // One cell height plus 5 pixels down is inside the second row.
   clickAt(list, {5, list->getCellSize().y + 5});
   EXPECT_EQ(calls(), "onSelect 22 second;");
   EXPECT_EQ(eval("return L.getValue();"), "second");
}

TEST_F(GuiTextListCtrlTest, AnInactiveRowCannotStaySelected)
{
   // setRowActive takes an id and getSelectedRow gives an index: the selected row 1 is the one
   // with id 2.
   eval("L.addRow(1, \"a\"); L.addRow(2, \"b\"); L.setSelectedRow(1);");
   eval("L.setRowActive(1, false);");
   EXPECT_EQ(list->getSelectedRow(), 1) << "another row's change keeps the selection";
   eval("L.setRowActive(2, true);");
   EXPECT_EQ(list->getSelectedRow(), 1) << "the same value changes nothing";
   eval("L.setRowActive(2, false);");
   EXPECT_EQ(list->getSelectedRow(), -1);
   // Id 3 names no row and reads as inactive.
   EXPECT_EQ(eval("return L.isRowActive(1) SPC L.isRowActive(2) SPC L.isRowActive(3);"), "0 0 0");
}

TEST_F(GuiTextListCtrlTest, RowWidthsFollowTheColumnsAndTheCellFollowsTheWidestRow)
{
   // Letters are 10 wide; a text of n letters measures 10 n + 1.
   struct Row
   {
      const char* columns;
      const char* text;
      F32 width;
   };
   // A row is as wide as its furthest text end: "de" at offset 50 ends at 50 + 21 = 71. A negative
   // offset hides its column, so only "x" counts in the fourth row, 20 + 11 = 31. Text beyond the
   // last column adds nothing.
   const Row rows[] = {
      {"0", "abc", 31},
      {"0 50", "abc\tde", 71},
      {"0 -1 100", "abcdefgh\tignored\txy", 121},
      {"-1 20", "abcdefghij\tx", 31},
      {"0", "abc\tdefgh", 31},
      {"0 10", "", 1},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.text);
      eval(std::string("L.clear(); L.columns = \"") + row.columns + "\";");
      list->addEntry(0, row.text);
      EXPECT_EQ(list->getRowWidth(list->getRow(0)), row.width);
      EXPECT_EQ(list->getCellSize(), (Point2F{row.width + 8, 22})) << "widest + 8, font height + 2";
      EXPECT_EQ(list->getExtent(), (Point2F{row.width + 8, 22}));
   }
   list->clear();
   list->mColumnOffsets.clear();
   list->mColumnOffsets.push_back(0);
   list->addEntry(1, "abcdefgh");
   list->addEntry(2, "ab");
   EXPECT_EQ(list->getCellSize().x, 81 + 8);
   // The argument is an index: no row has the id 0, and the one that goes is "abcdefgh" at the
   // front.
   list->removeEntry(0);
   EXPECT_EQ(list->getCellSize().x, 21 + 8) << "the widest row gone, the next widest counts";
}

TEST_F(GuiTextListCtrlTest, InAScrollControlTheCellIsAsWideAsItsContent)
{
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>({0, 0}, {150, 100});
   // Without bars the content extent does not depend on whether the list overflows.
   scroll->mForceVScrollBar = ScrollBarAlwaysOff;
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->computeLayout();
   GuiTextListCtrl* inner = addList<GuiTextListCtrl>({0, 0}, {10, 10}, scroll);
   // By its text the cell would be 26 * 10 + 1 + 8 = 269 wide, more than the whole scroll control.
   inner->addEntry(1, "abcdefghijklmnopqrstuvwxyz");
   EXPECT_EQ(inner->getCellSize().x, scroll->getContentExtent().x);
   inner->mFitParentWidth = false;
   // Adding a row makes the list measure again after the flag was changed directly. The new row is
   // shorter, so the first one still sets the width.
   inner->addEntry(2, "a");
   EXPECT_EQ(inner->getCellSize().x, 261 + 8);
}

TEST_F(GuiTextListCtrlTest, TheSelectedRowDrawsItsBoxAndAnInactiveOneOnlyItsText)
{
   eval("L.addRow(1, \"ab\"); L.addRow(2, \"cd\"); L.addRow(3, \"ef\");");
   list->setSelectedRow(1);
   struct Row
   {
      const char* what;
      bool active;
      bool boxed;
   };
   for (const Row& row : {Row{"active", true, true}, Row{"inactive", false, false}})
   {
      SCOPED_TRACE(row.what);
      GLRecorder::clear();
      list->setRowActive(2, row.active);
      // Making the row inactive clears the selection, so the cell is put back by hand; otherwise
      // the inactive case would not draw a selected row.
      list->mSelectedCell = {0, 1};
      list->onRenderCell({10, 32}, {0, 1}, true, false);
      bool boxed = false;
      for (const Primitive& quad : drawingTest::recordedPrimitives(GL_QUADS))
         if (quad.colors[0] == (ColorI{200, 10, 10, 255}))
         {
            // The box reaches a pixel above and below the cell; its fill lies inside the border.
            boxed = true;
            EXPECT_EQ(quad.vertices[0], (Point3F{11, 32, 0}));
            EXPECT_EQ(quad.vertices[2], (Point3F{10 + list->getCellSize().x - 1, 32 + list->getCellSize().y, 0}));
         }
      EXPECT_EQ(boxed, row.boxed);
      // The modulation colour left after drawing is that of the row's text, which tells the
      // selected colour from the inactive one.
      ColorI text;
      GSurface::getModulationColor(text);
      EXPECT_EQ(text, row.active ? (ColorI{40, 50, 60, 255}) : (ColorI{70, 80, 90, 255}));
   }
}
} // namespace
