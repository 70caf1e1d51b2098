/*
 * Puts the game data of the combat tests in place and builds registered objects on top of it.
 * SetUp extends the player fixture: it ties two character data blocks to type names, then lets
 * script create the attacks, level rows and sets that those names lead to. The helpers lean on
 * this, as goblin needs goblinData and makeBank looks up InitiativeTimerGroup by name. GameState
 * and the timer id counter outlive a single test, so SetUp resets both.
 */
#include "combatTestSupport.h"

#include "console/console.h"
#include "core/iTickable.h"
#include "game/gameState.h"
#include "sim/simBase.h"

namespace combatTest
{
void CombatTest::SetUp()
{
   PlayerTest::SetUp();
   // Must match the name in the level rows below, which is how a character finds its stats.
   data->characterType = StringTable::insert("Hero");
   goblinData = playerTest::makeCharacterData("GoblinData");
   ASSERT_NE(goblinData, nullptr);
   goblinData->characterType = StringTable::insert("Goblin");
   // The two sets are created before the row functions are called, since each row is added to
   // LevelStatObjects.
   eval(R"(
      new Attack(Slash) { initiativePoints = 4; };
      new SpecialSingleTargetAttack(Whirl);
      new SingleTargetAttack(Claw);
      new TeamUpSpecialAttack(Duo);
      new TeamUpSpecialAttack(Trio);
      new AreaAttack(Blast);
      datablock CombatItemData(Potion) { closeDistance = 2; };
      new SimSet(InitiativeTimerGroup);
      new SimSet(LevelStatObjects);
      function heroRow(%level, %xp, %hp)
      {
         LevelStatObjects.add(new LevelStats() { name = "Hero"; level = %level; XP = %xp; hitPoints = %hp;
            combat = 3 + %level; speed = 2; attack1 = "Slash"; attack1InitiativePoints = 4;
            attack2 = "Whirl"; attack2InitiativePoints = 6; itemInitiativePoints = 2; });
      }
      function goblinRow(%level, %xp, %hp)
      {
         LevelStatObjects.add(new LevelStats() { name = "Goblin"; level = %level; XP = %xp; hitPoints = %hp;
            speed = 1; attack1 = "Claw"; attack1InitiativePoints = 3; });
      }
      heroRow(1, 0, 100); heroRow(2, 100, 120); heroRow(3, 300, 150);
      goblinRow(1, 0, 40); goblinRow(2, 50, 50); goblinRow(3, 150, 60);
   )");
   GameState::get().clear();
   // Timer ids start at 0 in each test and do not depend on which tests ran before.
   InitiativeTimerBank::setNextTimerId(0);
   shapeBaseTest::clearCallLog();
}

void CombatTest::TearDown()
{
   GameState::get().clear();
   PlayerTest::TearDown();
}

std::string CombatTest::eval(const std::string& text) { return Con::evaluate(text.c_str()); }

void CombatTest::ticks(int count)
{
   // One tick's worth of time per call, so a test can act or read between ticks.
   for (int i = 0; i < count; i++)
      ITickable::processTickables(ITickable::TickMs);
}

playerTest::TestPlayer* CombatTest::hero(const char* name, const Point3F& position)
{
   playerTest::TestPlayer* character = make(position);
   if (character && name)
      character->assignName(name);
   return character;
}

playerTest::TestPlayer* CombatTest::goblin(const char* name, const Point3F& position)
{
   playerTest::TestPlayer* character = playerTest::makeCharacter(goblinData, position);
   EXPECT_NE(character, nullptr);
   if (character && name)
      character->assignName(name);
   return character;
}

Inventory* CombatTest::makeInventory(const char* name)
{
   Inventory* inventory = new Inventory;
   EXPECT_TRUE(inventory->registerObject(name));
   Sim::getRootGroup()->addObject(inventory);
   return inventory;
}

Party* CombatTest::makeParty(const char* name)
{
   Party* party = new Party;
   EXPECT_TRUE(party->registerObject(name));
   Sim::getRootGroup()->addObject(party);
   return party;
}

InitiativeTimerBank* CombatTest::makeBank(Player* character, Inventory* inventory)
{
   InitiativeTimerBank* bank = new InitiativeTimerBank;
   EXPECT_TRUE(bank->registerObject());
   Sim::getRootGroup()->addObject(bank);
   // The bank is in two places: the root group and this set, where the combat rules look for
   // banks.
   named<SimSet>("InitiativeTimerGroup")->addObject(bank);
   bank->attachToInventory(inventory, character, nullptr);
   return bank;
}
} // namespace combatTest
