// The game's tables of console variables, in the Windows link: their type
// ids are handed out as the types are constructed, and this link builds the
// tables in another order than the Linux one, so each variable must reach
// its engine storage through its own type.
#include <gtest/gtest.h>

#include "console/console.h"
#include "game/collisionTest.h"
#include "game/gameFunctions.h"
#include "game/shapeBase.h"
#include "game/shapeBaseStats.h"
#include "windowsTestSupport.h"

TEST(WindowsBindings, TheGameTablesBindEachVariableToItsStorage)
{
   winTest::clearLines();
   gameBindVariables();
   ShapeBase::consoleInit();
   EXPECT_TRUE(winTest::gErrors.empty()) << winTest::gErrors.front();

   // Read through the type: the stored values as their types write them.
   const struct
   {
      const char* name;
      const char* value;
   } reads[] = {
      {"$Collision::boxSize", "2"},           {"$Collision::renderAlways", "0"},
      {"$Collision::testClippedPolyList", "0"}, {"$SB::DFDec", "0.007"},
      {"$quorl::noCombat", "0"},              {"$BlockDamagePCTMax", "0.35"},
   };
   for (const auto& read : reads)
      EXPECT_STREQ(Con::getVariable(read.name), read.value) << read.name;

   // Written through the type: the engine sees the script's value.
   Con::setVariable("$Collision::renderAlways", "1");
   Con::setVariable("$Collision::boxSize", "3.5");
   Con::setVariable("$quorl::noCombat", "1");
   Con::setVariable("$SB::WODec", "0.25");
   EXPECT_TRUE(CollisionTest::settings.renderAlways);
   EXPECT_EQ(CollisionTest::settings.boxSize, 3.5f);
   EXPECT_TRUE(gCombatTuning.noCombat);
   EXPECT_EQ(gCombatTuning.whiteOutDecay, 0.25f);
   CollisionTest::settings = {};
   gCombatTuning = {};
}
