// GuiFilterCtrl: its text forms, the point count's limits, presses and
// drags (also on a narrow control and past the ends), and the curve.
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "support/testSupport.h"

namespace
{
using textTest::TextTest;

// Each test first calls filter(), which creates the control under the name Filter; value() and the
// scripts find it by that name.
class GuiFilterCtrlTest : public TextTest
{
protected:
   GuiFilterCtrl* filter(Point2F extent = {104, 100})
   {
      GuiFilterCtrl* control = add<GuiFilterCtrl>("Filter", {100, 100}, extent);
      return control;
   }
   std::string value() { return eval("return Filter.getValue();"); }
};

TEST_F(GuiFilterCtrlTest, ANewCurveIsTheSevenPointIdentity)
{
   filter();
   const std::string text = value();
   EXPECT_EQ(text, "0.00000 0.16667 0.33333 0.50000 0.66667 0.83333 1.00000 ");
   // Seven numbers of seven characters, each with its space: 7 * 8 = 56.
   EXPECT_EQ(text.size(), 56u);
}

TEST_F(GuiFilterCtrlTest, SetValueTakesOneListOrSeveralArguments)
{
   GuiFilterCtrl* control = filter();
   struct Row
   {
      const char* call;
      const char* value;
   };
   const Row rows[] = {
      {"Filter.setValue(\"0 1 0\");", "0.00000 1.00000 0.00000 "},
      {"Filter.setValue(0, 1, 0);", "0.00000 1.00000 0.00000 "},
      {"Filter.setValue(\"  0.5   0.25 \");", "0.50000 0.25000 "},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      eval(row.call);
      EXPECT_EQ(value(), row.value);
      // The requested count has to follow the new list, or the next preRender would see a
      // difference and reset the curve to the identity.
      EXPECT_EQ(control->mControlPointRequest, S32(control->mFilter.size()));
   }
   testSupport::ConsoleCapture capture;
   eval("Filter.setValue(\"0.5\");");
   EXPECT_TRUE(capture.mentions("a curve has 2 to 256 points"));
   // The refused call leaves the last row's two points in place.
   EXPECT_EQ(value(), "0.50000 0.25000 ") << "a single point is refused";
}

TEST_F(GuiFilterCtrlTest, ControlPointsResetTheCurveAtTheNextFrameWithinLimits)
{
   GuiFilterCtrl* control = filter();
   // The field only records the request; preRender carries it out. Five points lie 1 / 4 apart.
   eval("Filter.controlPoints = 5;");
   control->preRender();
   EXPECT_EQ(value(), "0.00000 0.25000 0.50000 0.75000 1.00000 ");
   // Three requests below the minimum of 2 and one above the maximum of 256.
   for (S32 asked : {1, 0, -4, 100000})
   {
      SCOPED_TRACE(asked);
      control->mControlPointRequest = asked;
      control->preRender();
      EXPECT_GE(control->mFilter.size(), 2u);
      EXPECT_LE(control->mFilter.size(), 256u);
   }
}

TEST_F(GuiFilterCtrlTest, PressesAndDragsSetTheNearestPoint)
{
   // Width 104: step (104 - 4) / 6 = 16.67 pixels between points.
   GuiFilterCtrl* control = filter();
   eval("$released = \"\"; Filter.command = \"$released = $ThisControl;\";");
   struct Row
   {
      const char* name;
      Point2F press;
      Point2F dragTo;
      S32 point;
      F32 value;
   };
   // The value falls from 1 at the top to 0 at the bottom, so y 25 of 100 gives 0.75. The point is
   // x over the step, rounded: 25 / 16.67 = 1.5 gives point 2. Both results are held within their
   // ranges, so x 400 gives the last point, 6, and y -40 gives 1.
   const Row rows[] = {
      {"the first point", {0, 50}, {0, 50}, 0, 0.5f},
      {"nearest by half a step", {25, 25}, {25, 25}, 2, 0.75f},
      {"above the top", {50, 10}, {50, -40}, 3, 1},
      {"below the bottom", {100, 10}, {100, 400}, 6, 0},
      {"past the right end", {400, 0}, {400, 0}, 6, 1},
      {"left of the control", {-60, 100}, {-60, 100}, 0, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // Mouse events carry canvas coordinates; the rows are relative to the control, which stands
      // at (100, 100).
      control->onMouseDown(mouseAt(control->localToGlobalCoord(row.press)));
      control->onMouseDragged(mouseAt(control->localToGlobalCoord(row.dragTo)));
      control->onMouseUp(mouseAt(control->localToGlobalCoord(row.dragTo)));
      EXPECT_EQ(control->getCurrentPoint(), row.point);
      EXPECT_FLOAT_EQ(control->mFilter[U32(row.point)], row.value);
   }
   // The command runs with $ThisControl set to the filter, so the variable holds its id.
   EXPECT_EQ(eval("return $released;"), std::to_string(control->getId()));
}

TEST_F(GuiFilterCtrlTest, ANarrowControlAndAShortCurveStayInBounds)
{
   GuiFilterCtrl* control = filter({8, 50});
   // The step is only (8 - 4) / 6 = 0.67 pixels, so x 7 works out past the curve's end and must
   // stop at point 6.
   control->onMouseDown(mouseAt(control->localToGlobalCoord({7, 10})));
   EXPECT_EQ(control->getCurrentPoint(), 6);
   // Set directly, since setValue refuses a single point. With one point there are no intervals,
   // so a division by the count less one must not happen; the curve then reads 0.
   control->mFilter.setSize(1);
   control->onMouseDown(mouseAt(control->localToGlobalCoord({4, 10})));
   control->onMouseDragged(mouseAt(control->localToGlobalCoord({4, 20})));
   EXPECT_EQ(control->evaluateCurve(0.5f), 0);
   canvas->renderFrame(false);
}

TEST_F(GuiFilterCtrlTest, TheCurve)
{
   GuiFilterCtrl* control = filter();
   eval("Filter.setValue(0, 1);");
   for (F32 x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
      EXPECT_NEAR(control->evaluateCurve(x), x, 1e-5f) << "two points are the straight ramp";
   // Outside 0 to 1 the curve keeps the value of its nearer end.
   EXPECT_EQ(control->evaluateCurve(-3), 0);
   EXPECT_EQ(control->evaluateCurve(7), 1);
   eval("Filter.setValue(0, 1, 0);");
   EXPECT_NEAR(control->evaluateCurve(0.5f), 1, 1e-5f);
   EXPECT_NEAR(control->evaluateCurve(1), 0, 1e-5f) << "x = 1 is the last point";
   // Between the points the curve may not swing past the range, even around the peak at 0.5.
   for (F32 x = 0; x <= 1; x += 0.05f)
   {
      EXPECT_GE(control->evaluateCurve(x), 0);
      EXPECT_LE(control->evaluateCurve(x), 1);
   }
   // The identity keeps the current number of points, three here, instead of going back to seven.
   eval("Filter.identity();");
   EXPECT_EQ(value(), "0.00000 0.50000 1.00000 ");
}
} // namespace
