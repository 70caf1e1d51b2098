// The combat director: the queue's placement rules, the queue step and its
// timing, removing a character's attacks, battles begun and finished, the
// initiative controls over the banks, and the debug overlay.
#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"
#include "dgl/drawingTestSupport.h"
#include "gui/core/guiTypes.h"
#include "gui/guiTestSupport.h"

namespace
{
using combatTest::CombatTest;
using playerTest::TestPlayer;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

// ---- the placement rules ----------------------------------------------------------------------

/// An entry described as a letter (its name, kept in attackers), an action
/// id and flag letters: e effect, a appendAtEnd, f flee, i immediate, l
/// lastInQueue, p priority.
struct Entry
{
   const char* name;
   S32 actionId;
   const char* flags;
};

// Builds an item that is not yet placed: the caller must hand it to pushFront or enqueue of the
// same queue that made it. Flag letters may stand in any order, since each is looked up on its
// own.
CombatQueueItem* makeEntry(CombatQueue& queue, const Entry& entry)
{
   CombatQueueItem* item = queue.make();
   item->actionId = entry.actionId;
   CombatQueueItem::setText(item->attackers, entry.name, "attackers");
   const std::string flags = entry.flags;
   item->effect = flags.find('e') != std::string::npos;
   item->appendAtEnd = flags.find('a') != std::string::npos;
   item->flee = flags.find('f') != std::string::npos;
   // An 'e' sets immediate too, so an effect entry reaches enqueue with both flags up.
   item->immediate = flags.find('i') != std::string::npos || item->effect;
   item->lastInQueue = flags.find('l') != std::string::npos;
   item->priority = flags.find('p') != std::string::npos;
   return item;
}

// Joins the attackers texts from head to tail. With one-letter names the result reads as the
// queue's order, so "XNLY" means X leaves first; longer names would make it ambiguous.
std::string order(const CombatQueue& queue)
{
   std::string names;
   for (U32 i = 0; i < queue.size(); i++)
      names += queue.at(i)->attackers;
   return names;
}

// Rows that set two flags pin which rule is asked first. "fl" into XY gives NXY, so flee wins over
// lastInQueue; "lp" into PX gives PXN, where priority alone would have put N between P and X.
// Changing the order of the checks in enqueue shows up in these rows.
TEST(CombatQueueTest, EveryOrderingFlagAgainstAQueueOfMixedEntries)
{
   // The queued entries and the expected order are both written head first; what is only the
   // message of a failing row.
   struct Case
   {
      const char* what;
      std::vector<Entry> queued;
      Entry added;
      const char* order;
   };
   const Entry A{"A", 5, ""}, B{"B", 7, ""}, P{"P", 1, "p"}, Q{"Q", 2, "p"}, X{"X", 3, ""}, L{"L", 4, "l"},
      Y{"Y", 6, ""};
   const std::vector<Case> cases = {
      {"an effect behind the run of its own action", {A, B}, {"N", 5, "e"}, "ABN"},
      {"an effect in front of the first other action", {B, A}, {"N", 5, "e"}, "NBA"},
      {"an effect into an empty queue", {}, {"N", 5, "e"}, "N"},
      {"an effect appended at the end", {X, L, Y}, {"N", 3, "ea"}, "XLYN"},
      {"appendAtEnd goes first, whatever else is set", {X, Y}, {"N", 0, "fa"}, "XYN"},
      {"fleeing at the head", {X, L, Y}, {"N", 0, "f"}, "NXLY"},
      {"immediate at the head", {P, X}, {"N", 0, "i"}, "NPX"},
      {"flee before lastInQueue", {X, Y}, {"N", 0, "fl"}, "NXY"},
      {"lastInQueue appended", {X, L, Y}, {"N", 0, "l"}, "XLYN"},
      {"lastInQueue before priority", {P, X}, {"N", 0, "lp"}, "PXN"},
      {"priority behind the leading priority run", {P, Q, X}, {"N", 0, "p"}, "PQNX"},
      {"priority into a queue of priority entries", {P, Q}, {"N", 0, "p"}, "PQN"},
      {"priority into an empty queue", {}, {"N", 0, "p"}, "N"},
      {"an ordinary entry in front of the first lastInQueue", {X, L, Y}, {"N", 0, ""}, "XNLY"},
      {"an ordinary entry appended without lastInQueue", {X, Y}, {"N", 0, ""}, "XYN"},
   };
   for (const Case& c : cases)
   {
      // Each row starts from a fresh queue. It is filled with pushFront because enqueue would
      // apply the very rules under test: enqueuing X, L, Y in turn would put Y in front of L and
      // give XYL, not the XLY the row asks for.
      CombatQueue queue;
      // The queue as given, built from the tail.
      for (auto entry = c.queued.rbegin(); entry != c.queued.rend(); ++entry)
         queue.pushFront(makeEntry(queue, *entry));
      // The one call per row that goes through the placement rules. A plain N added to X, L, Y
      // lands in front of L, even though the ordinary entry Y already stands behind it.
      queue.enqueue(makeEntry(queue, c.added));
      EXPECT_EQ(order(queue), c.order) << c.what;
   }
   CombatQueue queue;
   queue.enqueue(nullptr);
   EXPECT_TRUE(queue.empty()) << "a null entry is ignored";
}

TEST(CombatQueueTest, LongTextsAreRefusedWholeNeverCut)
{
   testSupport::ConsoleCapture console;
   CombatQueueItem item;
   // Twelve ten-digit ids and their spaces fit.
   std::string twelve;
   // Twelve ids of ten digits and eleven spaces make 131 characters. The ids stay below
   // 2147483647, so they still fit an S32.
   for (int i = 0; i < 12; i++)
      twelve += (i ? " " : "") + std::to_string(2000000000 + i);
   EXPECT_TRUE(CombatQueueItem::setText(item.attackers, twelve.c_str(), "attackers"));
   EXPECT_EQ(std::string(item.attackers), twelve);
   // Asks for the last id in the text, which would be the one lost or shortened if the text had
   // been cut.
   EXPECT_TRUE(item.namesAttacker(2000000011));
   // TextSize characters leave no room for the terminating zero, so this is the shortest text that
   // is too long by that count.
   const std::string tooLong(CombatQueueItem::TextSize, '7');
   EXPECT_FALSE(CombatQueueItem::setText(item.attackers, tooLong.c_str(), "attackers"));
   EXPECT_EQ(std::string(item.attackers), twelve) << "a refused text leaves the field";
   // The third argument of setText is the field's name, and the console message must carry it so
   // that a refused text can be traced to its field.
   EXPECT_TRUE(console.mentions("attackers")) << console.joined();
}

// ---- the director --------------------------------------------------------------------------------

class CombatDirectorTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      // The callbacks only log, so no script here calls doNextAttack and each test decides when an
      // action ends. logDirector joins eight fields with spaces and trims the ends: missing
      // trailing arguments vanish, but an empty one in the middle leaves two spaces, as in
      // "AttackDequeued 2 12 22  0 0". Both parties must exist before setParties is called.
      eval(R"(
         new CombatDirector(Director);
         new Party(Heroes);
         new Party(Enemies) { };
         Enemies.setEnemyParty(true);
         Director.setParties(Heroes, Enemies);
         function logDirector(%name, %a, %b, %c, %d, %e, %f, %g) { logCall(trim(%name SPC %a SPC %b SPC %c SPC %d SPC %e SPC %f SPC %g)); }
         function AttackDequeued(%a, %b, %c, %d, %e, %f, %g) { logDirector("AttackDequeued", %a, %b, %c, %d, %e, %f, %g); }
         function ImmediateAttackStart(%a, %b, %c, %d) { logDirector("ImmediateAttackStart", %a, %b, %c, %d); }
         function FleeCombat() { logDirector("FleeCombat"); }
         function onAttackRemovedFromQueue(%id) { logDirector("removed", %id); }
         function CombatDirector::onPlayerCombatStart(%this, %id, %i, %enemy, %solo, %atStart)
         { logDirector("start", %id.getName(), %i, %enemy, %solo, %atStart); }
         function CombatDirector::onCombatStart(%this) { logDirector("onCombatStart"); }
         function CombatDirector::onCombatEnd(%this) { logDirector("onCombatEnd"); }
      )");
      director = named<CombatDirector>("Director");
      ASSERT_NE(director, nullptr);
      ASSERT_EQ(CombatDirector::current, director);
      clearCallLog();
   }

   /// Ticks until the call log grows (at most limit ticks); the ticks taken, -1 when it did not.
   int ticksUntilCall(int limit = 100)
   {
      // The log is compared with its state on entry, so older calls need not be cleared first. A
      // result of -1 has still used up all the limit's ticks, which the tests rely on to let time
      // pass.
      const std::string before = callLog();
      for (int i = 1; i <= limit; i++)
      {
         ticks(1);
         if (callLog() != before)
            return i;
      }
      return -1;
   }

   // Looked up by name in SetUp; a test that deletes Director must not use this pointer
   // afterwards.
   CombatDirector* director = nullptr;
};

