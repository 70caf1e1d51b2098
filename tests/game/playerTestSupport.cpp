/*
 * Sets up and takes down the character fixture: physics first, then the HeroData block, then the
 * script functions that log its callbacks. The call log is emptied last, so a test sees only the
 * calls it causes itself.
 */
#include "playerTestSupport.h"

#include "collision/odePhysics.h"
#include "console/console.h"

namespace playerTest
{
const std::initializer_list<const char*> CharacterCallbacks = {
   "onAnimStateChange", "onReachDestination", "onReachDestinationEarly", "onContactNotify",
   "animationDone",     "onStoppedByProximity", "onPlayerGhostCreated",
};

void PlayerTest::SetUp()
{
   ShapeBaseTest::SetUp();
   // The fixture's director is there for the tests that make it current.
   CombatDirector::current = nullptr;
   ASSERT_TRUE(odeInit());
   data = makeCharacterData("HeroData");
   ASSERT_NE(data, nullptr);
   shapeBaseTest::logCallbacks("HeroData", CharacterCallbacks);
   Con::evaluate("function Player::onDestinationChange(%this) { logCall(\"onDestinationChange\"); }");
   shapeBaseTest::clearCallLog();
}

void PlayerTest::TearDown()
{
   // Cleared before the base teardown, so the pointer does not outlive the fixture's own director.
   CombatDirector::current = nullptr;
   ShapeBaseTest::TearDown();
}

TestPlayer* PlayerTest::make(const Point3F& position)
{
   TestPlayer* player = makeCharacter(data, position);
   EXPECT_NE(player, nullptr);
   return player;
}
} // namespace playerTest
