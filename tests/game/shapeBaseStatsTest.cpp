// The statistics of every shape, headless: hit points, the damage pipeline,
// blocks, experience and levels, the buff and the protections, as tables;
// and the same rules driven from script with a level table.
#include <algorithm>
#include <set>

#include "console/console.h"
#include "game/combat/combatDirector.h"
#include "game/combat/levelStats.h"
#include "game/simPath.h"
#include "shapeBaseTestSupport.h"
#include "sim/simBase.h"

namespace
{
using gameTest::LevelingShape;
using gameTest::TestGameData;
using gameTest::TestShape;

/// Data block "HeroData" whose callbacks go to the call log.
class ShapeBaseStatsTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   // The tuning is a global, so it goes back to its defaults before the shape is made. The log is
   // cleared last, so that a test sees only the calls it causes itself.
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      data = makeData("HeroData");
      data->characterType = StringTable::insert("Hero");
      shapeBaseTest::logCallbacks("HeroData", {"onDamage", "onKilled", "onResurrect", "onXPAdded", "onLevelUp",
                                               "onCriticalHit", "onWeaknessExploited", "onAttackResisted", "onAIBlock",
                                               "onBuffStatusChange"});
      gCombatTuning = CombatTuning();
      shape = makeShape(data);
      shape->getStats().hitPoints = 100;
      clearLog();
   }
   void TearDown() override
   {
      // Tests change the global tuning, and one points CombatDirector::current at a local
      // variable, so both are reset before the base class takes down the rest.
      gCombatTuning = CombatTuning();
      CombatDirector::current = nullptr;
      ShapeBaseTest::TearDown();
   }

   static std::string log() { return shapeBaseTest::callLog(); }
   static void clearLog() { shapeBaseTest::clearCallLog(); }

   TestGameData* data = nullptr;
   TestShape* shape = nullptr;
};

// The cap is the maximum plus hpMaxBonus, here 100 + 20. onDamage gets the points really lost,
// then the points asked for: going from 100 to 150 stores 120 and reports 100 - 120 = -20 and 100
// - 150 = -50.
TEST_F(ShapeBaseStatsTest, HitPointsStayWithinTheMaximumAndReportWhatChanged)
{
   struct Case
   {
      const char* name;
      S32 start;
      S32 value;
      bool notify;
      bool invincible;
      S32 stored;
      const char* calls;
   } cases[] = {
      {"above the maximum and bonus", 100, 150, true, false, 120, "onDamage -20 -50"},
      {"below zero from a positive value", 50, -5, true, false, 0, "onDamage 50 55|onKilled"},
      {"from zero: a resurrection only", 0, 10, true, false, 10, "onResurrect"},
      {"a rise is damage of minus the gain", 5, 10, true, false, 10, "onDamage -5 -5"},
      {"unchanged", 5, 5, true, false, 5, ""},
      {"without notify", 50, 20, false, false, 20, ""},
      {"an invincible block", 50, 0, true, true, 50, ""},
   };
   shape->getStats().hpMaxBonus = 20;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      data->isInvincible = false;
      // Written straight to the field, not through setHitPoints, so the start value is neither
      // clamped nor reported.
      shape->getStats().hitPoints = c.start;
      data->isInvincible = c.invincible;
      clearLog();
      shape->setHitPoints(c.value, c.notify);
      EXPECT_EQ(shape->getStats().hitPoints, c.stored);
      EXPECT_EQ(log(), c.calls);
   }
   // The last row left 50 points and an invincible block. With the flag off the heal below can
   // act, and under a cap of 0 it has to end at 0, not 50.
   data->isInvincible = false;

   // The fraction and the script's damage percent are 0 for a maximum of 0.
   shape->getStats().maxHitPoints = 0;
   shape->getStats().hpMaxBonus = 0;
   EXPECT_EQ(shape->getHitPointFraction(), 0.0f);
   EXPECT_STREQ(Con::evaluatef("return %s.getDamagePercent();", shape->getIdString()), "0");
   Con::evaluatef("%s.healHPPercentage(50);", shape->getIdString());
   EXPECT_EQ(shape->getStats().hitPoints, 0);
}

