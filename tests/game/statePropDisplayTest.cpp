// The demo's chest drawn by Mesa under a private Xvfb through the client
// scene graph, seen from the front: the point above the back of the chest
// shows the background while it is closed and the lid once it is open.
// The frames are kept as STATE_PROP_SCREEN_OUTPUT-closed.png and -open.png
// in the build folder.
#include <memory>

#include "core/fileStream.h"
#include "core/iTickable.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "statePropTestObjects.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using shapeBaseTest::Height;
using shapeBaseTest::Width;
using StatePropDisplayTest = shapeBaseTest::ShapeDisplayTest;

constexpr ColorI Wood{170, 110, 60, 255};
} // namespace

TEST_F(StatePropDisplayTest, TheLidShowsAboveTheChestOnceItIsOpen)
{
   for (bool clamp : {false, true})
      textures.emplace_back("quorl/data/shapes/chest", shaderTest::solidBitmap(2, 2, {Wood}), TextureType::Mesh, clamp);
   ASSERT_NE(shapeBaseTest::fileShapeResource("quorl/data/shapes/chest.dts", shapeBaseTest::demoShape("chest.txt")),
             nullptr);
   Con::evaluate("datablock StatePropState(ShownClosed) { name = \"Closed\"; sequenceName = \"open\"; firstFrame = 0; "
                 "lastFrame = 0; };"
                 "datablock StatePropState(ShownOpen) { name = \"Open\"; sequenceName = \"open\"; firstFrame = 30; "
                 "lastFrame = 30; };"
                 "datablock StateProp(ShownChest) { shapeName = \"quorl/data/shapes/chest.dts\"; states[0] = ShownClosed; "
                 "states[1] = ShownOpen; };");
   StateProp* prop = dynamic_cast<StateProp*>(Sim::findObject("ShownChest"));
   ASSERT_NE(prop, nullptr);
   StatePropInstance* server = new StatePropInstance;
   ASSERT_TRUE(server->registerObject());
   Sim::getRootGroup()->addObject(server);
   server->setProp(prop);
   StatePropInstance* ghost = new statePropTest::StatePropGhost(server);
   ghost->setProp(prop);
   ghost->setStateName("Closed");
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);

   light.type = LightPoint;
   light.position = {1, -4, 4};
   light.radius = 40;
   light.color = {1, 1, 1, 1};
   gClientSceneGraph->getLightManager().addLight(&light);
   setUpView({0, -3, 0.6f}, 0);
   // Above the back of the body, where only the raised lid reaches.
   const Point3F aboveBack{0, 0.3f, 0.8f};
   const Point2I probe = onScreen(aboveBack);

   ColorI seen[2];
   const char* names[2] = {"closed", "open"};
   for (int open = 0; open < 2; open++)
   {
      if (open)
         ghost->setStateName("Open");
      ITickable::processTickables(32);
      GL::ClearColor(shapeBaseTest::Ground.red / 255.0f, shapeBaseTest::Ground.green / 255.0f,
                     shapeBaseTest::Ground.blue / 255.0f, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      GL::Enable(GL_DEPTH_TEST);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      GL::Disable(GL_DEPTH_TEST);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
      std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
      ASSERT_TRUE(screen);
      FileStream out;
      const std::string file = std::string(STATE_PROP_SCREEN_OUTPUT) + "-" + names[open] + ".png";
      EXPECT_TRUE(out.open(file.c_str(), File::FileWrite) && screen->writePNG(out)) << file;
      seen[open] = at(*screen, probe);
      // The body shows in both frames: neither is blank.
      const ColorI body = at(*screen, onScreen({0, -0.35f, 0.25f}));
      EXPECT_FALSE(isGround(body)) << names[open] << ": " << text(body);
   }
   EXPECT_TRUE(isGround(seen[0])) << "closed: " << text(seen[0]);
   EXPECT_FALSE(isGround(seen[1])) << "open: " << text(seen[1]);
}
