// GuiGraphCtrl: the rolling window and its max, bad plot ids and samples,
// matchScale, graph type words, the drawing of each type at two widths (one
// GL batch a plot), and the auto-plot variable sampled while drawn.
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiGraphCtrl.h"
#include "sim/simEvents.h"
#include "support/testSupport.h"

namespace
{
using textTest::TextTest;

// Places a graph named Graph at (20, 40), so with the usual height of 105 its bottom line is y
// 145. Values go in by script or by addDatum and are read back through datum(); drawing tests call
// draw() and then inspect the recorded primitives.
class GuiGraphCtrlTest : public TextTest
{
protected:
   GuiGraphCtrl* graph(Point2F extent = {100, 105})
   {
      GuiGraphCtrl* control = add<GuiGraphCtrl>("Graph", {20, 40}, extent);
      return control;
   }
   // The arguments are the plot and the sample, as in "2, 0", where sample 0 is the newest.
   F32 datum(const std::string& arguments) { return F32(std::atof(eval("return Graph.getDatum(" + arguments + ");").c_str())); }
   /// One draw of the control, the recorder's log holding only it.
   void draw(GuiGraphCtrl* control)
   {
      // Cleared right before the drawing, so that earlier frames or set-up calls leave nothing in
      // the recorded primitives.
      GLRecorder::clear();
      const Point2F at = control->localToGlobalCoord({0, 0});
      control->onRender(at, RectF{at, control->getExtent()});
   }
};

TEST_F(GuiGraphCtrlTest, ANewGraphHoldsZerosAndRefusesBadIdsAndSamples)
{
   graph();
   EXPECT_EQ(datum("0, 199"), 0.0f);
   struct Row
   {
      const char* arguments;
      const char* error;
   };
   // Samples run from 0 to 199 and plots from 0 to 5, so 200 and 6 are the first values past the
   // end. A refused read returns -1 and reports exactly one error.
   const Row rows[] = {{"0, 200", "Invalid sample."}, {"0, -1", "Invalid sample."}, {"6, 0", "Invalid plotID."},
                       {"-1, 0", "Invalid plotID."}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.arguments);
      testSupport::ConsoleCapture capture;
      EXPECT_EQ(datum(row.arguments), -1.0f);
      EXPECT_EQ(capture.at(ConsoleLevelError), std::vector<std::string>{row.error});
   }
}

TEST_F(GuiGraphCtrlTest, ValuesRollThroughTheWindowAndTheMaxNeverFalls)
{
   GuiGraphCtrl* control = graph();
   eval("Graph.addDatum(2, 5);");
   EXPECT_EQ(datum("2, 0"), 5.0f);
   EXPECT_EQ(datum("2, 1"), 0.0f);
   EXPECT_EQ(control->getPlot(2).graphMax, 5.0f);
   // A new plot's max is 1, not 0.
   EXPECT_EQ(control->getPlot(0).graphMax, 1.0f) << "other plots keep theirs";
   // With 199 newer values the 5 has moved to sample 199, the last place in the window; the next
   // value pushes it out.
   for (S32 i = 0; i < 199; i++)
      control->addDatum(2, F32(i));
   EXPECT_EQ(datum("2, 199"), 5.0f) << "the oldest of 200";
   EXPECT_EQ(datum("2, 0"), 198.0f);
   control->addDatum(2, -3);
   EXPECT_EQ(datum("2, 199"), 0.0f) << "the 5 went out of the window";
   EXPECT_EQ(datum("2, 0"), -3.0f);
   EXPECT_EQ(control->getPlot(2).graphMax, 198.0f);
   testSupport::ConsoleCapture capture;
   eval("Graph.addDatum(6, 1);");
   EXPECT_TRUE(capture.mentions("Invalid plotID."));
}

TEST_F(GuiGraphCtrlTest, MatchScaleGivesTheListedPlotsTheirLargestMax)
{
   GuiGraphCtrl* control = graph();
   control->addDatum(0, 3);
   control->addDatum(1, 8);
   eval("Graph.matchScale(0, 1);");
   EXPECT_EQ(control->getPlot(0).graphMax, 8.0f);
   EXPECT_EQ(control->getPlot(1).graphMax, 8.0f);
   control->addDatum(3, 20);
   testSupport::ConsoleCapture capture;
   // Plot 3 has a max of 20, and 7 is no plot. The ids must be checked before anything is written,
   // otherwise plot 0 would already have taken the 20.
   eval("Graph.matchScale(0, 3, 7);");
   EXPECT_TRUE(capture.mentions("Invalid plotID."));
   EXPECT_EQ(control->getPlot(0).graphMax, 8.0f) << "a bad id changes nothing";
}

TEST_F(GuiGraphCtrlTest, GraphTypeWordsAreMatchedWithoutCase)
{
   GuiGraphCtrl* control = graph();
   struct Row
   {
      const char* word;
      GuiGraphCtrl::GraphType type;
   };
   // The order matters for "lines": it is no known word, so plot 4 keeps the Point that the row
   // before it set.
   const Row rows[] = {{"bar", GuiGraphCtrl::Bar},       {"Bars", GuiGraphCtrl::Bar},
                       {"FILLED", GuiGraphCtrl::Filled}, {"point", GuiGraphCtrl::Point},
                       {"lines", GuiGraphCtrl::Point},   {"Polyline", GuiGraphCtrl::Polyline}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.word);
      testSupport::ConsoleCapture capture;
      eval(std::string("Graph.setGraphType(4, \"") + row.word + "\");");
      EXPECT_EQ(control->getPlot(4).type, row.type);
      EXPECT_TRUE(capture.lines().empty()) << "an unknown word is ignored silently";
   }
}

