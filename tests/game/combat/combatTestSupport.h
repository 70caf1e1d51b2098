// Combat tests: the character fixture with level rows of two character
// types, the attacks and items the rows and inventories name, the sets the
// combat rules look in, and helpers for characters, inventories, banks and
// ticks.
//
// "Hero" rows (data block HeroData): levels 1, 2, 3 at 0, 100 and 300
// experience, hit points 100, 120, 150, speed 2; "attack1" Slash (4 points,
// 2 s), "attack2" Whirl (a special attack, 6 points, 3 s).
// "Goblin" rows (GoblinData): levels 1, 2, 3 at 0, 50 and 150, hit points
// 40, 50, 60, speed 1; "attack1" Claw (3 points, 3 s).
// Script objects: the attacks Slash (Attack), Whirl
// (SpecialSingleTargetAttack), Claw (SingleTargetAttack), Duo and Trio
// (TeamUpSpecialAttack), Blast (AreaAttack), the item block Potion and the
// set InitiativeTimerGroup.
#pragma once

#include "game/combat/attack.h"
#include "game/combat/combatDirector.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/inventory.h"
#include "game/combat/levelStats.h"
#include "game/combat/party.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"

namespace combatTest
{
class CombatTest : public playerTest::PlayerTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// Runs script text; its result.
   static std::string eval(const std::string& text);
   /// count ticks of the tickables, 32 ms each.
   static void ticks(int count);
   /// A registered server character of type Hero or Goblin, named when given.
   playerTest::TestPlayer* hero(const char* name = nullptr, const Point3F& position = {});
   playerTest::TestPlayer* goblin(const char* name = nullptr, const Point3F& position = {});
   /// A registered inventory, named when given.
   static Inventory* makeInventory(const char* name = nullptr);
   static Party* makeParty(const char* name = nullptr);
   /// A registered bank in InitiativeTimerGroup, attached to inventory for character.
   static InitiativeTimerBank* makeBank(Player* character, Inventory* inventory);
   /// The registered object of that name.
   template <class T> static T* named(const char* name) { return dynamic_cast<T*>(Sim::findObject(name)); }

   PlayerData* goblinData = nullptr;
};
} // namespace combatTest
