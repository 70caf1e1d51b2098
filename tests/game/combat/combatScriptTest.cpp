// A battle run by script alone, without GL: two parties of three, level rows
// for levels 1 to 3, beginCombat, the timers' expiry after initiative points
// divided by speed, and queued entries leaving one per doNextAttack.
#include <sstream>
#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"

namespace
{
using combatTest::CombatTest;

/// The words of a text.
std::vector<std::string> words(const std::string& text)
{
   // Splits at any run of whitespace, so an empty text gives an empty list and not one empty word.
   std::istringstream in(text);
   std::vector<std::string> out;
   for (std::string word; in >> word;)
      out.push_back(word);
   return out;
}


class CombatScriptTest : public CombatTest
{
};

// Script callbacks write what happened, and in which tick, into globals, which the test splits
// into words and compares whole, so order and number are checked along with content. The battle
// goes through three stages: beginCombat announces the fighters, the timers run out, and queued
// attacks are taken one by one.
TEST_F(CombatScriptTest, ABattleOfTwoPartiesOfThreeRunsByScript)
{
   // Each fighter gets an inventory with one attack and a bank of its own. The bank joins
   // InitiativeTimerGroup, the set the fixture made, and is then attached to inventory and
   // fighter.
   eval(R"(
      datablock AIBehaviourModifierData(DefaultAIBehaviour) { shadowEnable = false; };
      new Party(Heroes);
      new Party(Foes);
      Foes.setEnemyParty(true);
      new SimGroup(FoeGroup);
      function makeFighter(%name, %data, %attack)
      {
         %fighter = new Player(%name) { dataBlock = %data; };
         %inventory = new Inventory();
         %inventory.addObject(%attack);
         %bank = new InitiativeTimerBank();
         InitiativeTimerGroup.add(%bank);
         %bank.attachToInventory(%inventory, %fighter);
         return %fighter;
      }
      Heroes.addMember(makeFighter(Orvin, HeroData, Slash));
      Heroes.addMember(makeFighter(Vesk, HeroData, Slash));
      Heroes.addMember(makeFighter(Ulmar, HeroData, Slash));
      FoeGroup.add(makeFighter(Grunt1, GoblinData, Claw));
      FoeGroup.add(makeFighter(Grunt2, GoblinData, Claw));
      FoeGroup.add(makeFighter(Grunt3, GoblinData, Claw));
      new CombatDirector(Director);
      Director.setParties(Heroes, Foes);
      $starts = "";
      function CombatDirector::onPlayerCombatStart(%this, %id, %index, %enemy, %solo, %atStart)
      {
         $starts = trim($starts SPC %id.getName() @ ":" @ %index @ ":" @ %enemy);
      }
      function InitiativeTimerBank::onTimerExpiration(%bank, %object, %menu, %timer)
      {
         $expired = trim($expired SPC %bank.getPlayer().getName() @ ":" @ %object.getName() @ ":" @ $tick);
      }
      function AttackDequeued(%action, %attackers, %targets, %extra, %flag, %last, %name)
      {
         $dequeued = trim($dequeued SPC %action @ ":" @ $tick);
         Director.doNextAttack();
      }
      $began = Director.beginCombat(FoeGroup);
      Director.restartInitiative();
   )");
   EXPECT_EQ(Con::getVariable("began"), std::string("1")) << console.joined();
   const std::vector<std::string> starts = words(Con::getVariable("starts"));
   // The foes are announced first, with an index from 1; the heroes follow, with an index from 0.
   EXPECT_EQ(starts, (std::vector<std::string>{"Grunt1:1:true", "Grunt2:2:true", "Grunt3:3:true", "Orvin:0:false",
                                               "Vesk:1:false", "Ulmar:2:false"}));

   for (S32 tick = 1; tick <= 100; tick++)
   {
      // Set before the tick runs, so that a callback records the number of the tick it fires in.
      Con::setIntVariable("tick", tick);
      ticks(1);
   }
   // Slash: 4 points / speed 2 = 2 s, ready at 2.016 s; Claw: the row's 3 points / speed 1 = 3 s, at 3.008 s.
   const std::vector<std::string> expired = words(Con::getVariable("expired"));
   // At 32 ms a tick, 62 ticks make 1.984 s and 63 make 2.016, the first past 2 s. In the same way
   // 93 make 2.976 and 94 make 3.008.
   EXPECT_EQ(expired, (std::vector<std::string>{"Orvin:Slash:63", "Vesk:Slash:63", "Ulmar:Slash:63", "Grunt1:Claw:94",
                                                "Grunt2:Claw:94", "Grunt3:Claw:94"}));

   // doNextAttack is called by hand just this once. After that AttackDequeued calls it for each
   // entry taken, which keeps the queue moving.
   eval(R"(
      Director.addCombatQueueItem(1, Orvin.getId(), Grunt1.getId(), "", 0, 0, 0);
      Director.addCombatQueueItem(2, Vesk.getId(), Grunt2.getId(), "", 0, 0, 0);
      Director.addCombatQueueItem(3, Grunt3.getId(), Ulmar.getId(), "", 0, 0, 0);
      Director.doNextAttack();
   )");
   // The loop runs on past the third entry, to 160. Another entry would have come at 149, so the
   // list also shows that doNextAttack on an empty queue adds nothing.
   for (S32 tick = 101; tick <= 160; tick++)
   {
      Con::setIntVariable("tick", tick);
      ticks(1);
   }
   // In queue order, each 16 ticks (0.512 s) after the doNextAttack of the one before.
   EXPECT_EQ(words(Con::getVariable("dequeued")), (std::vector<std::string>{"1:101", "2:117", "3:133"}));
}
} // namespace
