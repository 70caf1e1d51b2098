// The ring under a selected enemy drawn by Mesa under a private Xvfb: a
// character's client object in the client scene, seen from straight above,
// marked selected and hostile in the combat ring mode, shows a red quad
// two units across at its feet and turns its outline red; the ground lies
// beyond it. The frame is kept as PLAYER_RING_SCREEN_OUTPUT in the build folder.
#include <memory>

#include "collision/odePhysics.h"
#include "core/fileStream.h"
#include "playerTestObjects.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using shapeBaseTest::Height;
using shapeBaseTest::Width;
using PlayerRingDisplayTest = shapeBaseTest::ShapeDisplayTest;

bool isRed(const ColorI& c) { return c.red > 150 && c.green < 90 && c.blue < 90; }
} // namespace

TEST_F(PlayerRingDisplayTest, ASelectedEnemyHasARedRingAtItsFeetAndARedOutline)
{
   ASSERT_TRUE(odeInit());
   PlayerData* data = playerTest::makeCharacterData("RingFoe");
   ASSERT_NE(data, nullptr);
   playerTest::TestPlayer* server = playerTest::makeCharacter(data, {0, 0, 0});
   ASSERT_NE(server, nullptr);
   playerTest::TestPlayer* client = playerTest::makeClientOf(server);
   ASSERT_NE(client, nullptr);
   for (playerTest::TestPlayer* copy : {server, client})
   {
      copy->mSelectionRingMode = 2;
      copy->mSelected = true;
      copy->mSelectedFriendly = false;
   }

   setUpView({0, 0, 20}, 1.5707964f);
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
   EXPECT_TRUE(out.open(PLAYER_RING_SCREEN_OUTPUT, File::FileWrite) && screen->writePNG(out))
      << PLAYER_RING_SCREEN_OUTPUT;

   // The quad's corners lie one unit out on both axes; the body covers its middle.
   for (const Point3F& inside : {Point3F{0.8f, 0.8f, 0}, Point3F{-0.8f, 0.8f, 0}, Point3F{-0.8f, -0.8f, 0},
                                 Point3F{0.8f, -0.8f, 0}})
   {
      const ColorI c = at(*screen, onScreen(inside));
      EXPECT_TRUE(isRed(c)) << inside.x << " " << inside.y << ": " << text(c);
   }
   for (const Point3F& outside : {Point3F{1.5f, 1.5f, 0}, Point3F{-1.6f, 0, 0}, Point3F{0, -1.6f, 0}})
   {
      const ColorI c = at(*screen, onScreen(outside));
      EXPECT_TRUE(isGround(c)) << outside.x << " " << outside.y << ": " << text(c);
   }
   EXPECT_TRUE(server->isOutlineOn());
   EXPECT_FLOAT_EQ(server->getOutlineColor().red, 0.75f);
   EXPECT_FLOAT_EQ(server->getOutlineColor().green, 0.25f);
}
