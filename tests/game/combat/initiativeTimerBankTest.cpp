// Initiative timer banks: the timers built from an inventory, the seconds
// that initiative points and speed give, the countdown with buffs, the
// multiplier, pauses and death, expiry and its callback, the operations
// that use and refill timers, and the ghost update.
#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "net/netConnection.h"

namespace
{
using combatTest::CombatTest;
using playerTest::TestPlayer;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

class InitiativeTimerBankTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      eval("function HeroData::getInitiativePoints(%data) { return 3; }"
           "function InitiativeTimerBank::onTimerExpiration(%bank, %object, %menu, %timer)"
           "{ logCall(\"expired\", %object.getName(), %menu, %timer); }"
           "function findGUIDatablock(%id) { return %id + 1000; }");
      orvin = hero("Orvin");
      inventory = makeInventory();
   }

   InitiativeTimerBank* bankWith(std::initializer_list<const char*> objects)
   {
      for (const char* name : objects)
         EXPECT_TRUE(inventory->addObject(named<SimObject>(name), true, 1)) << name << console.joined();
      return makeBank(orvin, inventory);
   }

   /// Ticks of an active bank until the timer is ready; -1 when not within limit.
   static int ticksToReady(InitiativeTimerBank* bank, S32 id, int limit = 1000)
   {
      for (int i = 1; i <= limit; i++)
      {
         ticks(1);
         if (bank->getInitiativePercentage(id) <= 0)
            return i;
      }
      return -1;
   }

   TestPlayer* orvin = nullptr;
   Inventory* inventory = nullptr;
};

TEST_F(InitiativeTimerBankTest, OneTimerPerEntrySpecialAttacksAndItemsShareOne)
{
   eval("new SpecialSingleTargetAttack(Surge); datablock CombatItemData(Elixir) { closeDistance = 1; };");
   InitiativeTimerBank* bank = bankWith({"Slash", "Whirl", "Surge", "Duo", "Trio", "Potion", "Elixir", "HeroData"});
   struct Expected
   {
      S32 kind;
      F32 seconds;
   };
   // Slash: its own 4 points / speed 2; the special attacks: "attack2InitiativePoints" 6 / 2; team-ups
   // 15 s; items "itemInitiativePoints" 2 / 2; the character's own points, which its block's script gives (3).
   const std::vector<Expected> expected = {{InitiativeTimer::AttackTimer, 2},  {InitiativeTimer::SpecialAttackTimer, 3},
                                           {InitiativeTimer::TeamUpTimer, 15}, {InitiativeTimer::TeamUpTimer, 15},
                                           {InitiativeTimer::ItemTimer, 1},    {InitiativeTimer::CharacterTimer, 3}};
   const std::vector<InitiativeTimer>& timers = bank->getTimers();
   ASSERT_EQ(timers.size(), expected.size());
   for (size_t i = 0; i < timers.size(); i++)
   {
      EXPECT_EQ(timers[i].kind, expected[i].kind) << i;
      EXPECT_FLOAT_EQ(timers[i].maximum, expected[i].seconds) << i;
      EXPECT_FLOAT_EQ(timers[i].remaining, timers[i].maximum) << "new timers are full";
      EXPECT_EQ(timers[i].id, S32(i)) << "ids count up";
   }
   InventoryProxy* duo = inventory->findProxyByName("DuoProxy");
   InventoryProxy* trio = inventory->findProxyByName("TrioProxy");
   InventoryProxy* surge = inventory->findProxyByName("SurgeProxy");
   EXPECT_EQ(bank->getTimerHandle(duo), 2);
   EXPECT_EQ(bank->getTimerHandle(trio), 2) << "both team-ups answer with the first";
   EXPECT_EQ(bank->getTimerHandle(surge), 1);
   EXPECT_EQ(bank->findTimerForProxy(inventory->findProxyByName("ElixirProxy")), &timers[4]);
   EXPECT_EQ(eval("return " + std::string(bank->getIdString()) + ".getItemTimer();"), "4");
   EXPECT_EQ(timers[0].menuId, S32(named<SimObject>("Slash")->getId()) + 1000);

   // A proxy whose object went frees its timer's slot at the next sync; the next timer takes it.
   duo->deleteObject();
   bank->syncTimersToInventory();
   EXPECT_EQ(timers[2].kind, InitiativeTimer::FreeSlot);
   eval("new Attack(Jab);");
   inventory->addObject(named<SimObject>("Jab"), true, 1);
   bank->syncTimersToInventory();
   EXPECT_EQ(timers[2].kind, InitiativeTimer::AttackTimer);
   EXPECT_EQ(timers.size(), expected.size());
}

