// GuiGridCtrl: cell sizes, rescaling with the control, growing grids and
// their minimum from the parent, fill orders, hidden children, the image
// fields and the background and cell drawing.
#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::recordedPrimitives;

// Each grid is registered under the name Grid, which the field scripts use. The grid of one case
// must therefore be deleted before the next is made.
class GuiGridCtrlTest : public ContainerTest
{
protected:
   /// A grid of the given fields with children of 10 x 10 added after them.
   GuiGridCtrl* grid(Point2F extent, const std::string& fields, U32 children, GuiControl* parent = nullptr)
   {
      GuiGridCtrl* g = add<GuiGridCtrl>({0, 0}, extent, parent, "Grid");
      // Fields are set by script after the grid exists, so an explicit refresh is needed to lay it
      // out with them. The children added afterwards are placed without another refresh.
      eval(fields);
      g->refreshGrid();
      for (U32 i = 0; i < children; ++i)
         add<GuiControl>({0, 0}, {10, 10}, g);
      return g;
   }
   static std::vector<Point2F> positions(GuiControl* parent)
   {
      std::vector<Point2F> result;
      for (U32 i = 0; i < parent->size(); ++i)
         result.push_back(parent->childAt(i)->getPosition());
      return result;
   }
};

TEST_F(GuiGridCtrlTest, AFixedGridSharesItsExtentAmongItsCells)
{
   GuiGridCtrl* g = grid({200, 200}, "Grid.border = \"10 10\"; Grid.cellPadding = \"2 2\"; Grid.cellSpacing = \"4 4\";", 2);
   // The grid has 4 x 4 cells here. From 200 go two borders of 10, three spacings of 4 and eight
   // paddings of 2, which leaves 152, or 38 a cell. The first child starts at 10 + 2 = 12 and the
   // second at 12 + 38 + 2 + 4 + 2 = 58.
   EXPECT_EQ(g->mCellSize, (Point2F{38, 38}));
   EXPECT_EQ(g->childAt(0)->getBounds(), (RectF{{12, 12}, {38, 38}}));
   EXPECT_EQ(g->childAt(1)->getBounds(), (RectF{{58, 12}, {38, 38}}));

   // Doubling only the width doubles the x parts of border, padding and spacing and leaves the y
   // parts as they were. The cells become 304 / 4 = 76 wide.
   g->resize({0, 0}, {400, 200});
   EXPECT_EQ(g->mBorder, (Point2F{20, 10}));
   EXPECT_EQ(g->mCellPadding, (Point2F{4, 2}));
   EXPECT_EQ(g->mCellSpacing, (Point2F{8, 4}));
   EXPECT_EQ(g->mCellSize, (Point2F{(400 - 40 - 24 - 32) / 4.0f, 38}));
   EXPECT_EQ(g->getExtent(), (Point2F{400, 200}));
}

TEST_F(GuiGridCtrlTest, AGrowingAxisFitsTheChildrenAndAtLeastTheScrollArea)
{
   // Three columns share 300 pixels, so cells are 100 wide, and the 32 x 32 shape makes them 100
   // high. Seven children need three rows, so the height grows from 50 to 300.
   GuiGridCtrl* g = grid({300, 50}, "Grid.gridSize = \"3 -1\"; Grid.cellSize = \"32 32\";", 7);
   EXPECT_EQ(g->mCellSize, (Point2F{100, 100})) << "the cell keeps its square shape";
   EXPECT_EQ(g->getExtent(), (Point2F{300, 300})) << "three rows used";
   EXPECT_EQ(g->childAt(6)->getPosition(), (Point2F{0, 200}));
   g->deleteObject();

   // The same with the axes swapped: two rows share 200 pixels, and five children need three
   // columns of 100.
   GuiGridCtrl* columns = grid({50, 200}, "Grid.gridSize = \"-1 2\"; Grid.cellSize = \"32 32\";", 5);
   EXPECT_EQ(columns->mCellSize, (Point2F{100, 100}));
   EXPECT_EQ(columns->getExtent(), (Point2F{300, 200})) << "three columns used";
   columns->deleteObject();

   GuiScrollCtrl* scroll = add<GuiScrollCtrl>({0, 0}, {302, 402});
   scroll->mForceHScrollBar = scroll->mForceVScrollBar = ScrollBarAlwaysOff;
   // The scroll control's content area must be known before the grid is added, since the grid
   // takes its minimum height from it. One pixel on each side leaves 300 x 400 of the 302 x 402.
   scroll->computeLayout();
   GuiGridCtrl* inside = grid({300, 50}, "Grid.gridSize = \"3 -1\"; Grid.cellSize = \"32 32\";", 7, scroll);
   EXPECT_EQ(inside->getExtent(), (Point2F{300, 400})) << "the content area's height";
}

