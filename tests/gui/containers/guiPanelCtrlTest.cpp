// GuiPanelCtrl and GuiPanelTemplate: the frame's pieces and their scaling,
// the draw order around the children, small panels, templates at wake and
// clearing the bitmap.
#include "dgl/drawingTestSupport.h"
#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "platform/platformVideo.h"

namespace
{
using drawingTest::Primitive;

// These two colours repeat the ones panel() writes into its script. drawn() compares against them
// to tell the pieces apart, so the two places have to change together.
constexpr ColorI Background{200, 0, 0, 255};
constexpr ColorI Edge{0, 200, 0, 255};

// Fixture for the panel. panel() builds one with a skin, two distinct colours and an opaque child,
// and drawn() turns a render into a string of letters, so a test can compare the set of pieces and
// their order at once.
class GuiPanelTest : public containersTest::ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      skin = testFolder() + "/panel.png";
      guiTest::writeSkinPng(skin, {{{62}, 62}}); // 64 x 64
      // The opaque child shows up in the recording as a plain fill, which marks the moment the
      // children are drawn.
      makeProfile("ChildProfile", "opaque = true; fillColor = \"0 0 200 255\";");
   }
   void TearDown() override
   {
      // The scaling test changes the video mode. The mode is reset first because the scale is
      // worked out from it, and both are done so that later tests start from the usual scale.
      Video::resetCurrentMode();
      Video::updateResolutionScale();
      ContainerTest::TearDown();
   }

   GuiPanelCtrl* panel(const std::string& fields)
   {
      // The caller's fields come after the defaults and before the child, so a row can replace the
      // extent or a colour just by setting it again.
      eval("new GuiPanelCtrl(Panel) { Position = \"0 0\"; Extent = \"200 100\"; bitmap = \"" + skin +
           "\"; backgroundColor = \"200 0 0 255\"; edgeColor = \"0 200 0 255\"; " + fields +
           " new GuiControl(Child) { Profile = ChildProfile; Position = \"4 4\"; Extent = \"20 20\"; }; };"
           "Content.addGuiControl(Panel);");
      GuiPanelCtrl* p = nullptr;
      Sim::findObject("Panel", p);
      return p;
   }

   /// One letter per drawn piece: b background, e edge or corner, f a plain fill.
   static std::string drawn(GuiPanelCtrl* p)
   {
      GLRecorder::clear();
      p->onRender({0, 0}, {{0, 0}, {800, 600}});
      std::string letters;
      // The pieces are read in the order they were recorded. Plain fills are quads and skin pieces
      // are triangle fans, told apart by the colour of their first corner. A fan of another colour
      // becomes a question mark, which fails the comparison.
      for (const Primitive& prim : drawingTest::recordedPrimitives())
      {
         if (prim.mode == GL_QUADS)
            letters += 'f';
         else if (prim.mode == GL_TRIANGLE_FAN)
            letters += prim.colors[0] == Background ? 'b' : prim.colors[0] == Edge ? 'e' : '?';
      }
      return letters;
   }

   std::string skin;
};