TEST_F(InitiativeTimerBankTest, InitiativePointsOverSpeedGiveSeconds)
{
   struct Case
   {
      S32 speed;
      S32 slashPoints;
      F32 attack1Points;
      F32 attackSeconds;
      F32 itemSeconds;
   };
   // A basic attack's own points divide in whole seconds; the row's points do not. A speed of 0 counts as 1.
   const std::vector<Case> cases = {
      {2, 4, 4, 2, 1}, {3, 4, 4, 1, 2.0f / 3}, {1, -1, 5, 5, 2}, {4, -1, 1, 0.25f, 0.5f}, {0, 4, 4, 4, 2},
   };
   for (const Case& c : cases)
   {
      InitiativeTimerBank* bank = new InitiativeTimerBank;
      ASSERT_TRUE(bank->registerObject());
      Inventory* own = makeInventory();
      named<Attack>("Slash")->initiativePoints = c.slashPoints;
      own->addObject(named<SimObject>("Slash"), true, 1);
      own->addObject(named<SimObject>("Potion"), true, 1);
      LevelStats* row = orvin->getLevelStatObject();
      row->mAttackInitiativePointsOf[0] = c.attack1Points;
      orvin->getStats().speed = c.speed;
      bank->attachToInventory(own, orvin, nullptr);
      ASSERT_EQ(bank->getTimers().size(), 2u);
      EXPECT_FLOAT_EQ(bank->getTimers()[0].maximum, c.attackSeconds) << "speed " << c.speed;
      EXPECT_FLOAT_EQ(bank->getTimers()[1].maximum, c.itemSeconds) << "speed " << c.speed;
      bank->deleteObject();
      own->deleteObject();
   }
}

TEST_F(InitiativeTimerBankTest, TimersExpireInOrderAfterTheirSecondsWithTheCallback)
{
   InitiativeTimerBank* bank = bankWith({"Potion", "Slash", "Whirl"});
   bank->activate();
   clearCallLog();
   int tick = 0;
   std::vector<std::pair<int, std::string>> expiries;
   while (tick < 200 && expiries.size() < 3)
   {
      ticks(1);
      tick++;
      if (!callLog().empty())
         expiries.push_back({tick, callLog()});
      clearCallLog();
   }
   // Item 1 s, attack 2 s, special 3 s: ready at the 32nd, 63rd and 94th tick (the step is 0.032 s).
   ASSERT_EQ(expiries.size(), 3u);
   EXPECT_EQ(expiries[0].first, 32);
   EXPECT_EQ(expiries[1].first, 63);
   EXPECT_EQ(expiries[2].first, 94);
   const std::string potionMenu = std::to_string(named<SimObject>("Potion")->getId() + 1000);
   EXPECT_EQ(expiries[0].second, "expired Potion " + potionMenu + " 0");
   EXPECT_EQ(expiries[1].second.substr(0, 14), "expired Slash ");
   EXPECT_EQ(expiries[2].second.substr(0, 14), "expired Whirl ");
   ticks(10);
   EXPECT_EQ(callLog(), "") << "a ready timer waits at 0 without more calls";
   EXPECT_FALSE(bank->isAnyTimerRunning());
   EXPECT_TRUE(bank->isSpecialAttackReady());
   EXPECT_FLOAT_EQ(bank->getInitiativePercentage(0), 0);
   EXPECT_FLOAT_EQ(bank->getInitiativePercentage(77), -1) << "no such timer";

   eval(std::string(bank->getIdString()) + ".clearTimerCallback(); " + bank->getIdString() + ".restartTimers();");
   ticks(40);
   EXPECT_EQ(callLog(), "") << "expiry without the callback";
}

