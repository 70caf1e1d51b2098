// The layout controls of the game's screens: the letterbox's fitting, the
// movement zone's drift, bounce, wrap and glide, and the progress bar.
#include <cmath>

#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/game/guiLetterboxCtrl.h"
#include "gui/game/guiMovementZoneCtrl.h"
#include "gui/game/guiProgressCtrl.h"
#include "platform/platform.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::Primitive;

// Both movement zone tests measure a child's shift through drawnAt, from the recorded GL calls and
// not from the control's fields, so what they check is where the child's fill lands.
class HudLayoutTest : public ContainerTest
{
protected:
   /// Draws the zone's children once; where the child was drawn.
   static Point2F drawnAt(GuiMovementZoneCtrl* zone, GuiControl* child)
   {
      // Without the clear, quads[0] would still be the fill of an earlier draw, and the rows after
      // the first would read an old place.
      GLRecorder::clear();
      // The clip reaches from -1000 to 3000, so a child drawn outside the zone, such as one at x
      // -100, still lies within it.
      zone->renderChildControls({0, 0}, {{-1000, -1000}, {4000, 4000}});
      const std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
      EXPECT_FALSE(quads.empty());
      // EXPECT_FALSE records a failure but goes on, hence the second test for empty before
      // quads[0] is read. The first vertex serves as the fill's upper left corner; less the
      // child's own position it leaves the zone's offset alone.
      return quads.empty() ? Point2F{} : Point2F{quads[0].vertices[0].x, quads[0].vertices[0].y} - child->getPosition();
   }
};