TEST_F(GuiGraphCtrlTest, PlotsDrawOneBatchEachAcrossTheWidth)
{
   struct Row
   {
      F32 width;
      S32 samples;
      S32 spacing;
   };
   // Up to the 200 stored samples are drawn: 100 pixels hold 100 samples one pixel apart, 400
   // pixels hold all 200 two pixels apart.
   const Row rows[] = {{100, 100, 1}, {400, 200, 2}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.width);
      GuiGraphCtrl* control = graph({row.width, 105});
      control->addDatum(0, 5);
      control->addDatum(0, 2.5f);
      draw(control);
      const std::vector<drawingTest::Primitive> strips = drawingTest::recordedPrimitives(GL_LINE_STRIP);
      ASSERT_EQ(strips.size(), size_t(GuiGraphCtrl::PlotCount)) << "one line strip a plot";
      const std::vector<Point3F>& v = strips[0].vertices;
      ASSERT_EQ(v.size(), size_t(row.samples));
      // Max 5 over a height of 105: 20 pixels a unit; the bottom line is y 145.
      EXPECT_EQ(v[0].x, 20.0f) << "the newest at the left edge";
      // 2.5 * 20 = 50 pixels above the bottom line. The max itself reaches 100, so 5 of the 105
      // pixels stay free at the top.
      EXPECT_EQ(v[0].y, 145.0f - 50);
      EXPECT_EQ(v[1].x, F32(20 + row.spacing));
      EXPECT_EQ(v[1].y, 145.0f - 100);
      EXPECT_EQ(v[2].y, 145.0f);
      // The last sample's x is 20 + 99 = 119 at the narrow width and 20 + 199 * 2 = 418 at the
      // wide one.
      EXPECT_EQ(v.back().x, F32(20 + (row.samples - 1) * row.spacing));
      // The next row adds another control named Graph, so this one goes first.
      control->deleteObject();
   }
}

TEST_F(GuiGraphCtrlTest, BarsAndFilledAreasAreQuadsDownToTheBottomLine)
{
   GuiGraphCtrl* control = graph({100, 105});
   control->addDatum(1, 2);
   control->addDatum(1, 4);
   eval("Graph.setGraphType(1, bar); Graph.setGraphType(2, filled);");
   draw(control);
   const std::vector<drawingTest::Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
   // The other four plots keep their line type and add no quads. The ground comes first, so
   // quads[1] and quads[2] are plots 1 and 2 in order.
   ASSERT_EQ(quads.size(), 3u) << "the ground, then bars and the filled area, one batch each";
   EXPECT_EQ(quads[0].vertices.size(), 4u);
   EXPECT_EQ(quads[0].colors[0], (ColorI{255, 255, 255, 128})) << "a translucent white ground";
   // Plot 1's max is 4: 25 pixels a unit.
   const std::vector<Point3F>& bar = quads[1].vertices;
   ASSERT_EQ(bar.size(), 100u * 4);
   // The newest value 4 is 100 pixels high, 145 - 100 = 45, and the 2 before it reaches 145 - 50 =
   // 95. Each bar spans from the previous sample's x to its own, so the first has both sides at x
   // 20.
   const Point3F firstBar[4] = {{20, 45, 0}, {20, 45, 0}, {20, 145, 0}, {20, 145, 0}};
   const Point3F secondBar[4] = {{20, 95, 0}, {21, 95, 0}, {21, 145, 0}, {20, 145, 0}};
   for (U32 i = 0; i < 4; i++)
   {
      EXPECT_EQ(bar[i], firstBar[i]) << "the first bar has no width, corner " << i;
      EXPECT_EQ(bar[4 + i], secondBar[i]) << "corner " << i;
   }
   const std::vector<Point3F>& filled = quads[2].vertices;
   EXPECT_EQ(filled.size(), (99u + 1) * 4) << "99 quads and the closing one";
}

TEST_F(GuiGraphCtrlTest, AnAutoPlotVariableIsSampledOnlyWhileDrawn)
{
   GuiGraphCtrl* control = graph();
   eval("$graphFrames = 7; Graph.addAutoPlot(0, \"$graphFrames\", 1000);");
   // Adding the auto plot sets the variable back to 0, so the 7 counted before is never plotted.
   EXPECT_STREQ(Con::getVariable("$graphFrames"), "0");
   eval("$graphFrames = 3;");
   draw(control);
   EXPECT_EQ(datum("0, 0"), 0.0f) << "not a second since the last sample";
   // One past the interval of 1000, so the next drawing is due to take a sample.
   Sim::advanceTime(1001);
   draw(control);
   EXPECT_EQ(datum("0, 0"), 3.0f);
   // Taking a sample resets the variable, so a script that counts up in it starts afresh for each
   // interval.
   EXPECT_STREQ(Con::getVariable("$graphFrames"), "0");
   eval("$graphFrames = 4;");
   draw(control);
   EXPECT_EQ(datum("0, 0"), 3.0f) << "at most one sample an interval";
   // No sample was due, so the variable is not reset and the count goes on.
   EXPECT_STREQ(Con::getVariable("$graphFrames"), "4");
   Sim::advanceTime(1001);
   // The interval is over, but samples are taken in onRender, and nothing draws the graph before
   // the check.
   eval("$graphFrames = 9;");
   EXPECT_EQ(datum("0, 0"), 3.0f) << "nothing while not drawn";
   eval("Graph.removeAutoPlot(0);");
   Sim::advanceTime(1001);
   draw(control);
   EXPECT_EQ(datum("0, 0"), 3.0f) << "removed: no more samples";
   // The 9 is still there, which shows that the removed plot neither reads nor resets the
   // variable.
   EXPECT_STREQ(Con::getVariable("$graphFrames"), "9");
   EXPECT_TRUE(control->isActive()) << "awake graphs are active";
}
} // namespace