// Toughness is subtracted first, then the factors multiply what is left, fractions are cut off and
// a hit counts at least 1. For 8 against toughness 1 that is 7, doubled to 14 by the critical hit,
// then times 1.5 and 0.5 makes 10.5, stored as 10.
TEST_F(ShapeBaseStatsTest, CalculatedDamageTable)
{
   struct Case
   {
      const char* name;
      S32 toughness;
      S32 defenseBuff;
      S32 pending;
      S32 damage;
      bool heal;
      // A weakness or resist of 0 means that it plays no part; it is not multiplied in, or the
      // damage would vanish.
      F32 multiplier, weakness, resist;
      U32 divisor;
      bool alwaysCritical;
      S32 expected;
      const char* calls;
   } cases[] = {
      {"10 against toughness 10", 10, 0, 0, 10, false, 1, 0, 0, 1, false, 1, ""},
      {"10 against toughness 12", 12, 0, 0, 10, false, 1, 0, 0, 1, false, 1, ""},
      {"a defense buff of 25 makes toughness 10 into 12", 10, 25, 0, 20, false, 1, 0, 0, 1, false, 8, ""},
      {"a multiplier", 1, 0, 0, 11, false, 1.5f, 0, 0, 1, false, 15, ""},
      {"critical, weakness 1.5, resist 0.5 on 7", 1, 0, 0, 8, false, 1, 1.5f, 0.5f, 1, true, 10,
       "onCriticalHit|onWeaknessExploited|onAttackResisted"},
      {"divisor 3 on 2", 1, 0, 0, 3, false, 1, 0, 0, 3, false, 1, ""},
      {"divisor 1", 1, 0, 0, 3, false, 1, 0, 0, 1, false, 2, ""},
      {"divisor 0", 1, 0, 0, 3, false, 1, 0, 0, 0, false, 2, ""},
      {"5 pending stay", 1, 0, 5, 50, false, 1, 0, 0, 1, false, 5, ""},
      {"a pending heal is recalculated", 1, 0, -3, 50, false, 1, 0, 0, 1, false, 49, ""},
      {"a heal ignores toughness", 10, 0, 0, 30, true, 2, 1.5f, 0, 1, true, -30, ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      ShapeBaseStats& s = shape->getStats();
      s.toughness = c.toughness;
      // A buff needs time left to count, so rows with one get 1000 ms. The buff of 25 percent
      // makes toughness 10 into 12.5, cut to 12, and 20 - 12 leaves 8.
      s.buffTimeLeft = c.defenseBuff ? 1000 : 0;
      s.buffType = ShapeBaseStats::DefenseBuff;
      s.buffValue = c.defenseBuff;
      // Damage already pending keeps a new calculation out, as the 5 does. A pending heal is
      // negative and gets replaced: -3 becomes 50 - 1 = 49.
      s.precalculatedDamage = c.pending;
      s.alwaysTakeCriticalHit = c.alwaysCritical;
      s.criticalHit = false;
      clearLog();
      shape->calculateDamage(c.damage, true, c.heal, c.multiplier, c.weakness, c.resist, c.divisor);
      EXPECT_EQ(s.precalculatedDamage, c.expected);
      // A heal is not critical even with alwaysTakeCriticalHit set. It is stored negative and
      // skips the multiplier and the weakness too, so 30 becomes -30.
      EXPECT_EQ(s.criticalHit, c.alwaysCritical && !c.heal);
      EXPECT_EQ(log(), c.calls);
   }
}

// Six script arguments always (damage, an ignored one, the side, heal,
// weakness, resist), the multiplier as a seventh: 8 or 9 with the object and
// the method name; other counts are refused and change nothing.
TEST_F(ShapeBaseStatsTest, TheScriptsCalculateDamageTakesItsMultiplierSeventh)
{
   ShapeBaseStats& s = shape->getStats();
   s.toughness = 1;
   struct Case
   {
      const char* arguments;
      // The third row gives 10 x 2 x 0.5 x 3 = 30, which shows that toughness comes off before the
      // multiplier: 11 x 3 - 1 would be 32.
      S32 expected;
   } cases[] = {
      {"11, 0, true, false, 0, 0", 10},
      {"11, 0, true, false, 0, 0, 1.5", 15},
      {"11, 0, true, false, 2, 0.5, 3", 30},
      {"11, 0, true, false, 0", 0},
      {"11, 0, true, false, 0, 0, 1.5, 2", 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.arguments);
      // Pending damage from the row before would stop the next calculation; starting at 0 also
      // shows that a refused call stored nothing.
      s.precalculatedDamage = 0;
      Con::evaluatef("%s.calculateDamage(%s);", shape->getIdString(), c.arguments);
      EXPECT_EQ(s.precalculatedDamage, c.expected);
   }
}

TEST_F(ShapeBaseStatsTest, TheDebugSwitchesOverrideTheDamage)
{
   ShapeBaseStats& s = shape->getStats();
   s.hpMaxBonus = 5;
   s.toughness = 1;
   gCombatTuning.invulnerablePlayers = true;
   // The second argument is the side of the shape that is hit: true for players, false for
   // enemies.
   shape->calculateDamage(50, true, false, 1, 0, 0, 1);
   EXPECT_EQ(s.precalculatedDamage, 0);
   shape->calculateDamage(50, false, false, 1, 0, 0, 1);
   EXPECT_EQ(s.precalculatedDamage, 49) << "enemies still take damage";
   s.precalculatedDamage = 0;
   gCombatTuning.killEmAll = true;
   shape->calculateDamage(1, true, false, 1, 0, 0, 1);
   // 105 is the shape's 100 points plus the bonus of 5; the damage of 1 passed in does not matter.
   EXPECT_EQ(s.precalculatedDamage, 105) << "killEmAll wins over invulnerable players";

   // The switches are the console variables.
   gCombatTuning = CombatTuning();
   // The script assigns the variables and the C++ struct must show the new values without any
   // further call.
   Con::evaluate("$quorl::invulnerableEnemies = true; $BlockDamagePCTMax = 0.5;");
   EXPECT_TRUE(gCombatTuning.invulnerableEnemies);
   EXPECT_EQ(gCombatTuning.blockMax, 0.5f);
   EXPECT_STREQ(Con::getVariable("SB::DFDec"), "0.007");
}

TEST_F(ShapeBaseStatsTest, BlocksRoundTheirFactorUpOrDownAndSeedsRepeatThem)
{
   ShapeBaseStats& s = shape->getStats();
   struct Case
   {
      const char* name;
      void (*block)(ShapeBase*);
      F32 factor;
      S32 expected;
   } cases[] = {
      {"a block takes the ceiling", [](ShapeBase* b) { b->applyBlock(false); }, 0.21f, 3},
      {"a counter-attack block takes the floor", [](ShapeBase* b) { b->applyBlock(true); }, 0.29f, 2},
      {"a partial block takes the floor", [](ShapeBase* b) { b->applyPartialBlock(); }, 0.59f, 5},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Equal ends leave the random draw only one factor, the share of the damage that remains: 10
      // x 0.21 = 2.1 goes up to 3, 10 x 0.29 = 2.9 down to 2 and 10 x 0.59 = 5.9 down to 5.
      gCombatTuning.blockMin = gCombatTuning.blockMax = c.factor;
      gCombatTuning.counterAttackBlockMin = gCombatTuning.counterAttackBlockMax = c.factor;
      gCombatTuning.partialBlockMin = gCombatTuning.partialBlockMax = c.factor;
      s.precalculatedDamage = 10;
      c.block(shape);
      EXPECT_EQ(s.precalculatedDamage, c.expected);
   }

   // With the default ranges 10 points become 3 or 4 (ceiling; 2 only for a
   // draw of exactly 0) or 5..7 (floor); one seed repeats its sequence.
   gCombatTuning = CombatTuning();
   // Seeds the generator through script, then blocks at even steps and partially blocks at odd
   // ones. The split into two sets below relies on that parity.
   auto blockSequence = [&](S32 seed) {
      Con::evaluatef("setRandomSeed(%d);", seed);
      std::vector<S32> results;
      for (int i = 0; i < 60; i++)
      {
         s.precalculatedDamage = 10;
         if (i % 2)
            shape->applyPartialBlock();
         else
            shape->applyBlock(false);
         results.push_back(s.precalculatedDamage);
      }
      return results;
   };
   const std::vector<S32> first = blockSequence(17);
   EXPECT_EQ(blockSequence(17), first);
   EXPECT_NE(blockSequence(18), first);
   std::set<S32> blocked, partial;
   for (size_t i = 0; i < first.size(); i++)
      (i % 2 ? partial : blocked).insert(first[i]);
   // The exact sets can be expected because the seed is fixed. Another seed, count or order of
   // draws could miss a value.
   EXPECT_EQ(blocked, (std::set<S32>{3, 4}));
   EXPECT_EQ(partial, (std::set<S32>{5, 6, 7}));
}

TEST_F(ShapeBaseStatsTest, AIBlocksAndCriticalHitsFollowTheLevelRow)
{
   ShapeBaseStats& s = shape->getStats();
   s.toughness = 1;
   // No row: never a block, never a critical hit.
   for (int i = 0; i < 20; i++)
   {
      s.precalculatedDamage = 10;
      shape->checkForAIBlock(false);
      ASSERT_EQ(s.precalculatedDamage, 10);
      // Cleared because the 10 points still pending would keep calculateDamage from running, and
      // the check after it would pass without testing anything.
      s.precalculatedDamage = 0;
      shape->calculateDamage(11, true, false, 1, 0, 0, 1);
      ASSERT_EQ(s.precalculatedDamage, 10);
   }
   EXPECT_EQ(log(), "");
   // The switch forces a block even without a level row. The callback receives the argument of
   // checkForAIBlock, 1 here and 0 further down.
   gCombatTuning.blockEverything = true;
   shape->checkForAIBlock(true);
   EXPECT_EQ(log(), "onAIBlock 1");
   gCombatTuning.blockEverything = false;

   // A row with certain blocks and critical hits.
   shapeBaseTest::makeHeroLevels();
   // Object 0 of the set is the row of level 1. A probability of 1 makes both outcomes certain, so
   // no seed is needed.
   Con::evaluate("LevelStatObjects.getObject(0).blockProbability = 1; "
                 "LevelStatObjects.getObject(0).criticalHitProbability = 1;");
   // The shape was bound to its data block before the rows existed, so its level is set by hand.
   s.level = 1;
   clearLog();
   s.precalculatedDamage = 0;
   shape->calculateDamage(11, true, false, 1, 0, 0, 1);
   EXPECT_EQ(s.precalculatedDamage, 20);
   shape->checkForAIBlock(false);
   // A bound and not an exact value, because the factor applied to the 20 pending points is still
   // drawn at random from the default range.
   EXPECT_LE(s.precalculatedDamage, 7);
   EXPECT_EQ(log(), "onCriticalHit|onAIBlock 0");
}

TEST_F(ShapeBaseStatsTest, ExperienceAndLevelsFromTheLevelRows)
{
   shapeBaseTest::makeHeroLevels();
   // The fixture's shape was made before the rows, so the test makes its own. The data block is
   // set before registering, and the level is in place once that is done.
   LevelingShape* hero = new LevelingShape;
   hero->setDataBlock(data);
   ASSERT_TRUE(hero->registerObject());
   ShapeBaseStats& s = hero->getStats();
   EXPECT_EQ(s.level, 1) << "binding the data block levels up from startingXP 0";
   EXPECT_EQ(s.maxHitPoints, 100);

   clearLog();
   // 150 passes the 100 that level 2 needs but not the 300 of level 3. The answer is true here,
   // where the level rises, and false below, where experience is taken away.
   EXPECT_TRUE(hero->addXP(150));
   EXPECT_EQ(s.level, 2);
   EXPECT_EQ(s.maxHitPoints, 120);
   EXPECT_EQ(log(), "onXPAdded 150|onLevelUp 150");
   EXPECT_EQ(hero->getXPForLevel(s.level + 1), 300);

   clearLog();
   // A negative total is refused outright, not clamped to 0, and makes no callback.
   hero->setXP(-1);
   EXPECT_EQ(s.xp, 150);
   EXPECT_EQ(log(), "");
   EXPECT_FALSE(hero->addXP(-50));
   EXPECT_EQ(s.xp, 100);
   EXPECT_EQ(s.level, 2) << "experience lost never lowers the level";

   hero->setToAlmostMaxLevel();
   // Ten points short of the 300 that the top level needs, so the level itself stays at 2.
   EXPECT_EQ(s.xp, 290);
   EXPECT_EQ(s.level, 2);
   hero->setLevel(3);
   EXPECT_EQ(s.level, 3);
   EXPECT_EQ(hero->getXPForLevel(4), -1) << "no next level at the top";
   EXPECT_STREQ(Con::evaluatef("return %s.getXPForNextLevel();", hero->getIdString()), "-1");
   EXPECT_EQ(hero->getLevelStatObject()->mLevel, 3);
   hero->setLevel(9);
   EXPECT_EQ(s.level, 3) << "a level without a row changes nothing";

   // A fixed-level block takes its row's experience.
   TestGameData* fixed = makeData();
   fixed->characterType = data->characterType;
   fixed->level = 2;
   LevelingShape* enemy = new LevelingShape;
   enemy->setDataBlock(fixed);
   ASSERT_TRUE(enemy->registerObject());
   EXPECT_EQ(enemy->getStats().xp, 100);
   EXPECT_EQ(enemy->getStats().level, 2);
   hero->deleteObject();
   enemy->deleteObject();
}

TEST_F(ShapeBaseStatsTest, ANewAttackAtALevelUpIsFlagged)
{
   shapeBaseTest::makeHeroLevels();
   // Object 1 is the row of level 2, so the attack is out of reach until the hero levels up.
   Con::evaluate("new Attack(Slash); LevelStatObjects.getObject(1).attack1 = \"Slash\";");
   LevelingShape* hero = new LevelingShape;
   hero->setDataBlock(data);
   ASSERT_TRUE(hero->registerObject());
   EXPECT_EQ(hero->countAvailableAttacks(), 0u);
   // Exactly what level 2 needs: reaching the threshold is enough, it need not be passed.
   hero->addXP(100);
   EXPECT_EQ(hero->countAvailableAttacks(), 1u);
   EXPECT_NE(hero->getStats().statIncreaseFlags & ShapeBaseStats::NewAttackAvailable, 0u);
   EXPECT_STREQ(hero->getNewestAttackName(), "Slash");
   hero->deleteObject();
}

TEST_F(ShapeBaseStatsTest, TheBuffCountsDownOnlyWhileTheInitiativeClockRuns)
{
   ShapeBaseStats& s = shape->getStats();
   shape->setBuff(ShapeBaseStats::DefenseBuff, 25, 0);
   EXPECT_EQ(log(), "onBuffStatusChange") << "a buff of 0 seconds is announced, never active";
   EXPECT_EQ(shape->getBuffValue(ShapeBaseStats::DefenseBuff), 0);

   clearLog();
   // The duration is given in seconds and kept in milliseconds, so 1 becomes a buffTimeLeft of
   // 1000.
   shape->setBuff(ShapeBaseStats::InitiativeBuff, 40, 1);
   EXPECT_EQ(shape->getBuffValue(ShapeBaseStats::InitiativeBuff), 40);
   EXPECT_EQ(shape->getBuffValue(ShapeBaseStats::DamageBuff), 0);
   // 40 ticks of 32 ms make 1280 ms, more than the whole buff, so it would have run out if it were
   // counting.
   for (int i = 0; i < 40; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(s.buffTimeLeft, 1000) << "no combat director";

   CombatDirector director;
   director.initiativeRunning = true;
   director.initiativePauseCount = 1;
   CombatDirector::current = &director;
   shape->processTick(nullptr);
   EXPECT_EQ(s.buffTimeLeft, 1000) << "paused";
   director.initiativePauseCount = 0;
   // 31 ticks of 32 ms take 992 of the 1000 ms and leave 8, one tick short of the end.
   for (int i = 0; i < 31; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(s.buffTimeLeft, 8);
   clearLog();
   // The first tick uses up the last 8 ms; the other two show that the callback is not repeated.
   for (int i = 0; i < 3; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(log(), "onBuffStatusChange") << "called once when it runs out";
   EXPECT_EQ(shape->getBuffValue(ShapeBaseStats::InitiativeBuff), 0);
   EXPECT_EQ(s.buffValue, 40) << "the type and value stay";
}

TEST_F(ShapeBaseStatsTest, ProtectionsComeFromMarkersUnlessScriptTookThem)
{
   Marker* marker = new Marker;
   marker->mMeleeAttackProtected = true;
   ASSERT_TRUE(marker->registerObject("ReturnMarker"));
   ShapeBaseStats& s = shape->getStats();
   const char* id = shape->getIdString();
   Con::evaluatef("%s.setProtectionsFromMarker(ReturnMarker);", id);
   EXPECT_TRUE(s.meleeAttackProtected);
   EXPECT_FALSE(s.rangedAttackProtected);
   // The argument true asks about melee attacks, the only protection this marker gives.
   EXPECT_STREQ(Con::evaluatef("return %s.isProtected(true);", id), "1");
   Con::evaluatef("%s.clearProtections(); %s.setProtectionByScript(true);", id, id);
   Con::evaluatef("%s.setProtectionsFromMarker(ReturnMarker);", id);
   EXPECT_FALSE(s.meleeAttackProtected) << "the script holds them";
   // Set by hand so that the call with no marker has something to clear. The script's hold is
   // still on, yet it does not stop that call.
   s.meleeAttackProtected = true;
   shape->setProtectionsFromMarker(nullptr);
   EXPECT_FALSE(s.meleeAttackProtected) << "no marker clears them regardless";
   marker->deleteObject();
}

// The script test of the statistics: a level table, a character, its hit
// points, damage and experience, all through the script methods.
TEST_F(ShapeBaseStatsTest, AScriptPlaysTheStatisticsThrough)
{
   console.clear();
   // 150 is capped at 100 + 20 = 120, so going to 5 loses 115, and healing 5 reports -5. The 30
   // damage is fatal against 10 points but only pending until cleared. Setting -5 then loses 10
   // where 15 were asked for. 60 experience passes the 50 of level 2, whose maximum is 110 + 20 =
   // 130, and onLevelUp already sees the new level.
   Con::evaluate(R"(
      new SimSet(LevelStatObjects) {
         new LevelStats() { name = "Knight"; level = 1; XP = 0; hitPoints = 100; };
         new LevelStats() { name = "Knight"; level = 2; XP = 50; hitPoints = 110; toughness = 2; };
      };
      new TestGameData(KnightData) { characterType = "Knight"; };
      function KnightData::onDamage(%db, %obj, %lost, %asked) { echo("onDamage" SPC %lost SPC %asked); }
      function KnightData::onKilled(%db, %obj) { echo("onKilled"); }
      function KnightData::onLevelUp(%db, %obj, %amount) { echo("onLevelUp" SPC %amount SPC %obj.getLevel()); }
      $knight = new LevelingShape() { dataBlock = KnightData; };
      $knight.setHPMaxBonus(20);
      $knight.setHitPoints(150);
      echo($knight.getHitPoints());
      $knight.setHitPoints(5);
      $knight.healHP(5);
      $knight.calculateDamage(30, 0, true, false, 0, 0);
      echo("pending" SPC $knight.isBeingDamaged() SPC $knight.currentAttackIsFatal());
      $knight.clearPrecalculatedDamage();
      $knight.setHitPoints(-5);
      echo("alive" SPC $knight.isAlive());
      $knight.addXP(60);
      echo("level" SPC $knight.getLevel() SPC $knight.getMaxHitPoints() SPC $knight.levelIncreased());
      $knight.delete();
   )");
   const std::vector<std::string> lines = console.at(ConsoleLevelNormal);
   const std::vector<std::string> expected = {"120",          "onDamage 115 115", "onDamage -5 -5",
                                              "pending 1 1",  "onDamage 10 15",   "onKilled",
                                              "alive 0",      "onLevelUp 60 2",   "level 2 130 1"};
   std::vector<std::string> echoed;
   // Lines that match no expected one are dropped, so further console output does not fail the
   // test. The order and the number of the matching lines still count.
   for (const std::string& line : lines)
      if (std::find(expected.begin(), expected.end(), line) != expected.end())
         echoed.push_back(line);
   EXPECT_EQ(echoed, expected) << console.joined();
   // A script error is printed to the console and does not stop the C++ code, so it has to be
   // looked for here.
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
}
} // namespace