TEST_F(InitiativeTimerBankTest, StepsFollowBuffsTheMultiplierPausesAndLife)
{
   InitiativeTimerBank* bank = bankWith({"Slash"});
   struct Case
   {
      const char* what;
      void (*change)(InitiativeTimerBank*);
      bool withDirector;
      F32 multiplier;
      S32 buff;
      F32 lost;
   };
   auto nothing = [](InitiativeTimerBank*) {};
   const std::vector<Case> cases = {
      {"no director: the multiplier is 1", nothing, false, 1, 0, 0.032f},
      {"multiplier 1.2", nothing, true, 1.2f, 0, 0.0384f},
      {"an initiative buff of 50", nothing, true, 1, 50, 0.048f},
      {"both", nothing, true, 1.2f, 50, 0.0576f},
      {"inactive", [](InitiativeTimerBank* b) { b->deactivate(); }, true, 1, 0, 0},
      {"paused", [](InitiativeTimerBank* b) { b->pause(); }, true, 1, 0, 0},
      {"paused and unpaused", [](InitiativeTimerBank* b) { b->pause(), b->unpause(); }, true, 1, 0, 0.032f},
   };
   for (const Case& c : cases)
   {
      bank->activate();
      bank->restartTimers();
      while (bank->getPauseCount() > 0)
         bank->unpause();
      CombatDirector::current = c.withDirector ? &director : nullptr;
      director.comradeInitiativeMultiplier = c.multiplier;
      if (c.buff)
         orvin->setBuff(ShapeBaseStats::InitiativeBuff, c.buff, 10);
      else
         orvin->getStats().buffTimeLeft = 0;
      c.change(bank);
      ticks(1);
      EXPECT_NEAR(2.0f - bank->getTimers()[0].remaining, c.lost, 1e-5f) << c.what;
   }
   // A defeated character's timers stay full.
   CombatDirector::current = nullptr;
   orvin->getStats().buffTimeLeft = 0;
   bank->activate();
   bank->zeroAllTimers();
   orvin->setHitPoints(0, false);
   ticks(1);
   EXPECT_FLOAT_EQ(bank->getTimers()[0].remaining, 2.0f);
}

TEST_F(InitiativeTimerBankTest, PauseWithoutAnInventoryLowersTheCount)
{
   InitiativeTimerBank* bank = new InitiativeTimerBank;
   ASSERT_TRUE(bank->registerObject());
   bank->pause();
   EXPECT_EQ(bank->getPauseCount(), 0) << "never below 0";
   bank->attachToInventory(inventory, orvin, nullptr);
   bank->pause();
   bank->pause();
   EXPECT_EQ(bank->getPauseCount(), 2);
   bank->clear();
   EXPECT_FALSE(bank->isInUse() || bank->isActive());
   bank->pause();
   EXPECT_EQ(bank->getPauseCount(), 1) << "without inventory a pause lowers the count";
   bank->deleteObject();
}

TEST_F(InitiativeTimerBankTest, UsingAndRefillingTimers)
{
   InitiativeTimerBank* bank = bankWith({"Slash", "Whirl", "Potion"});
   const std::vector<InitiativeTimer>& t = bank->getTimers();
   // Slash 2 s (id 0), Whirl 3 s (id 1), Potion 1 s (id 2).
   auto remaining = [&]() { return std::vector<F32>{t[0].remaining, t[1].remaining, t[2].remaining}; };
   using Values = std::vector<F32>;

   bank->fillTimers(0, -1);
   EXPECT_EQ(remaining(), (Values{0, 0, 0}));
   bank->fillTimers(0.5f, 1);
   bank->fillTimers(0.25f, 0);
   EXPECT_EQ(remaining(), (Values{0.5f, 1.5f, 0}));
   // Using the 3 s timer pushes every timer back by 3 s, each at most full.
   bank->resetInitiative(1);
   EXPECT_EQ(remaining(), (Values{2, 3, 1}));
   bank->fillTimers(0, -1);
   bank->fillTimers(0.5f, 2);
   bank->resetInitiative(2);
   EXPECT_EQ(remaining(), (Values{1, 1, 1}));
   bank->resetSingleTimerInitiative(1);
   EXPECT_EQ(remaining(), (Values{1, 3, 1}));
   bank->zeroAllTimers();
   EXPECT_EQ(remaining(), (Values{0.001f, 0.001f, 0.001f}));
   bank->restartTimers();
   EXPECT_EQ(remaining(), (Values{2, 3, 1}));
   // The item time is 1 s: every timer full, then 1 s less.
   bank->fillTimers(0, -1);
   bank->resetToItemInitiative();
   EXPECT_EQ(remaining(), (Values{1, 2, 0}));
   bank->fillTimers(0, -1);
   bank->calculatePostCombatInitiative(2.5f);
   EXPECT_EQ(remaining(), (Values{2, 2.5f, 1}));
   bank->calculatePostCombatInitiative(-1);
   EXPECT_EQ(remaining(), (Values{2, 2.5f, 1})) << "0 or less does nothing";
   bank->restartTimers();
   bank->subtractRandomInitiative(0.5f, 0.5f);
   EXPECT_EQ(remaining(), (Values{1, 1.5f, 0.5f}));
   bank->subtractRandomInitiative(2, 2);
   EXPECT_EQ(remaining(), (Values{0, 0, 0})) << "never below 0";
   bank->restartTimers();
   bank->resetTeamUpInitiative();
   EXPECT_EQ(remaining(), (Values{2, 3, 1}));
   EXPECT_EQ(bank->getTimerType(1), InitiativeTimer::SpecialAttackTimer);
   EXPECT_EQ(bank->getTimerType(99), 0);

   // An item time above a timer's maximum leaves that timer below 0: ready.
   bank->setTimerMax(2, 0.5f);
   orvin->getLevelStatObject()->mItemInitiativePoints = 6;
   bank->attachToInventory(inventory, orvin, nullptr);
   EXPECT_FLOAT_EQ(bank->getItemTime(), 3.0f);
   bank->resetToItemInitiative();
   EXPECT_LT(t[2].remaining, 0);
   EXPECT_EQ(bank->createButtonTimer(4, 77), 3);
   EXPECT_EQ(t.back().kind, InitiativeTimer::ButtonTimer);
   EXPECT_EQ(t.back().menuId, 77);
}

