// The attack debug renderer drawn by Mesa under a private Xvfb: an area
// attack of radius 10 aimed at a character 5 east of its attacker shows
// the renderer its disc; over the local game the renderer's ghost draws it
// in the client scene, seen from straight above: red inside the radius
// around the target, the ground beyond it. The frame is kept as
// ATTACK_DEBUG_SCREEN_OUTPUT in the build folder.
#include <memory>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "game/combat/attack.h"
#include "game/combat/attackDebugRenderer.h"
#include "playerTestObjects.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using shapeBaseTest::Height;
using shapeBaseTest::Width;
using AttackDebugRendererDisplayTest = shapeBaseTest::ShapeDisplayTest;

bool isRed(const ColorI& c) { return c.red > 200 && c.green < 60 && c.blue < 60; }
} // namespace

TEST_F(AttackDebugRendererDisplayTest, TheDiscOfAnAreaAttackIsDrawnAroundItsTarget)
{
   ASSERT_TRUE(odeInit());
   PlayerData* data = playerTest::makeCharacterData("DebugFighter");
   ASSERT_NE(data, nullptr);
   Player* attacker = playerTest::makeCharacter(data, {0, 0, 0});
   Player* target = playerTest::makeCharacter(data, {5, 0, 0});
   ASSERT_TRUE(attacker && target);
   attacker->assignName("Thrower");
   target->assignName("Struck");
   Con::evaluate("new Party(StruckParty); StruckParty.addMember(Struck);"
                 "new AreaAttack(DebugQuake) { radius = 10; };"
                 "new AttackDebugRenderer(DebugDisc);"
                 "DebugQuake.setTargetPosition(Struck);"
                 "DebugQuake.attackTrigger(Thrower, StruckParty, false, 0, DebugDisc);");
   AttackDebugRenderer* renderer = dynamic_cast<AttackDebugRenderer*>(Sim::findObject("DebugDisc"));
   ASSERT_NE(renderer, nullptr);
   ASSERT_EQ(renderer->getPoints().size(), 3u * AreaAttack::DiscTriangles);

   ASSERT_TRUE(connect());
   server->activateGhosting();
   frames(20);
   const S32 index = server->getGhostIndex(renderer);
   ASSERT_GE(index, 0) << "scope always: every client has it";
   AttackDebugRenderer* ghost = dynamic_cast<AttackDebugRenderer*>(client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isActive());
   EXPECT_EQ(ghost->getPoints(), renderer->getPoints());

   setUpView({5, 0, 40}, 1.5707964f);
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
   EXPECT_TRUE(out.open(ATTACK_DEBUG_SCREEN_OUTPUT, File::FileWrite) && screen->writePNG(out))
      << ATTACK_DEBUG_SCREEN_OUTPUT;

   for (const Point3F& inside : {Point3F{12, 0, 0.5f}, Point3F{5, 7, 0.5f}, Point3F{-1, -6, 0.5f}, Point3F{5, -8, 0.5f}})
   {
      const ColorI c = at(*screen, onScreen(inside));
      EXPECT_TRUE(isRed(c)) << inside.x << " " << inside.y << ": " << text(c);
   }
   for (const Point3F& outside : {Point3F{17, 0, 0.5f}, Point3F{5, 11.5f, 0.5f}, Point3F{-6.5f, 0, 0.5f}})
   {
      const ColorI c = at(*screen, onScreen(outside));
      EXPECT_TRUE(isGround(c)) << outside.x << " " << outside.y << ": " << text(c);
   }
}
