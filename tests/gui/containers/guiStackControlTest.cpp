// GuiStackControl: placement in each direction and growth order, its own
// size, and restacking on every structural or size change.
#include <functional>

#include "gui/containers/containersTestSupport.h"

namespace
{
using containersTest::ContainerTest;

// The stack() helper builds a stack through the base fixture and positions() reads the children
// back in child order, so a test can compare a whole layout in one expectation.
class GuiStackControlTest : public ContainerTest
{
protected:
   /// A stack at (100, 100) with children of the given lengths (the other side 10).
   GuiStackControl* stack(S32 type, S32 horiz, S32 vert, F32 padding, std::vector<F32> lengths,
                          Point2F extent = {50, 50})
   {
      // The fields are set before the first child goes in, because adding a child restacks at once
      // and has to see the direction and padding under test.
      GuiStackControl* s = add<GuiStackControl>({100, 100}, extent);
      s->mStackingType = type;
      s->mHorizStacking = horiz;
      s->mVertStacking = vert;
      s->mPadding = padding;
      // The stacking direction decides which side of a child carries its length. The children
      // start at (7, 7), so a 0 coordinate in a result was put there by the stack.
      const bool vertical = type == StackingVertical;
      for (F32 length : lengths)
         add<GuiControl>({7, 7}, vertical ? Point2F{10, length} : Point2F{length, 10}, s);
      return s;
   }
   static std::vector<Point2F> positions(GuiControl* parent)
   {
      std::vector<Point2F> result;
      for (U32 i = 0; i < parent->size(); ++i)
         result.push_back(parent->childAt(i)->getPosition());
      return result;
   }
};

TEST_F(GuiStackControlTest, ChildrenLineUpInOrderAndTheStackTakesTheirLength)
{
   struct Row
   {
      const char* what;
      S32 type, horiz, vert;
      std::vector<Point2F> placed;
      Point2F extent, position;
   };
   // With lengths 20, 30, 40 and padding 5 the children start at 0, 20 + 5 = 25 and 25 + 30 + 5 =
   // 60. The last child is followed by padding too, so the length is 60 + 40 + 5 = 105.
   const Row rows[] = {
      {"top to bottom", StackingVertical, StackLeftToRight, StackTopToBottom, {{0, 0}, {0, 25}, {0, 60}},
       {50, 105}, {100, 100}},
      {"bottom to top keeps the bottom edge", StackingVertical, StackLeftToRight, StackBottomToTop,
       {{0, 0}, {0, 25}, {0, 60}}, {50, 105}, {100, 100 + 50 - 105}},
      {"left to right", StackingHorizontal, StackLeftToRight, StackTopToBottom, {{0, 0}, {25, 0}, {60, 0}},
       {105, 50}, {100, 100}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiStackControl* s = stack(row.type, row.horiz, row.vert, 5, {20, 30, 40});
      // Adding the children has already changed the stack's size, and its position when reversed.
      // This resize gives each row the same start, with the bottom edge at 150, from which the
      // reversed row gets y = 150 - 105 = 45.
      s->resize({100, 100}, {50, 50});
      EXPECT_EQ(positions(s), row.placed);
      EXPECT_EQ(s->getExtent(), row.extent);
      EXPECT_EQ(s->getPosition(), row.position);
      s->deleteObject();
   }
}

TEST_F(GuiStackControlTest, RightToLeftKeepsTheOrderAndMovesTheStackToKeepItsRightEdge)
{
   GuiStackControl* s = stack(StackingHorizontal, StackRightToLeft, StackTopToBottom, 0, {50, 100});
   // The right edge is set to 100 + 200 = 300. The children need 50 + 100 = 150, so the stack ends
   // up at x = 300 - 150 = 150, with its height of 40 untouched.
   s->resize({100, 100}, {200, 40});
   EXPECT_EQ(positions(s), (std::vector<Point2F>{{0, 0}, {50, 0}}));
   EXPECT_EQ(s->getExtent(), (Point2F{150, 40}));
   EXPECT_EQ(s->getPosition(), (Point2F{150, 100}));
}

TEST_F(GuiStackControlTest, EveryRestackKeepsTheTrailingEdgeOfAReversedStack)
{
   // Each restack starts from the stack's own extent; the stack moves by the
   // difference so its bottom (right) edge stays.
   struct Action
   {
      const char* what;
      std::function<void(GuiStackControl*)> run;
      // Expected length after the action, padding after each child included: 100 + 4 * 5 = 120
      // with a child added, 80 + 3 * 5 = 95 with the first one shortened, 50 + 2 * 5 = 60 with the
      // last one gone.
      F32 length;
   };
   // The first child (20 long, 10 across) shrunk to 10 without telling the stack.
   auto shorten = [](GuiStackControl* s) { s->childAt(0)->mExtent = {10, 10}; };
   const Action actions[] = {
      {"a child added", [&](GuiStackControl* s) { add<GuiControl>({0, 0}, {10, 10}, s); }, 120},
      {"a child resized",
       [](GuiStackControl* s) { s->childAt(0)->resize(s->childAt(0)->getPosition(), {10, 10}); }, 95},
      {"a child removed",
       [](GuiStackControl* s) {
          GuiControl* last = s->childAt(2);
          s->removeObject(last);
          last->deleteObject();
       },
       60},
      {"the script's updateStack",
       [&](GuiStackControl* s) {
          shorten(s);
          eval(std::string(s->getIdString()) + ".updateStack();");
       },
       95},
      {"a wake",
       [&](GuiStackControl* s) {
          // The stack has to be asleep first, or awaken() would not be a fresh wake. The child is
          // shortened in between, so the new length can only come from the wake.
          s->sleep();
          shorten(s);
          s->awaken();
       },
       95},
   };
   for (const bool vertical : {true, false})
      for (const Action& action : actions)
      {
         SCOPED_TRACE(std::string(vertical ? "bottom to top, " : "right to left, ") + action.what);
         GuiStackControl* s = vertical ? stack(StackingVertical, StackLeftToRight, StackBottomToTop, 5, {20, 30, 40})
                                       : stack(StackingHorizontal, StackRightToLeft, StackTopToBottom, 5, {20, 30, 40});
         const auto along = [vertical](Point2F p) { return vertical ? p.y : p.x; };
         // The edge is measured after the build, since adding the children has already restacked;
         // only the effect of the action is compared.
         const F32 edge = along(s->getPosition()) + along(s->getExtent());
         action.run(s);
         EXPECT_EQ(along(s->getExtent()), action.length);
         EXPECT_EQ(along(s->getPosition()) + along(s->getExtent()), edge);
         s->deleteObject();
      }
}

TEST_F(GuiStackControlTest, DynamicStackingFollowsTheShape)
{
   const std::pair<Point2F, Point2F> rows[] = {
      {{100, 100}, {0, 10}}, // as high as wide: vertical
      {{101, 100}, {10, 0}}, // wider: horizontal
   };
   for (const auto& [extent, second] : rows)
   {
      GuiStackControl* s = add<GuiStackControl>({0, 0}, extent);
      s->mStackingType = StackingDynamic;
      add<GuiControl>({0, 0}, {10, 10}, s);
      add<GuiControl>({0, 0}, {10, 10}, s);
      // Adding the children has resized the stack, and the dynamic direction depends on its shape.
      // The extent is put back so that updateStack sees the shape of the row.
      s->mExtent = extent;
      s->updateStack(extent, extent);
      EXPECT_EQ(s->childAt(1)->getPosition(), second) << extent.x;
      s->deleteObject();
   }
}

TEST_F(GuiStackControlTest, AnEmptyStackHasNoLength)
{
   GuiStackControl* s = makeControl<GuiStackControl>();
   content->addObject(s);
   // Written directly, so nothing restacks until the script call. That call then keeps the width
   // of 80 and reduces the height to 0.
   s->mExtent = {80, 80};
   eval(std::string(s->getIdString()) + ".updateStack();");
   EXPECT_EQ(s->getExtent(), (Point2F{80, 0}));
   s->resize({0, 0}, {10, 10});
   EXPECT_EQ(s->getExtent(), (Point2F{24, 0})) << "the minimum extent limits the width asked for";
}

TEST_F(GuiStackControlTest, StructuralAndSizeChangesRestack)
{
   GuiStackControl* s = stack(StackingVertical, StackLeftToRight, StackTopToBottom, 0, {20, 30, 40});
   GuiControl* first = s->childAt(0);
   GuiControl* last = s->childAt(2);
   // The lengths now run 40, 20, 30, which gives the starts 0, 40 and 60.
   s->reorderObject(last, first);
   EXPECT_EQ(positions(s), (std::vector<Point2F>{{0, 0}, {0, 40}, {0, 60}})) << "reordered";
   // The moved child is now the first one. Shrinking it from 40 to 10 pulls the two behind it up
   // to 10 and 30.
   last->resize(last->getPosition(), {10, 10});
   EXPECT_EQ(positions(s), (std::vector<Point2F>{{0, 0}, {0, 10}, {0, 30}})) << "a child resized";
   // Lengths 10 and 30 remain, 40 in all without padding. The removed child still exists, so the
   // test deletes it itself.
   s->removeObject(first);
   EXPECT_EQ(s->getExtent().y, 40) << "a child removed";
   first->deleteObject();
}
} // namespace
