// GuiControlArrayControl's table and GuiRadialArrayCtrl's ring.
#include "gui/containers/containersTestSupport.h"

namespace
{
using containersTest::ContainerTest;

// Builds tables whose children all start at the origin with different heights, so a child that was
// laid out can be told from one that was left alone.
class ControlArrayTest : public ContainerTest
{
protected:
   GuiControlArrayControl* table(S32 columns, const char* sizes, S32 rowSize, S32 rowSpacing, S32 colSpacing,
                                 U32 children)
   {
      GuiControlArrayControl* t = add<GuiControlArrayControl>({0, 0}, {10, 10});
      t->mCols = columns;
      // The widths go in through the script field as one string. The control has no name, so the
      // script addresses it by its id.
      eval(std::string(t->getIdString()) + ".colSizes = \"" + sizes + "\";");
      t->mRowSize = rowSize;
      t->mRowSpacing = rowSpacing;
      t->mColSpacing = colSpacing;
      // Child i is 10 + 5 * i high, which gives 10, 15, 20 and so on.
      for (U32 i = 0; i < children; ++i)
         add<GuiControl>({0, 0}, {5, F32(10 + 5 * i)}, t);
      return t;
   }
   static std::vector<RectF> bounds(GuiControl* parent)
   {
      std::vector<RectF> result;
      for (U32 i = 0; i < parent->size(); ++i)
         result.push_back(parent->childAt(i)->getBounds());
      return result;
   }
};

TEST_F(ControlArrayTest, ColumnsTakeTheirWidthsAndAMinusOneColumnTheRest)
{
   struct Row
   {
      const char* what;
      S32 columns;
      const char* sizes;
      std::vector<S32> offsets, widths;
   };
   // With 400 pixels and a spacing of 10, the -1 column starts at 110 and runs to the right edge,
   // taking 290. Whatever follows it starts at 400 with width 0, even though 50 was asked for.
   // Columns of width 0 are still followed by their spacing, so 50 gives the offsets 0, 60 and 70.
   const Row rows[] = {
      {"the rest column ends the columns", 3, "100 -1 50", {0, 110, 400}, {100, 290, 0}},
      {"missing sizes count as 0", 3, "50", {0, 60, 70}, {50, 0, 0}},
      {"no sizes at all", 2, "", {0, 10}, {0, 0}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiControlArrayControl* t = table(row.columns, row.sizes, 30, 2, 10, 0);
      std::vector<S32> offsets, widths;
      t->computeColumns(400, row.columns, offsets, widths);
      EXPECT_EQ(offsets, row.offsets);
      EXPECT_EQ(widths, row.widths);
      t->deleteObject();
   }
}

TEST_F(ControlArrayTest, ChildrenFillTheTableRowByRow)
{
   GuiControlArrayControl* t = table(2, "100 50", 20, 2, 0, 5);
   t->resize({0, 0}, {300, 300});
   // A row takes 20 plus 2 of spacing, so rows start at 0, 22 and 44. The fifth child opens a
   // third row.
   EXPECT_EQ(bounds(t), (std::vector<RectF>{{{0, 0}, {100, 20}},
                                            {{100, 0}, {50, 20}},
                                            {{0, 22}, {100, 20}},
                                            {{100, 22}, {50, 20}},
                                            {{0, 44}, {100, 20}}}));
}

TEST_F(ControlArrayTest, RowsOfTheirOwnHeightMakeAList)
{
   // A row size of -1 keeps the height of the child. The tops are 0, then 10 + 3 = 13, then 13 +
   // 15 + 3 = 31.
   GuiControlArrayControl* t = table(1, "-1", -1, 3, 0, 3); // heights 10, 15, 20
   t->resize({0, 0}, {120, 300});
   EXPECT_EQ(bounds(t), (std::vector<RectF>{{{0, 0}, {120, 10}}, {{0, 13}, {120, 15}}, {{0, 31}, {120, 20}}}));
}

TEST_F(ControlArrayTest, AHugeColumnCountLaysOutOnlyTheColumnsInUse)
{
   // Offsets and widths for two billion columns would take gigabytes, so the layout has to limit
   // itself to the three children. The third column follows the -1 column and gets no width.
   GuiControlArrayControl* t = table(2000000000, "100 -1", 20, 2, 0, 3);
   t->resize({0, 0}, {300, 300});
   EXPECT_EQ(bounds(t), (std::vector<RectF>{{{0, 0}, {100, 20}}, {{100, 0}, {200, 20}}, {{300, 0}, {0, 20}}}));
}

TEST_F(ControlArrayTest, WithoutColumnsNothingMoves)
{
   // With no columns there is no cell to place a child in, so the second child keeps its own 5 x
   // 15 at the origin.
   GuiControlArrayControl* t = table(0, "100", 20, 2, 0, 2);
   t->resize({0, 0}, {300, 300});
   EXPECT_EQ(t->childAt(1)->getBounds(), (RectF{{0, 0}, {5, 15}}));
}

TEST_F(ControlArrayTest, RadialChildrenSitOnTheCircleAroundStraightUp)
{
   struct Row
   {
      U32 children;
      std::vector<Point2F> placed;
   };
   // Positions are top left corners. A 20 x 20 child centred in the 100 x 100 ring would sit at
   // (40, 40), and the radius of 10 moves it up to (40, 30) or sideways to x 30 or 50. Three
   // children are 90 degrees apart, with the middle one on top.
   const Row rows[] = {
      {3, {{30, 40}, {40, 30}, {50, 40}}}, // left, top and right of the centre
      {1, {{40, 30}}},                     // straight above at the radius
   };
   for (const Row& row : rows)
   {
      GuiRadialArrayCtrl* ring = add<GuiRadialArrayCtrl>({0, 0}, {100, 100});
      ring->mAngle = 90;
      ring->mScale = 10;
      for (U32 i = 0; i < row.children; ++i)
         add<GuiControl>({0, 0}, {20, 20}, ring);
      for (U32 i = 0; i < row.children; ++i)
      {
         const Point2F p = ring->childAt(i)->getPosition();
         // Points on the circle come from floating point arithmetic, so they are compared with a
         // small tolerance.
         EXPECT_NEAR(p.x, row.placed[i].x, 1e-4) << row.children << " child " << i;
         EXPECT_NEAR(p.y, row.placed[i].y, 1e-4) << row.children << " child " << i;
         EXPECT_EQ(ring->childAt(i)->getExtent(), (Point2F{20, 20}));
      }
      ring->deleteObject();
   }
}
} // namespace