TEST_F(HudLayoutTest, TheLetterboxKeepsItsAspectInsideWhatItIsGiven)
{
   // An untouched control shows the defaults that the rows below rely on when they name no mode or
   // aspect.
   GuiLetterboxCtrl* fresh = makeControl<GuiLetterboxCtrl>();
   EXPECT_EQ(fresh->mMode, GuiLetterboxCtrl::EitherFits);
   EXPECT_FLOAT_EQ(fresh->mAspect, 1.3333f);
   fresh->deleteObject();

   struct Row
   {
      const char* what;
      std::string fields;
      Point2F parentFrom;
      Point2F parentTo;
      RectF end;
   };
   // The side that follows is the leading one times or divided by 1.3333, rounded up: 720 x 1.3333
   // = 959.98 gives 960, 800 / 1.3333 = 600.02 gives 601. Either-fits centres the box: (1280 -
   // 960) / 2 = 160 and (1000 - 601) / 2 = 199.5. With one side leading, the other may outgrow the
   // parent, 751 in a height of 600, and the box stays at the origin.
   const Row rows[] = {
      {"either, too wide", "VertSizing = \"height\";", {800, 600}, {1280, 720}, {{160, 0}, {960, 720}}},
      {"either, too tall", "HorizSizing = \"width\";", {800, 600}, {800, 1000}, {{0, 199.5f}, {800, 601}}},
      {"width leads", "mode = \"width\"; HorizSizing = \"width\";", {800, 600}, {1000, 600}, {{0, 0}, {1000, 751}}},
      {"height leads", "mode = \"height\"; VertSizing = \"height\";", {800, 600}, {800, 300}, {{0, 0}, {400, 300}}},
      {"no aspect passes it on", "aspect = 0; HorizSizing = \"width\"; VertSizing = \"height\";", {800, 600},
       {1280, 720}, {{0, 0}, {1280, 720}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiControl* parent = add({0, 0}, row.parentFrom);
      // MinExtent is zero so that no minimum size can stand in for a result of the fitting.
      eval("new GuiLetterboxCtrl(Box) { Position = \"0 0\"; Extent = \"800 600\"; MinExtent = \"0 0\"; " +
           row.fields + " };");
      GuiLetterboxCtrl* box = nullptr;
      ASSERT_TRUE(Sim::findObject("Box", box));
      // The box has to join while the parent still has its starting size, because the parent's
      // resize is what drives the box through its sizing flags.
      parent->addObject(box);
      parent->resize({0, 0}, row.parentTo);
      EXPECT_EQ(box->getPosition(), row.end.point);
      EXPECT_EQ(box->getExtent(), row.end.extent);
      // The box goes with its parent, which frees the name Box for the next row's lookup.
      parent->deleteObject();
   }

   GuiLetterboxCtrl* box = add<GuiLetterboxCtrl>({0, 0}, {0, 0});
   box->resize({5, 5}, {300, 100});
   EXPECT_EQ(box->getExtent(), (Point2F{300, 100})) << "no size yet: passed through";
   // Now the box has a size, so the same request is fitted: 100 x 1.3333 = 133.3, rounded up to
   // 134.
   box->resize({0, 0}, {300, 100});
   EXPECT_EQ(box->getExtent(), (Point2F{134, 100}));
   EXPECT_EQ(box->getPosition(), (Point2F{83, 0})) << "centred in the request";
}

TEST_F(HudLayoutTest, AFreeChildBouncesAcrossTheZoneOrWrapsRoundIt)
{
   GuiMovementZoneCtrl* zone = add<GuiMovementZoneCtrl>({0, 0}, {400, 100}, nullptr, "Zone");
   // drawnAt finds the child by its fill, so the child needs an opaque profile that paints one.
   eval("new GuiControlProfile(Cloud) { opaque = true; fillColor = \"255 255 255 255\"; };");
   GuiControl* cloud = add({0, 0}, {100, 20}, zone);
   cloud->setControlProfile(dynamic_cast<GuiControlProfile*>(Sim::findObject("Cloud")));
   eval("Zone.direction = \"50 0\";");
   zone->resize({0, 0}, {400, 100});
   struct Row
   {
      bool wrap;
      U32 at;
      F32 x;
   };
   // 300 pixels of room at 50 a second: right for 6 s, left for 6 s; wrapped,
   // one round of 400 + 100 pixels lasts 10 s.
   const Row rows[] = {{false, 0, 0},     {false, 3000, 150}, {false, 6000, 300}, {false, 9000, 150},
                       {false, 12000, 0}, {true, 0, -100},    {true, 2000, 0},    {true, 9000, 350},
                       {true, 10000, -100}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << (row.wrap ? "wrapped " : "bounced ") << row.at);
      zone->mWrap = row.wrap;
      // The start is moved back instead of the clock forward, so no row depends on the one before.
      // At 9000 ms the child has gone 450 pixels: bounced, that is 150 past the 300 of room and so
      // back at 150; wrapped, it is -100 + 450 = 350.
      zone->mMoveStart = Platform::getVirtualMilliseconds() - row.at;
      EXPECT_EQ(drawnAt(zone, cloud).x, row.x);
   }
   // Nothing to divide by: a child as wide as the zone stays with the offset; a zone and child of no size wrap to 0.
   zone->mWrap = false;
   cloud->resize({0, 0}, {400, 20});
   zone->mMoveStart = Platform::getVirtualMilliseconds() - 1000;
   EXPECT_EQ(zone->childOffset(50, 400, 400), 50);
   zone->mWrap = true;
   EXPECT_EQ(zone->childOffset(50, 0, 0), 0);
   EXPECT_TRUE(std::isfinite(drawnAt(zone, cloud).x));
}

TEST_F(HudLayoutTest, APathChildGlidesThroughItsMiddlePointToItsEnd)
{
   GuiMovementZoneCtrl* zone = add<GuiMovementZoneCtrl>({0, 0}, {400, 100}, nullptr, "Zone");
   eval("new GuiControlProfile(Cloud) { opaque = true; fillColor = \"255 255 255 255\"; };");
   GuiControl* cloud = add({0, 0}, {40, 20}, zone);
   cloud->setControlProfile(dynamic_cast<GuiControlProfile*>(Sim::findObject("Cloud")));
   eval("Zone.specificPoint0 = \"0 0\"; Zone.specificMidPoint = \"100 50\"; Zone.specificPoint1 = \"300 0\";"
        "Zone.startAutoSlideTo(2000, 1);");
   struct Row
   {
      U32 at;
      Point2F offset;
   };
   // Each leg takes half the time whatever its length: 500 ms is half of the first leg, (50, 25),
   // and 1500 ms half of the longer second, 100 + 200 / 2 = 200 across. After 2000 ms the child
   // stays at the end.
   const Row rows[] = {{0, {0, 0}}, {500, {50, 25}}, {1000, {100, 50}}, {1500, {200, 25}}, {2000, {300, 0}},
                       {5000, {300, 0}}};
   for (const Row& row : rows)
   {
      zone->mMoveStart = Platform::getVirtualMilliseconds() - row.at;
      EXPECT_EQ(drawnAt(zone, cloud), row.offset) << row.at;
   }
   // A share set by hand is clamped to 0..1 and takes over from the glide.
   eval("Zone.setSlidePCT(1.5);");
   EXPECT_EQ(zone->mSpecificPointPCT, 1);
   EXPECT_EQ(zone->mAutoSlideTime, 0u) << "the glide stops";
   eval("Zone.setSlidePCT(-3);");
   EXPECT_EQ(zone->mSpecificPointPCT, 0);
}

TEST_F(HudLayoutTest, TheProgressBarFillsItsShareOfTheWidth)
{
   // The odd width of 201 shows the rounding: half is 100.5 and a quarter 50.25, and both lose the
   // fraction.
   eval("new GuiControlProfile(Progress) { fillColor = \"10 200 30 255\"; fontType = \"Arial\"; fontSize = 12; };"
        "new GuiProgressCtrl(Bar) { Profile = Progress; Extent = \"201 20\"; };");
   GuiProgressCtrl* bar = nullptr;
   ASSERT_TRUE(Sim::findObject("Bar", bar));
   content->addObject(bar);
   struct Row
   {
      const char* value;
      const char* reads;
      F32 filled;
   };
   // Values are clamped to 0..1 before they are read back, and text that is no number counts as 0.
   const Row rows[] = {{"0.5", "0.5", 100}, {"2", "1", 201}, {"-1", "0", 0}, {"lots", "0", 0}, {"0.25", "0.25", 50}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.value);
      eval(std::string("Bar.setValue(\"") + row.value + "\");");
      EXPECT_EQ(eval("return Bar.getValue();"), row.reads);
      GLRecorder::clear();
      bar->onRender({0, 0}, {{0, 0}, {800, 600}});
      const std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
      // The fill is recognised by its colour, so a quad drawn for something else does not pass for
      // progress in an empty bar.
      const bool fills = !quads.empty() && quads[0].colors[0] == ColorI{10, 200, 30, 255};
      EXPECT_EQ(fills, row.filled > 0);
      // With the bar drawn at x 0, the right edge of the fill, vertex 2, equals the filled width.
      if (fills)
         EXPECT_EQ(quads[0].vertices[2].x, row.filled);
   }
   eval("$loading = 0.75; Bar.Variable = \"$loading\";");
   bar->preRender();
   EXPECT_EQ(eval("return Bar.getValue();"), "0.75") << "the bound variable leads";
}
} // namespace
