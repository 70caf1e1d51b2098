// Both scene graphs with real GL under a private Xvfb: the scene render's
// visit and draw order and its pixels, the light manager's script dump, and
// server-side scoping.
#include <algorithm>
#include <memory>

#include "console/console.h"
#include "dgl/glState.h"
#include "sceneGraphTestSupport.h"
#include "support/testSupport.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

using namespace sceneGraphTest;

namespace
{
// Renders a small scene into a real window and compares the log of prepared and drawn images with
// the pixels that result. The same test then dumps the client graph's light manager from script
// and scopes objects on the server graph. The window has to be open before the base fixture's
// SetUp, since GL calls need a context.
class SceneGraphDisplayTest : public SceneGraphFixture
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Scene Test")) << SDL_GetError();
      // Set before the base SetUp runs, so that it leaves the real GL in place.
      useRecorder = false;
      SceneGraphFixture::SetUp();
   }

   /// The red of the back buffer's pixel at (x, y) in GL window coordinates.
   static U8 redAt(S32 x, S32 y)
   {
      const std::unique_ptr<GBitmap> pixel(testSupport::readBackBuffer(x, y, 1, 1));
      return testSupport::pixelAt(*pixel, 0, 0).red;
   }

   videoTest::GameWindow window;
};

std::vector<NetObject*>& scoped()
{
   static std::vector<NetObject*> list;
   return list;
}
void recordScope(NetConnection*, NetObject* object) { scoped().push_back(object); }

TEST_F(SceneGraphDisplayTest, RenderDumpAndScope)
{
   const S32 Point = SceneRenderImage::ImagePointSorted;
   LoggingObject* ahead = place("ahead", {0, 10, 0});
   ahead->images = {{true, Point, 0, 0}, {false, SceneRenderImage::ImageOpaque, 0, 0}};
   ahead->drawQuad = true;
   place("farther", {3, 30, 0})->images = {{true, Point, 0, 0}};
   place("behind", {0, -10, 0})->images = {{false, SceneRenderImage::ImageOpaque, 0, 0}};
   // Server objects never reach the client render.
   place("server", {0, 12, 0}, 1, true)->setNetFlags(NetObject::Ghostable);

   GL::ClearColor(0, 0, 0, 1);
   GL::Clear(GL_COLOR_BUFFER_BIT);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   // Sorted because the order of the visits is not part of the check; the draw order below is.
   std::vector<std::string> prepared = logged("prep ");
   std::sort(prepared.begin(), prepared.end());
   EXPECT_EQ(prepared, (std::vector<std::string>{"ahead", "farther"}));
   // ahead.1 is opaque and comes first. The two point-sorted images follow from far to near, y 30
   // before y 10.
   EXPECT_EQ(logged("draw "), (std::vector<std::string>{"ahead.1", "farther.0", "ahead.0"}));
   EXPECT_EQ(redAt(400, 300), 255) << "the quad ahead covers the middle";
   EXPECT_EQ(redAt(5, 5), 0);
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), 1u);

   ManagedLight light;
   light.type = LightSpot;
   light.position = {1, 2, 3};
   gClientSceneGraph->getLightManager().addLight(&light);
   {
      testSupport::ConsoleCapture capture;
      Con::evaluate("dumpLightManager();");
      EXPECT_TRUE(capture.mentions("- Light manager dump ---------------------------------------"));
      EXPECT_TRUE(capture.mentions("[000] type: Spot"));
      EXPECT_TRUE(capture.mentions("      position: { 1.000, 2.000, 3.000 }"));
      EXPECT_TRUE(capture.mentions("      shadowCaster: false"));
   }
   // The light is a local, so it must leave the manager before it goes out of scope.
   gClientSceneGraph->getLightManager().removeLight(&light);

   scoped().clear();
   // The scope function is static and shared by both graphs, so it is put back after the call.
   const SceneGraph::ScopeFunction saved = SceneGraph::scopeFunction;
   SceneGraph::scopeFunction = recordScope;
   LoggingObject* distant = place("distant", {0, 900, 0}, 1, true);
   distant->setNetFlags(NetObject::Ghostable);
   gServerSceneGraph->scopeVisibleObjects({0, 0, 0}, 100, nullptr);
   SceneGraph::scopeFunction = saved;
   // objects[3] is "server", the fourth one placed. The client objects belong to the other graph,
   // and "distant" lies at 900, beyond the reach of 100.
   EXPECT_EQ(scoped(), (std::vector<NetObject*>{objects[3]}));
}
} // namespace
