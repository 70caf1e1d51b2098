// GuiArrayCtrl: the cell under the pointer with headers, selection by mouse
// and keys with its script reports, double clicks, sizing, redraw marks and
// drawing only the cells of the region being redrawn.
#include "gui/containers/containersTestSupport.h"

namespace
{
using containersTest::ContainerTest;

/// Records the cells drawn and the highlight calls.
class RecordingArray : public GuiArrayCtrl
{
   typedef GuiArrayCtrl Parent;

public:
   // Cells are kept in drawing order, so the tests can check the order as well as the set.
   std::vector<Point2I> cellsDrawn, rowHeadersDrawn;
   S32 highlights = 0;
   void onRenderCell(Point2F, Point2I cell, bool, bool) override { cellsDrawn.push_back(cell); }
   void onRenderRowHeader(Point2F, Point2F, Point2F, Point2I cell) override { rowHeadersDrawn.push_back(cell); }
   void onCellHighlighted(Point2I) override { ++highlights; }
   DECLARE_CONOBJECT(RecordingArray);
};
IMPLEMENT_CONOBJECT(RecordingArray);

// The fixture hangs a grid in a smaller parent, so parts of the grid lie outside the visible area,
// and collects every selection report in one script variable.
class GuiArrayCtrlTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      // Each report is appended as "column,row;", which makes repeated and missing reports
      // visible, not just the final selection.
      eval("function GuiArrayCtrl::onSelect(%this, %c, %r) { $selected = $selected @ %c @ \",\" @ %r @ \";\"; }");
      Con::setVariable("$selected", "");
      // A 300 x 100 parent at (100, 50); a 3 x 4 grid of 80 x 30 cells with headers 10 wide and 20 high.
      parent = add<GuiControl>({100, 50}, {300, 100});
      array = add<RecordingArray>({0, 0}, {10, 10}, parent, "Grid");
      // The header size has to be in place before setSize, which computes the extent from it.
      array->mHeaderDim = {10, 20};
      array->setSize({3, 4});
   }
   std::string selected() { return Con::getVariable("$selected"); }
   bool key(U8 code)
   {
      GuiEvent event;
      event.keyCode = code;
      return array->onKeyDown(event);
   }

   GuiControl* parent = nullptr;
   RecordingArray* array = nullptr;
};

TEST_F(GuiArrayCtrlTest, SetSizeFitsTheControlToTheGridAndItsHeaders)
{
   // Width is 10 + 3 * 80 = 250 and height is 20 + 4 * 30 = 140. Without headers the same grid is
   // 240 x 120.
   EXPECT_EQ(array->getExtent(), (Point2F{250, 140}));
   array->mHeaderDim = {0, 0};
   array->setSize({3, 4});
   EXPECT_EQ(array->getExtent(), (Point2F{240, 120}));
   EXPECT_EQ(array->getPosition(), (Point2F{0, 0}));
}