TEST_F(GuiGridCtrlTest, AGrowingGridOfCellsWithoutWidthKeepsTheirHeight)
{
   // A width of 0 gives no proportion to scale the height by, so the 32 stays while the width
   // still becomes 300 / 3 = 100.
   GuiGridCtrl* g = grid({300, 50}, "Grid.gridSize = \"3 -1\"; Grid.cellSize = \"0 32\";", 1);
   EXPECT_EQ(g->mCellSize, (Point2F{100, 32}));
   EXPECT_EQ(g->getExtent(), (Point2F{300, 32}));
}

TEST_F(GuiGridCtrlTest, ChildrenFillTheCellsInTheChosenOrderAndPileUpBeyondAFullGrid)
{
   struct Row
   {
      const char* what;
      const char* fields;
      std::vector<Point2F> placed;
   };
   // Cells are 50 x 50. The fifth child finds the 2 x 2 grid full and lands where the next row or
   // column would start, at (0, 100) or (100, 0), outside the control. When rows may grow, a
   // column has no end, so filling downwards never reaches the second column.
   const Row rows[] = {
      {"rows first", "Grid.gridSize = \"2 2\";", {{0, 0}, {50, 0}, {0, 50}, {50, 50}, {0, 100}}},
      {"columns first", "Grid.gridSize = \"2 2\"; Grid.cellOrder = \"TopToBottom_LeftToRight\";",
       {{0, 0}, {0, 50}, {50, 0}, {50, 50}, {100, 0}}},
      {"growing rows filled down a column", "Grid.gridSize = \"2 -1\"; Grid.cellOrder = \"TopToBottom_LeftToRight\";",
       {{0, 0}, {0, 50}, {0, 100}, {0, 150}, {0, 200}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiGridCtrl* g = grid({100, 100}, row.fields, 5);
      EXPECT_EQ(positions(g), row.placed);
      g->deleteObject();
   }
}

TEST_F(GuiGridCtrlTest, AHiddenChildKeepsItsPlaceAndTakesNoCell)
{
   GuiGridCtrl* g = grid({100, 100}, "Grid.gridSize = \"2 2\";", 3);
   GuiControl* hidden = g->childAt(1);
   hidden->setVisible(false);
   eval("Grid.refreshGrid();");
   // The hidden child keeps its old position (50, 0) and the third child moves up into that same
   // cell, so the two positions are equal.
   EXPECT_EQ(positions(g), (std::vector<Point2F>{{0, 0}, {50, 0}, {50, 0}}));
   hidden->setVisible(true);
   eval("Grid.refreshGrid();");
   EXPECT_EQ(positions(g), (std::vector<Point2F>{{0, 0}, {50, 0}, {0, 50}}));
}

TEST_F(GuiGridCtrlTest, BackgroundsTileStretchOrFrameAndCellsFollowTheirColour)
{
   const std::string image = testFolder() + "/tile.png";
   guiTest::writeSkinPng(image, {{{62}, 62}}); // 64 x 64
   struct Row
   {
      const char* what;
      std::string fields;
      size_t bitmaps, fills;
   };
   // The grid has no children, so the four cell draws show that empty cells get a background too.
   // The alpha of the cell colour also decides whether the cell image is drawn, which is why the
   // image alone draws nothing.
   const Row rows[] = {
      {"tiles: 4 columns by 3 rows", "Grid.backgroundTileMode = \"Tile\";", 12, 0},
      {"stretched", "Grid.backgroundTileMode = \"Stretch\";", 1, 0},
      {"four bands and the interior", "Grid.backgroundTileMode = \"Border\"; Grid.border = \"5 5\";", 4, 1},
      {"an image that does not load: a plain fill", "Grid.backgroundImage = \"missing.png\";", 0, 1},
      {"no background at alpha 0", "Grid.backgroundColor = \"255 255 255 0\";", 0, 0},
      {"a cell image at alpha 0 draws nothing",
       "Grid.backgroundColor = \"255 255 255 0\"; Grid.cellBackgroundImage = \"" + image + "\";", 0, 0},
      {"plain cells", "Grid.backgroundColor = \"255 255 255 0\"; Grid.cellBackgroundColor = \"1 2 3 4\";", 0, 4},
      {"cell images", "Grid.backgroundColor = \"255 255 255 0\"; Grid.cellBackgroundColor = \"1 2 3 4\";"
                      "Grid.cellBackgroundImage = \"" + image + "\";", 4, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // The fields of the row come last, so they override the image and the colours set before
      // them.
      GuiGridCtrl* g = grid({150, 100},
                            "Grid.gridSize = \"2 2\"; Grid.cellBackgroundColor = \"0 0 0 0\";"
                            "Grid.backgroundImage = \"" + image + "\";" + row.fields,
                            0);
      // Creating the grid and loading its images may record calls of their own, so only the render
      // below is counted.
      GLRecorder::clear();
      g->onRender({0, 0}, {{0, 0}, {150, 100}});
      // Textured draws are recorded as triangle fans and plain fills as quads, which is how the
      // two are told apart.
      EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_FAN).size(), row.bitmaps);
      EXPECT_EQ(recordedPrimitives(GL_QUADS).size(), row.fills);
      g->deleteObject();
   }
}

TEST_F(GuiGridCtrlTest, CellBackgroundsStopAtTheControlsEdge)
{
   GuiGridCtrl* g = grid({150, 100}, "Grid.gridSize = \"2 2\"; Grid.backgroundColor = \"0 0 0 0\";", 0);
   // Drawing must stop at the edge of the 150 x 100 control, where 2 x 2 cells fit. A loop over
   // the full grid size would not finish in any useful time.
   eval("Grid.gridSize = \"2000000000 2000000000\";"); // not laid out again: the cells stay 75 x 50
   GLRecorder::clear();
   g->onRender({0, 0}, {{0, 0}, {150, 100}});
   EXPECT_EQ(recordedPrimitives(GL_QUADS).size(), 4u);
}

TEST_F(GuiGridCtrlTest, ImageFieldsKeepTheNameAndLoadOrDropTheTexture)
{
   const std::string image = testFolder() + "/back.png";
   guiTest::writeSkinPng(image, {{{14}, 14}});
   GuiGridCtrl* g = grid({100, 100}, "Grid.backgroundImage = \"" + image + "\";", 0);
   EXPECT_EQ(eval("return Grid.backgroundImage;"), image);
   ASSERT_NE(g->mBackgroundTexture.getObject(), nullptr);
   // The skin writer adds a pixel on each side of the single 14 pixel piece, so the loaded bitmap
   // is 16 wide.
   EXPECT_EQ(g->mBackgroundTexture.getObject()->bitmapWidth, 16u);
   eval("Grid.backgroundImage = \"\";");
   EXPECT_EQ(g->mBackgroundTexture.getObject(), nullptr);
   EXPECT_EQ(eval("return Grid.backgroundImage;"), "");
}
} // namespace