TEST_F(GuiPanelTest, TheFrameDrawsBeforeOrAfterTheChildrenOrNotAtAll)
{
   struct Row
   {
      const char* order;
      std::string extent;
      std::string fields;
      const char* letters;
   };
   // A full frame is four edges and four corners, hence eight letters e. At 20 x 20 two corners of
   // 16 already need 32, so no edge is left and four remain. A colour with an alpha of 0 removes
   // its pieces altogether.
   const Row rows[] = {
      {"Off", "200 100", "", "bf"},
      {"BeforeChildren", "200 100", "", "beeeeeeeef"},
      {"AfterChildren", "200 100", "", "bfeeeeeeee"},
      {"BeforeChildren", "20 20", "", "beeeef"}, // no edge has room, the corners still draw
      {"BeforeChildren", "200 100", "edgeColor = \"0 200 0 0\";", "bf"},
      {"BeforeChildren", "200 100", "backgroundColor = \"200 0 0 0\";", "eeeeeeeef"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(std::string(row.order) + " " + row.extent + " " + row.fields);
      // MinExtent comes before Extent, so the 20 x 20 row is not held to a larger minimum.
      GuiPanelCtrl* p = panel(std::string("foregroundDrawOrder = \"") + row.order + "\"; MinExtent = \"1 1\"; " +
                              "Extent = \"" + row.extent + "\"; " + row.fields);
      EXPECT_EQ(drawn(p), row.letters);
      p->deleteObject();
   }
}

TEST_F(GuiPanelTest, EdgeScalingFollowsTheGuiScale)
{
   struct Row
   {
      U32 width, height;
      bool scaling;
      F32 edge;
   };
   // The edge is 16 at a scale of 1. The scale is the smaller of the width and 1.6 times the
   // height, over 1280. For 1600 x 1200 that is 1600 / 1280 = 1.25, so 20; for 1920 x 1080 it is
   // 1728 / 1280 = 1.35, so 21.6.
   const Row rows[] = {
      {1600, 1200, true, 20},   // 1600 / 1280
      {1920, 1080, true, 21.6f}, // 1080 x 1.6 / 1280
      {1920, 1080, false, 16},
   };
   for (const Row& row : rows)
   {
      // The mode and then the scale are set before the panel is built and drawn, so the drawing
      // meets the new scale.
      Video::setCurrentMode({row.width, row.height, 32}, false);
      Video::updateResolutionScale();
      GuiPanelCtrl* p = panel(std::string("edgeScaling = ") + (row.scaling ? "1" : "0") + ";");
      GLRecorder::clear();
      p->onRender({0, 0}, {{0, 0}, {800, 600}});
      const std::vector<Primitive> fans = drawingTest::recordedPrimitives(GL_TRIANGLE_FAN);
      // One background, four edges and four corners. The checks below index into the list, so a
      // wrong count has to end the test here.
      ASSERT_EQ(fans.size(), 9u);
      // Background, then top, bottom, left and right edges, then the corners.
      EXPECT_NEAR(containersTest::fanRect(fans[3]).extent.x, row.edge, 1e-3) << row.width << "x" << row.height;
      EXPECT_NEAR(containersTest::fanRect(fans[1]).extent.y, row.edge, 1e-3);
      EXPECT_NEAR(containersTest::fanRect(fans[5]).extent.x, row.edge, 1e-3) << "corners scale too";
      EXPECT_NEAR(containersTest::fanRect(fans[1]).point.x, row.edge, 1e-3) << "edges are inset by the edge size";
      p->deleteObject();
   }
}

TEST_F(GuiPanelTest, ATemplateReplacesTheSkinAtEveryWake)
{
   eval("new GuiPanelTemplate(Shared) { edgeSize = \"4 6\"; edgeColor = \"1 2 3 4\"; };");
   // The panel asks for an edge of 9 x 9, but the template is its profile and its 4 x 6 wins at
   // the first wake.
   GuiPanelCtrl* p = panel("Profile = Shared; edgeSize = \"9 9\";");
   EXPECT_EQ(p->getEdgeSize(), (Point2F{4, 6}));
   EXPECT_EQ(p->mSkin.edgeColor, (ColorI{1, 2, 3, 4}));
   EXPECT_FALSE(p->mSkinTexture) << "a template without a bitmap drops the panel's own";

   p->setEdgeSize({12, 12});
   // Taking the panel out of the content and putting it back makes it sleep and wake again, which
   // copies the template once more.
   content->removeObject(p);
   content->addObject(p);
   EXPECT_EQ(p->getEdgeSize(), (Point2F{4, 6})) << "own changes last only until the next wake";
}

TEST_F(GuiPanelTest, ClearingTheBitmapFallsBackToAPlainFill)
{
   GuiPanelCtrl* p = panel("");
   EXPECT_TRUE(p->mSkinTexture);
   EXPECT_EQ(eval("return Panel.bitmap;"), skin);
   eval("Panel.bitmap = \"\";");
   EXPECT_FALSE(p->mSkinTexture);
   EXPECT_EQ(drawn(p), "ff") << "the background as a fill, no frame, then the child";
   // A file that cannot be loaded leaves the panel in the same state as an empty name: no texture
   // and a plain fill.
   eval("Panel.bitmap = \"no/such/skin.png\";");
   EXPECT_FALSE(p->mSkinTexture);
   EXPECT_EQ(drawn(p), "ff");
}
} // namespace