TEST_F(InitiativeTimerBankTest, TimerIdsWrapAtTheLargestIntToZero)
{
   InitiativeTimerBank::setNextTimerId(S32_MAX);
   InitiativeTimerBank* bank = bankWith({"Slash", "Potion"});
   EXPECT_EQ(bank->getTimers()[0].id, S32_MAX);
   EXPECT_EQ(bank->getTimers()[1].id, 0);
   EXPECT_EQ(InitiativeTimerBank::peekNextTimerId(), 1);
}

TEST_F(InitiativeTimerBankTest, NoLevelRowKeepsTheTimesAndSyncingToAnAttackLeavesOneTimer)
{
   InitiativeTimerBank* bank = bankWith({"Slash", "Whirl", "Potion"});
   bank->syncToAttackObject(named<Attack>("Whirl"));
   ASSERT_EQ(bank->getTimers().size(), 1u);
   EXPECT_EQ(bank->getTimers()[0].kind, InitiativeTimer::SpecialAttackTimer);
   EXPECT_FLOAT_EQ(bank->getTimers()[0].maximum, 3.0f) << "attack2's 6 points / speed 2";
   EXPECT_FLOAT_EQ(bank->getItemTime(), 3.0f) << "every time takes the attack's";

   TestPlayer* nobody = playerTest::makeCharacter(data, {});
   data->characterType = StringTable::insert("Nobody");
   InitiativeTimerBank* orphan = new InitiativeTimerBank;
   ASSERT_TRUE(orphan->registerObject());
   console.clear();
   orphan->attachToInventory(inventory, nobody, nullptr);
   EXPECT_TRUE(console.mentions("Stats not found for character"));
   EXPECT_FLOAT_EQ(orphan->getTimers()[0].maximum, 2.0f) << "Slash's own points, the times unchanged";
   EXPECT_FLOAT_EQ(orphan->getItemTime(), 1.0f);
   orphan->syncToAttackObject(named<Attack>("Slash"));
   EXPECT_TRUE(orphan->getTimers().empty());
   orphan->deleteObject();
}

// ---- the ghost update ------------------------------------------------------------------------------

