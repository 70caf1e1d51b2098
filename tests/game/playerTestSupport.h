// Character tests: the shape base fixture with the physics bridge running,
// a character data block ("HeroData") on the demo's character shape, and
// the log of the character callbacks.
#pragma once

#include "game/combat/combatDirector.h"
#include "playerTestObjects.h"
#include "shapeBaseTestSupport.h"

namespace playerTest
{
/// The data-block callbacks a character makes, logged for "HeroData".
extern const std::initializer_list<const char*> CharacterCallbacks;

class PlayerTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A server character on HeroData at position.
   TestPlayer* make(const Point3F& position = {});

   PlayerData* data = nullptr;
   /// Set as CombatDirector::current by tests that need one.
   CombatDirector director;
};
} // namespace playerTest