// Two states gate the queue: attackInProgress, set when an entry leaves and released by
// doNextAttack, and a minimum time counted from that release. The immediate entry is added last
// but leaves first, so the order out is 3, 1, 2.
TEST_F(CombatDirectorTest, EntriesLeaveOnePerDoNextAttackAfterTheMinimumTime)
{
   eval("Director.addCombatQueueItem(1, \"11\", \"21\", \"x\", 1, 0, 0);"
        "Director.addCombatQueueItem(2, \"12\", \"22\", \"\", 0, 0, 0);"
        "Director.addImmediateCombatQueueItem(3, \"13\", \"23\", 1);");
   // Out of combat, with no action in progress, the head leaves at the first tick.
   EXPECT_EQ(ticksUntilCall(), 1);
   EXPECT_EQ(callLog(), "ImmediateAttackStart 3 13 23 1");
   EXPECT_TRUE(director->attackInProgress);
   EXPECT_EQ(ticksUntilCall(40), -1) << "nothing leaves while the action is in progress";
   clearCallLog();
   eval("Director.doNextAttack();");
   // The 40 ticks already spent waiting do not count: the delay starts at doNextAttack, not when
   // the previous entry left. At 32 ms a tick, 15 ticks make 480 ms and 16 make 512, the first to
   // reach 0.5 s.
   EXPECT_EQ(ticksUntilCall(), 16) << "0.5 s after doNextAttack";
   EXPECT_EQ(callLog(), "AttackDequeued 1 11 21 x 1 0");
   clearCallLog();
   eval("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilCall(), 16);
   EXPECT_EQ(callLog(), "AttackDequeued 2 12 22  0 0");
   // Releases the director while its queue is empty. The 40 ticks that follow outlast the 16 of
   // the delay, so the fleeing entry added afterwards has nothing left to wait for.
   eval("Director.doNextAttack();");
   ticks(40);
   clearCallLog();
   eval("Director.addFleeingQueueItem();");
   EXPECT_EQ(ticksUntilCall(), 1) << "long after the last action the delay has run out";
   EXPECT_EQ(callLog(), "FleeCombat");
}

// A counterattack skips the minimum time but not the action in progress: it stays queued through
// five ticks, then leaves one tick after doNextAttack instead of sixteen. It also overtakes entry
// 2, which was queued before it.
TEST_F(CombatDirectorTest, ACounterAttackLeavesAtTheFirstTickAfterDoNextAttack)
{
   eval("Director.addCombatQueueItem(1, \"11\", \"21\", \"\", 0, 0, 0);"
        "Director.addCombatQueueItem(2, \"12\", \"22\", \"\", 0, 0, 0);");
   ASSERT_EQ(ticksUntilCall(), 1);
   clearCallLog();
   eval("Director.addCounterattackQueueItem(9, \"22\", \"11\", \"c\", 0, 1);");
   ticks(5);
   EXPECT_EQ(callLog(), "");
   eval("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilCall(), 1);
   EXPECT_EQ(callLog(), "AttackDequeued 9 22 11 c 0 1");
   clearCallLog();
   eval("Director.doNextAttack(); Director.pauseCombat(true);");
   EXPECT_EQ(ticksUntilCall(40), -1) << "a paused battle's queue stands";
   eval("Director.pauseCombat(false);");
   // ticksUntilCall returns either -1 or at least 1, so this asks only that the entry leaves
   // within 100 ticks; whether the delay runs on during a pause is left open.
   EXPECT_GE(ticksUntilCall(), 1);
   EXPECT_EQ(callLog(), "AttackDequeued 2 12 22  0 0");
}

// An entry is removed whole when the character is among its attackers, so team-mates lose their
// place as well and must be reported. The character stands in two entries but is reported once,
// giving 15 reports: the character, 15, and 100 to 112.
TEST_F(CombatDirectorTest, RemovingAttacksReportsEveryAttackerOfTheRemovedEntries)
{
   TestPlayer* twelve = hero();
   const std::string id = std::to_string(twelve->getId());
   // A team-up of the character and 15, a plain attack of 16, and an entry naming 13 more attackers.
   std::string crowd = id;
   for (int i = 100; i < 113; i++)
      crowd += " " + std::to_string(i);
   eval("Director.addCombatQueueItem(1, \"" + id + " 15\", \"30\", \"\", 0, 0, 0);"
        "Director.addCombatQueueItem(2, \"16\", \"30\", \"\", 0, 0, 0);"
        "Director.addCombatQueueItem(3, \"" + crowd + "\", \"31\", \"\", 0, 0, 0);");
   ASSERT_EQ(director->getQueue().size(), 3u);
   EXPECT_TRUE(eval("return Director.isAttackInQueue(" + id + ");") == "1");
   EXPECT_TRUE(director->isAttackInQueue(S32(twelve->getId()), 31));
   EXPECT_FALSE(director->isAttackInQueue(S32(twelve->getId()), 32));
   // A target name that finds no object must answer 0. Treating it as no target given would answer
   // 1, as the call without a target does above.
   EXPECT_EQ(eval("return Director.isAttackInQueue(" + id + ", NoSuchTarget);"), "0");
   EXPECT_TRUE(director->isCharacterQueued(twelve->getId()));
   eval("Director.removePlayerAttacks(" + id + ");");
   ASSERT_EQ(director->getQueue().size(), 1u);
   EXPECT_STREQ(director->getQueue().at(0)->attackers, "16");
   std::string expected = "removed " + id + "|removed 15";
   for (int i = 100; i < 113; i++)
      expected += "|removed " + std::to_string(i);
   EXPECT_EQ(callLog(), expected) << "each distinct attacker once, beyond twelve too";
   EXPECT_FALSE(director->isCharacterQueued(twelve->getId()));
}

// Thirteen foes are one more than the enemy party holds. The foe left out is still announced and
// put in combat, so being in combat does not imply membership of a party.
TEST_F(CombatDirectorTest, BeginCombatAnnouncesEveryCombatantAndWaitsForDoNextAttack)
{
   TestPlayer* orvin = hero("Orvin");
   TestPlayer* vesk = hero("Vesk");
   eval("Heroes.addMember(Orvin); Heroes.addMember(Vesk); new SimGroup(Foes);");
   for (int i = 0; i < 13; i++)
   {
      TestPlayer* foe = goblin(("Foe" + std::to_string(i)).c_str());
      // Set below full so that the refill at the start of the battle can be seen: 1 becomes 40
      // here, and Orvin's 10 becomes 100.
      foe->getStats().hitPoints = 1;
      named<SimGroup>("Foes")->addObject(foe);
   }
   orvin->getStats().hitPoints = 10;
   clearCallLog();
   console.clear();
   EXPECT_EQ(eval("return Director.beginCombat(Foes);"), "1");
   const std::string log = callLog();
   // The number passed for an enemy is 1 for the first and 12 for the twelfth; the thirteenth gets
   // 12 again because the party did not grow. The heroes' numbers start at 0.
   EXPECT_NE(log.find("start Foe0 1 true false true"), std::string::npos) << log;
   EXPECT_NE(log.find("start Foe11 12 true false true"), std::string::npos) << log;
   EXPECT_NE(log.find("start Foe12 12 true false true"), std::string::npos) << "the thirteenth is still announced";
   EXPECT_NE(log.find("start Orvin 0 false false true|start Vesk 1 false false true|onCombatStart"), std::string::npos)
      << log;
   EXPECT_EQ(console.count("Too many enemy combatants"), 1u);
   Party* enemies = named<Party>("Enemies");
   EXPECT_EQ(enemies->getCount(), 12u);
   EXPECT_FALSE(enemies->isInParty(named<Player>("Foe12")));
   EXPECT_TRUE(named<Player>("Foe12")->isInCombat());
   EXPECT_TRUE(named<Player>("Foe3")->isEnemy());
   EXPECT_EQ(named<Player>("Foe3")->getStats().hitPoints, 40) << "hit points refilled";
   EXPECT_EQ(orvin->getStats().hitPoints, 100);
   EXPECT_EQ(orvin->getSelectionRingMode(), 2);
   // beginCombat leaves attackInProgress set, and this is what holds the queue until the scripts
   // call doNextAttack for the first time.
   EXPECT_TRUE(director->combatActive && director->attackInProgress);
   eval("Director.addCombatQueueItem(1, \"11\", \"21\", \"\", 0, 0, 0);");
   clearCallLog();
   EXPECT_EQ(ticksUntilCall(20), -1) << "nothing leaves before the first doNextAttack";
   eval("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilCall(), 1);

   clearCallLog();
   // Ending a battle twice must do no harm, but onCombatEnd runs on each call, so a handler has to
   // bear being called without a battle.
   eval("Director.endCombat(); Director.endCombat();");
   EXPECT_EQ(callLog(), "onCombatEnd|onCombatEnd");
   EXPECT_FALSE(director->combatActive || vesk->isInCombat() || named<Player>("Foe3")->isInCombat());
   EXPECT_EQ(vesk->getSelectionRingMode(), 0);
   EXPECT_EQ(enemies->getCount(), 12u) << "the parties keep their members";
   EXPECT_TRUE(director->getQueue().empty());
}

TEST_F(CombatDirectorTest, PartiesAreLookedUpFromEitherSideAndNeededForABattle)
{
   TestPlayer* orvin = hero("Orvin");
   TestPlayer* stranger = hero("Stranger");
   TestPlayer* foe = goblin("Foe");
   eval("Heroes.addMember(Orvin); Director.addToEnemyParty(Foe);");
   Party* heroes = named<Party>("Heroes");
   Party* enemies = named<Party>("Enemies");
   EXPECT_EQ(director->getParty(orvin), heroes);
   EXPECT_EQ(director->getOpposingParty(orvin), enemies);
   EXPECT_EQ(director->getParty(foe), enemies);
   EXPECT_EQ(director->getOpposingParty(foe), heroes);
   // The answer for a stranger is a fallback, so getParty cannot serve as a membership test;
   // isInParty does that.
   EXPECT_EQ(director->getParty(stranger), enemies) << "a character in neither gets the enemy party from both";
   EXPECT_EQ(director->getOpposingParty(stranger), enemies);
   EXPECT_EQ(director->getOtherParty(heroes), enemies);
   EXPECT_EQ(eval("return Director.getParty(Orvin) == Heroes.getId();"), "1");
   eval("Director.setParties(Heroes, 0);");
   EXPECT_EQ(director->getEnemyParty(), enemies) << "setParties needs two parties";
   eval("Director.removeFromEnemyParty(Foe);");
   EXPECT_FALSE(enemies->isInParty(foe));
   EXPECT_FALSE(foe->isInCombat());

   // Without parties a battle is refused with an error.
   eval("new CombatDirector(Lonely); new SimGroup(Nobody);");
   console.clear();
   EXPECT_EQ(eval("return Lonely.beginCombat(Nobody);"), "0");
   eval("Lonely.addToEnemyParty(Foe);");
   // One error comes from beginCombat and one from addToEnemyParty. The latter must refuse before
   // it touches the character, which is why Foe is still out of combat below.
   EXPECT_EQ(console.count("the player and enemy parties are not set"), 2u) << console.joined();
   EXPECT_FALSE(foe->isInCombat());
   EXPECT_EQ(named<CombatDirector>("Lonely")->getParty(orvin), nullptr);
}

// A new director takes over current when it is created. On destruction it may clear the pointer
// only if it is its own, or deleting the older one would leave the game without a current
// director.
TEST_F(CombatDirectorTest, DestroyingADirectorClearsCurrentOnlyWhenItIsCurrent)
{
   eval("new CombatDirector(Newer);");
   CombatDirector* newer = named<CombatDirector>("Newer");
   ASSERT_EQ(CombatDirector::current, newer);
   eval("Director.delete();");
   EXPECT_EQ(CombatDirector::current, newer) << "an older director leaves the newer one current";
   eval("Newer.delete();");
   EXPECT_EQ(CombatDirector::current, nullptr);
}

// Calls without an id go to all the banks and move the director's own count; calls with an id
// reach only that character's bank. No ticks run here, so the timers keep exact values.
TEST_F(CombatDirectorTest, InitiativeControlsSelectBanksAndCountPauses)
{
   TestPlayer* orvin = hero("Orvin");
   TestPlayer* vesk = hero("Vesk");
   Inventory* inventory = makeInventory();
   inventory->addObject(named<SimObject>("Slash"), true, 1);
   InitiativeTimerBank* orvinBank = makeBank(orvin, inventory);
   InitiativeTimerBank* veskBank = makeBank(vesk, inventory);
   InitiativeTimerBank* loose = new InitiativeTimerBank;
   ASSERT_TRUE(loose->registerObject());
   named<SimSet>("InitiativeTimerGroup")->addObject(loose);
   const std::string orvinId = std::to_string(orvin->getId());

   eval("Director.unpauseInitiative();");
   EXPECT_EQ(director->initiativePauseCount, 0);
   EXPECT_EQ(orvinBank->getPauseCount(), 0) << "unpausing at 0 touches no bank";
   eval("Director.restartInitiative(" + orvinId + ");");
   EXPECT_TRUE(orvinBank->isActive());
   EXPECT_FALSE(veskBank->isActive()) << "one character's bank";
   eval("Director.restartInitiative();");
   EXPECT_TRUE(veskBank->isActive() && loose->isActive());
   // The first call raises the director and both heroes' banks to 1. The second raises only
   // Orvin's bank, to 2, and leaves the director at 1.
   eval("Director.pauseInitiative(); Director.pauseInitiative(" + orvinId + ");");
   EXPECT_EQ(director->initiativePauseCount, 1);
   EXPECT_EQ(orvinBank->getPauseCount(), 2);
   EXPECT_EQ(veskBank->getPauseCount(), 1);
   EXPECT_EQ(loose->getPauseCount(), 0) << "a bank without inventory counts down instead, never below 0";
   EXPECT_EQ(eval("return Director.isInitiativePaused();"), "1");
   EXPECT_TRUE(director->isInitiativePaused(S32(orvin->getId())));
   EXPECT_FALSE(director->isInitiativePaused(S32(orvin->getId()) + 1000)) << "no bank selected";
   EXPECT_FALSE(director->isInitiativeTicking());
   // The first call takes the director from 1 to 0 and Orvin's bank from 2 to 1. The second finds
   // the director at 0 and returns without reaching the banks, so the pause set for Orvin alone
   // remains.
   eval("Director.unpauseInitiative(); Director.unpauseInitiative();");
   EXPECT_EQ(director->initiativePauseCount, 0);
   EXPECT_EQ(orvinBank->getPauseCount(), 1) << "the second unpause stopped at the director's 0";

   eval("Director.zeroInitiative(" + orvinId + ");");
   EXPECT_FLOAT_EQ(orvinBank->getTimers()[0].remaining, InitiativeTimerBank::ZeroedSeconds);
   EXPECT_FLOAT_EQ(veskBank->getTimers()[0].remaining, 2.0f);
   eval("Director.maxInitiative();");
   EXPECT_FLOAT_EQ(orvinBank->getTimers()[0].remaining, 2.0f);
   // Pausing the battle stops initiative by deactivating the banks, and resuming activates them
   // again. Orvin's bank becomes active even though its pause count is still 1, so the two states
   // are separate.
   eval("Director.pauseCombat(true);");
   EXPECT_TRUE(director->combatPaused);
   EXPECT_FALSE(director->initiativeRunning || orvinBank->isActive() || veskBank->isActive());
   eval("Director.pauseCombat(false);");
   EXPECT_TRUE(director->initiativeRunning && orvinBank->isActive());

   eval("Director.incrementComradeInitiativeMultiplier(); Director.incrementComradeInitiativeMultiplier();");
   EXPECT_FLOAT_EQ(director->comradeInitiativeMultiplier, 1.2f) << "it rises only from 1.0 or below";
}

TEST_F(CombatDirectorTest, TheDebugOverlayListsTheQueueAndTheBanks)
{
   TestPlayer* foe = goblin("Foe");
   TestPlayer* orvin = hero("Orvin");
   Inventory* inventory = makeInventory();
   inventory->addObject(named<SimObject>("Slash"), true, 1);
   InitiativeTimerBank* bank = makeBank(orvin, inventory);
   bank->assignName("OrvinBank");
   bank->activate();
   eval("Heroes.addMember(Orvin); Director.addToEnemyParty(Foe);");
   const std::string foeId = std::to_string(foe->getId());
   const std::string orvinId = std::to_string(orvin->getId());
   // The three plain entries keep the order they are added in, which fixes the order of the
   // overlay's lines. No tick may run before drawing, since the head would leave at the first one.
   // 77777 stands for an attacker that cannot be found.
   eval("Director.addCombatQueueItem(1, \"" + foeId + "\", \"" + orvinId + "\", \"\", 0, 0, 0);"
        "Director.addCombatQueueItem(2, \"" + orvinId + "\", \"" + foeId + "\", \"\", 0, 0, 0);"
        "Director.addCombatQueueItem(3, \"77777\", \"" + foeId + "\", \"\", 0, 0, 0);"
        "new GuiControlProfile(GuiDefaultProfile);");
   named<GuiControlProfile>("GuiDefaultProfile")->mFont = guiTest::makeLetterFont();
   director->combatActive = true;
   // Text is converted in the frame allocator.
   drawingTest::startDrawingServices();

   // The recorder spans both calls: the first must add nothing, so what is read afterwards comes
   // from the second alone.
   GLRecorder::install();
   director->renderDebugOverlay();
   EXPECT_EQ(GLRecorder::callCount(), 0u) << "nothing without enableDebug";
   eval("Director.enableDebug(1);");
   director->renderDebugOverlay();
   GLRecorder::restore();
   // One colour per line: the heading, an enemy, a friend, an unknown attacker, an active bank.
   std::vector<ColorI> lineColors;
   std::vector<F32> lineTops;
   for (const drawingTest::Primitive& primitive : drawingTest::recordedPrimitives())
   {
      // Text is drawn as many primitives, so a run of equal colours counts as one line, and its
      // first vertex gives the line's top. This works only while neighbouring lines differ in
      // colour: two enemy entries in a row would be folded into one.
      if (primitive.colors.empty() || (!lineColors.empty() && lineColors.back() == primitive.colors[0]))
         continue;
      lineColors.push_back(primitive.colors[0]);
      lineTops.push_back(primitive.vertices[0].y);
   }
   const std::vector<ColorI> expected = {{153, 77, 204, 255}, {153, 153, 0, 255}, {77, 179, 204, 255},
                                         {204, 179, 128, 255}, {26, 179, 26, 255}};
   EXPECT_EQ(lineColors, expected);
   // Stops the test on a wrong number of lines, as comparing their heights would then say nothing
   // about the expected ones.
   ASSERT_EQ(lineTops.size(), expected.size());
   for (size_t i = 1; i < lineTops.size(); i++)
      EXPECT_GT(lineTops[i], lineTops[i - 1]) << "line " << i << " is below the one before";
}
} // namespace