TEST_F(InitiativeTimerBankTest, TheGhostUpdateRoundTripsOnTheLocalPairAndKeepsButtonTimers)
{
   InitiativeTimerBank* bank = bankWith({"Slash", "Whirl"});
   bank->activate();
   bank->pause();
   bank->fillTimers(0.25f, 1);
   InitiativeTimerBank ghost;
   ghost.createButtonTimer(6, 501);
   for (int i = 0; i < 11; i++)
      ghost.createButtonTimer(F32(i + 1), 600 + i);
   ghost.fillTimers(0.5f, -1);
   copyUpdate(bank, &ghost, InitiativeTimerBank::UpdateMask);
   ASSERT_EQ(ghost.getTimers().size(), 14u) << "the two timers, then the twelve button timers";
   EXPECT_TRUE(ghost.isActive());
   EXPECT_EQ(ghost.getPauseCount(), 1);
   for (size_t i = 0; i < 2; i++)
   {
      EXPECT_EQ(ghost.getTimers()[i].id, bank->getTimers()[i].id);
      EXPECT_EQ(ghost.getTimers()[i].menuId, bank->getTimers()[i].menuId);
      EXPECT_EQ(ghost.getTimers()[i].kind, bank->getTimers()[i].kind);
      EXPECT_FLOAT_EQ(ghost.getTimers()[i].remaining, bank->getTimers()[i].remaining);
      EXPECT_FLOAT_EQ(ghost.getTimers()[i].interpolationBase, bank->getTimers()[i].remaining);
      EXPECT_TRUE(ghost.getTimers()[i].proxy.isNull());
   }
   // The server's one-shot adjustment reaches the ghost's own button timers.
   EXPECT_EQ(ghost.getTimers()[2].menuId, 501);
   EXPECT_FLOAT_EQ(ghost.getTimers()[2].remaining, 3.0f);
   bank->restartTimers();
   copyUpdate(bank, &ghost, InitiativeTimerBank::UpdateMask);
   EXPECT_FLOAT_EQ(ghost.getTimers()[2].remaining, 6.0f) << "refilled";
   EXPECT_FLOAT_EQ(ghost.getTimers()[13].remaining, 11.0f);
   bank->zeroAllTimers();
   copyUpdate(bank, &ghost, InitiativeTimerBank::UpdateMask);
   EXPECT_FLOAT_EQ(ghost.getTimers()[2].remaining, InitiativeTimerBank::ZeroedSeconds) << "zeroed";
   // Without the mask bit nothing changes; the writer's one-shot flags are spent either way.
   bank->deactivate();
   copyUpdate(bank, &ghost, 0);
   EXPECT_TRUE(ghost.isActive());
}

TEST_F(InitiativeTimerBankTest, TheReaderRefusesCountsTheStreamCannotHold)
{
   for (const S32 count : {-1, 2, 1000000})
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      out.writeFlag(true);
      out.writeFlag(true);
      out.writeFlag(false);
      out.writeFlag(false);
      out.writeFlag(false);
      out.write(S32(0));
      out.write(count);
      // One timer's bytes follow.
      for (int i = 0; i < 4; i++)
         out.write(S32(7));
      out.write(U8(1));
      InitiativeTimerBank ghost;
      ghost.createButtonTimer(2, 9);
      BitStream in(buffer, out.getPosition());
      NetConnection::clearLastError();
      ghost.unpackUpdate(nullptr, &in);
      const bool refused = NetConnection::getErrorBuffer()[0] != 0;
      NetConnection::clearLastError();
      EXPECT_TRUE(refused) << count;
      EXPECT_FALSE(ghost.isActive()) << "a refused update changes nothing";
      ASSERT_EQ(ghost.getTimers().size(), 1u);
   }
}

TEST_F(InitiativeTimerBankTest, AGhostCopyInterpolatesBetweenTicks)
{
   InitiativeTimerBank* bank = bankWith({"Slash"});
   struct GhostBank : InitiativeTimerBank
   {
      GhostBank() { mNetFlags = IsGhost; }
   } ghost;
   copyUpdate(bank, &ghost, InitiativeTimerBank::UpdateMask);
   ghost.interpolateTimers(0.25f);
   EXPECT_FLOAT_EQ(ghost.getTimers()[0].remaining, 2.0f - 0.75f * 0.032f);
   ghost.interpolateTimers(0);
   EXPECT_FLOAT_EQ(ghost.getTimers()[0].remaining, 2.0f - 0.032f);
   EXPECT_FLOAT_EQ(ghost.getTimers()[0].interpolationBase, 2.0f - 0.032f);
   bank->interpolateTimers(0.25f);
   EXPECT_FLOAT_EQ(bank->getTimers()[0].remaining, 2.0f) << "the server's bank does not interpolate";
}
} // namespace