TEST_F(GuiArrayCtrlTest, AClickSelectsTheCellUnderItAndReportsIt)
{
   eval("Grid.command = \"$cmd = $ThisControl;\";");
   struct Row
   {
      const char* what;
      Point2F point; ///< canvas coordinates
      Point2I selected;
      const char* reported;
   };
   // The points add the parent's position, the header size and an offset within the cells: 85 is 5
   // pixels into column 1 and 35 is 5 pixels into row 1. The rows run in order on one grid, so the
   // four misses expect the cell (1, 1) that the first click selected. The last point is the final
   // pixel of the grid, 239 across and 119 down.
   const Row rows[] = {
      {"a cell", {100 + 10 + 85, 50 + 20 + 35}, {1, 1}, "1,1;"},
      {"the column header", {100 + 10 + 85, 50 + 5}, {1, 1}, ""},
      {"the row header", {100 + 5, 50 + 20 + 35}, {1, 1}, ""},
      {"below the last row", {100 + 15, 50 + 20 + 4 * 30 + 5}, {1, 1}, ""},
      {"right of the last column", {100 + 10 + 3 * 80 + 1, 50 + 25}, {1, 1}, ""},
      {"the last cell", {100 + 10 + 2 * 80 + 79, 50 + 20 + 3 * 30 + 29}, {2, 3}, "2,3;"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      Con::setVariable("$selected", "");
      array->onMouseDown(at(row.point));
      EXPECT_EQ(array->getSelectedCell(), row.selected);
      EXPECT_EQ(selected(), row.reported);
   }
   EXPECT_EQ(Con::getIntVariable("$cmd"), S32(array->getId())) << "the command ran with $ThisControl";
   // The point below lies in cell (0, 0), so an active grid would have moved the selection there.
   array->mActive = false;
   array->onMouseDown(at({100 + 15, 50 + 25}));
   EXPECT_EQ(array->getSelectedCell(), (Point2I{2, 3})) << "an inactive grid ignores the mouse";
}

TEST_F(GuiArrayCtrlTest, SelectingOffTheGridClearsSilently)
{
   EXPECT_TRUE(array->setSelectedCell({1, 2}));
   // Columns run from 0 to 2, so column 3 is off the grid. The call returns false and drops the
   // earlier selection instead of keeping it, and the report string still holds only the first
   // selection.
   EXPECT_FALSE(array->setSelectedCell({3, 0}));
   EXPECT_EQ(array->getSelectedCell(), (Point2I{-1, -1}));
   EXPECT_EQ(selected(), "1,2;");
}

TEST_F(GuiArrayCtrlTest, KeysMoveTheSelectionWithinTheGrid)
{
   // The parent is 100 high: a page is trunc(100 / 30 - 1) = 2 rows.
   struct Row
   {
      U8 key;
      Point2I selected;
   };
   // Each row starts from the selection the previous one left, so the order matters. The second
   // page down would reach row 4 and is held at row 3, the last one. Code 12 goes back a page,
   // from row 3 to row 1. End and home both go to column 0, whatever column was selected.
   const Row rows[] = {
      {18, {0, 0}}, // down with no selection
      {17, {1, 0}}, {17, {2, 0}}, {17, {2, 0}}, // right, stopping at the last column
      {11, {2, 2}}, {11, {2, 3}}, // page down
      {18, {2, 3}}, // down on the last row stays
      {12, {2, 1}}, {16, {2, 0}}, {15, {1, 0}},
      {13, {0, 3}}, // end
      {14, {0, 0}}, // home
   };
   for (const Row& row : rows)
   {
      EXPECT_TRUE(key(row.key));
      EXPECT_EQ(array->getSelectedCell(), row.selected) << S32(row.key);
   }
   // Keys that leave the selection where it was report too, hence the doubled "2,0;" and "2,3;".
   EXPECT_EQ(selected(), "0,0;1,0;2,0;2,0;2,2;2,3;2,3;2,1;2,0;1,0;0,3;0,0;") << "every key reports again";
   EXPECT_FALSE(key(20)) << "other keys go to the base";
   array->mActive = false;
   // The key would move the selection to (0, 1) on an active grid. Returning true keeps it from
   // being passed on as unhandled.
   EXPECT_TRUE(key(18)) << "inactive: consumed";
   EXPECT_EQ(array->getSelectedCell(), (Point2I{0, 0}));
}

TEST_F(GuiArrayCtrlTest, ADoubleClickRunsTheAltCommandOnlyOnTheCellItSelected)
{
   eval("Grid.altCommand = \"$alt++;\";");
   Con::setIntVariable("$alt", 0);
   // Relative to the first cell at (110, 70) these points are (85, 35) and (165, 35), which puts
   // them in columns 1 and 2 of row 1.
   const Point2F cell11{100 + 10 + 85, 50 + 20 + 35};
   const Point2F cell21{100 + 10 + 165, 50 + 20 + 35};
   array->onMouseDown(at(cell11, 1));
   EXPECT_EQ(Con::getIntVariable("$alt"), 0);
   array->onMouseDown(at(cell11, 2));
   EXPECT_EQ(Con::getIntVariable("$alt"), 1);
   // The click count alone is not enough: the cell must already have been selected by the press
   // before. This press only moves the selection.
   array->onMouseDown(at(cell21, 2));
   EXPECT_EQ(Con::getIntVariable("$alt"), 1) << "the second click landed on another cell";
   EXPECT_EQ(array->getSelectedCell(), (Point2I{2, 1}));
}

TEST_F(GuiArrayCtrlTest, ARightClickOnACellCallsTheScript)
{
   eval("function GuiArrayCtrl::onRightMouseDown(%this, %c, %r, %p) { $right = %c @ \"/\" @ %r @ \"/\" @ %p; }");
   // The offset 65 lies in row 2, which covers 60 to 89. The script gets the point in canvas
   // coordinates, (195, 135), not relative to the grid.
   array->onRightMouseDown(at({100 + 10 + 85, 50 + 20 + 65}));
   EXPECT_EQ(std::string(Con::getVariable("$right")), "1/2/195 135");
}

TEST_F(GuiArrayCtrlTest, MovingWithinACellMarksNothingButStillHighlights)
{
   array->onMouseMove(at({100 + 10 + 5, 50 + 20 + 5}));
   ASSERT_EQ(array->mMouseOverCell, (Point2I{0, 0}));
   // The first move marked cells itself, so both records are emptied before the move under test.
   canvas->marked.clear();
   array->highlights = 0;
   array->onMouseMove(at({100 + 10 + 50, 50 + 20 + 20}));
   EXPECT_TRUE(canvas->marked.empty());
   array->onMouseMove(at({100 + 10 + 85, 50 + 20 + 20}));
   // Marks are in canvas coordinates. Cell (0, 0) starts at 100 + 10 across and 50 + 20 down, and
   // the next column is 80 further right.
   EXPECT_EQ(canvas->marked,
             (std::vector<RectF>{{{110, 70}, {80, 30}}, {{190, 70}, {80, 30}}})) << "the old cell, then the new one";
   EXPECT_EQ(array->highlights, 2);
   array->onMouseMove(at({100 + 5, 50 + 25}));
   EXPECT_EQ(array->mMouseOverCell, (Point2I{-1, -1})) << "over the header";
   array->onMouseEnter(at({100 + 10 + 5, 50 + 20 + 5}));
   EXPECT_EQ(array->mMouseOverCell, (Point2I{0, 0}));
   array->onMouseLeave(at({0, 0}));
   EXPECT_EQ(array->mMouseOverCell, (Point2I{-1, -1}));
   // Two calls came from the moves over cells, and the header, the enter and the leave add one
   // each, so losing the cell is reported as well.
   EXPECT_EQ(array->highlights, 5);
}

TEST_F(GuiArrayCtrlTest, OnlyTheCellsInTheRedrawnRegionAreDrawn)
{
   // Cell (1, 2) on screen: x 100 + 10 + 80, y 50 + 20 + 60.
   array->onRender(array->getScreenPosition(), {{195, 135}, {10, 10}});
   EXPECT_EQ(array->cellsDrawn, (std::vector<Point2I>{{1, 2}}));
   EXPECT_TRUE(array->rowHeadersDrawn.empty());
   array->cellsDrawn.clear();
   // Starting at x 105 brings in the row header and column 0, and ending at x 205 still reaches
   // column 1.
   array->onRender(array->getScreenPosition(), {{105, 135}, {100, 10}});
   EXPECT_EQ(array->cellsDrawn, (std::vector<Point2I>{{0, 2}, {1, 2}}));
   EXPECT_EQ(array->rowHeadersDrawn, (std::vector<Point2I>{{0, 2}})) << "the row's header, column 0";
   array->cellsDrawn.clear();
   // Rows start at y 70, 100, 130 and 160. The third is drawn although it is cut off at 150, the
   // fourth starts below it, and 3 columns times 3 rows gives 9.
   array->onRender(array->getScreenPosition(), {{100, 50}, {300, 100}});
   EXPECT_EQ(array->cellsDrawn.size(), 9u) << "three rows fit above the parent's bottom at y 150";
}

TEST_F(GuiArrayCtrlTest, SelectingACellScrollsItIntoAScrollParent)
{
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>({0, 0}, {200, 200});
   // With the horizontal bar off, the full inner height of 198 is left for the list.
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->mForceVScrollBar = ScrollBarDynamic;
   GuiArrayCtrl* list = add<GuiArrayCtrl>({1, 1}, {10, 10}, scroll);
   list->setSize({1, 20}); // 600 high
   list->setSelectedCell({0, 10});
   // Row 10 ends at 330, so scrolling by 330 - 198 = 132 puts its lower edge exactly at the bottom
   // of the view.
   EXPECT_EQ(scroll->getScrollPosition().y, 10 * 30 + 30 - 198);
}
} // namespace
