// Attacks, headless: the damage an attack computes from its fields and the
// script's ratings (a table, seeded), the blow shared among living
// targets, the block states and the counter-attack hook, the gathering of
// every class (dead, protected, friend pass, props), the sector test, the
// application with protections, hooks and knock-back, and the script
// methods' answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"
#include "game/combat/combatStateProp.h"
#include "game/gameState.h"
#include "math/mRandom.h"
#include "sim/simSet.h"
#include "support/testSupport.h"

using namespace combatTest;
using playerTest::TestPlayer;

namespace
{
// Most tests here walk the same path: create an attack in script, aim it, trigger it to gather
// targets, compute the damage into each target's precalculatedDamage, perhaps block, then apply
// it. Aiming again empties the lists, so the order matters. Hooks are script functions in a
// namespace named after the attack object, and they report through $hookLog, which starts empty
// for each test.
class AttackTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      // No critical hits and no AI blocks unless a test asks: the tables stay exact.
      eval(R"(
         for ($i = 0; $i < LevelStatObjects.getCount(); $i++)
         {
            LevelStatObjects.getObject($i).criticalHitProbability = -1;
            LevelStatObjects.getObject($i).blockProbability = -1;
         }
         $hookLog = "";
      )");
      orvin = hero("Orvin");
      foes = makeParty("Foes");
      heroes = makeParty("Heroes");
      heroes->addMember(orvin);
      ASSERT_NE(orvin, nullptr);
   }

   /// A goblin of the foes at position.
   TestPlayer* foe(const char* name, const Point3F& position)
   {
      TestPlayer* character = goblin(name, position);
      // The blow arrives whole: the tables read the attack's side alone.
      character->getStats().toughness = 0;
      // With 40 hit points and no toughness, a loss reads straight off: 34 left means 6 arrived.
      character->getStats().hitPoints = 40;
      foes->addMember(character);
      return character;
   }

   /// "new CLASS(NAME) { FIELDS };": the attack.
   Attack* attack(const char* className, const char* name, const std::string& fields = "")
   {
      // The fields are pasted into the script's object block, so they are set through the console
      // as a mission script would set them. The name also selects the hook namespace, so tables
      // give each row a name of its own.
      eval(std::string("new ") + className + "(" + name + ") { " + fields + " };");
      return named<Attack>(name);
   }

   /// A cover prop without a shape, at position, in group.
   CombatStatePropInstance* coverProp(const char* name, const Point3F& position, SimGroup* group)
   {
      CombatStatePropInstance* prop = new CombatStatePropInstance;
      prop->setPosition(position);
      EXPECT_TRUE(prop->registerObject(name));
      group->addObject(prop);
      return prop;
   }

   /// The names of the gathered targets, then " | ", then the props'.
   static std::string gathered(const Attack* a)
   {
      // The text keeps the order of gathering, and a slot whose object is gone shows as "-". An
      // attack that found nothing gives " |", and one that found only props gives " | P1 P3".
      std::string text;
      for (U32 i = 0; i < a->getNumTargets(); i++)
         text += (i ? " " : "") + std::string(a->getTarget(i) ? a->getTarget(i)->getName() : "-");
      text += " |";
      for (U32 i = 0; i < a->getNumProps(); i++)
         text += std::string(" ") + (a->getProp(i) ? a->getProp(i)->getName() : "-");
      return text;
   }

   TestPlayer* orvin = nullptr;
   Party* foes = nullptr;
   Party* heroes = nullptr;
};

// ---- damage ------------------------------------------------------------------------------------

TEST_F(AttackTest, DamageComesFromTheRollTheRatingsTheBonusesAndTheHooks)
{
   // pending and returned are separate because they differ for fixed and scripted amounts: the
   // target is charged with the damage while calculateDamage answers 0.
   struct Row
   {
      const char* what;
      const char* fields;
      const char* hooks;
      S32 combat, percent, magic;
      F32 ratingBonus, multiplier;
      S32 weaponBonus;
      S32 pending;  // the target's precalculated damage
      S32 returned; // what calculateDamage answers
   };
   // For a normal attack the roll, the rating with its bonus and the weapon bonus are added, then
   // scaled: 4 + (2 + 1) = 7, times 1.5 is 10.5, kept as 10. The percentage share is truncated on
   // its own before it is added: 50 percent of 7 is 3, giving 10, and -50 percent takes off 3,
   // giving 4. Rows that must ignore a rating or bonus give it a large or nonzero value, so that
   // using it by mistake shows.
   const Row rows[] = {
      {"roll + (rating + bonus)", "weaponRatingMin = 5; weaponRatingMax = 5;", "", 3, 0, 0, 1, 1, 0, 9, 9},
      {"the modifier truncates", "weaponRatingMin = 4; weaponRatingMax = 4; damageModifier = 1.5;", "", 2, 0, 0, 1, 1,
       0, 10, 10},
      {"a magic attack takes the magic rating", "weaponRatingMin = 2; weaponRatingMax = 2; isMagic = true;", "", 50,
       0, 6, 0, 1, 0, 8, 8},
      {"the weapon bonus is added", "weaponRatingMin = 5; weaponRatingMax = 5;", "", 0, 0, 0, 0, 1, 3, 8, 8},
      {"damagePercent 50 turns 7 into 10", "weaponRatingMin = 3; weaponRatingMax = 3;", "", 3, 50, 0, 1, 1, 0, 10,
       10},
      {"damagePercent -50 turns 7 into 4", "weaponRatingMin = 3; weaponRatingMax = 3;", "", 3, -50, 0, 1, 1, 0, 4, 4},
      {"the multiplier scales the target's side", "weaponRatingMin = 5; weaponRatingMax = 5;", "", 3, 0, 0, 1, 2, 0,
       18, 18},
      {"healing uses the roll alone",
       "weaponRatingMin = 6; weaponRatingMax = 6; isHealing = true; damageModifier = 3; modifiedScriptedDamage = true;",
       "calculateModifiedScriptedDamage 40", 40, 50, 0, 1, 1, 3, -6, -6},
      {"a fixed amount replaces the roll", "hardDamageAmount = 12; weaponRatingMin = 99; weaponRatingMax = 99;", "",
       40, 50, 0, 1, 1, 3, 12, 0},
      {"scripted damage without a fixed amount", "scriptedDamage = true;", "calculateScriptedDamage 17", 40, 50, 0, 1,
       1, 0, 17, 0},
      {"modified scripted damage: no bonus, the percentage still",
       "modifiedScriptedDamage = true; weaponRatingMin = 50; weaponRatingMax = 50;",
       "calculateModifiedScriptedDamage 8", 40, 50, 0, 1, 1, 3, 12, 12},
      {"a weakness multiplies", "weaponRatingMin = 5; weaponRatingMax = 5;", "exploitsWeakness 2", 3, 0, 0, 1, 1, 0,
       18, 18},
      {"a resistance multiplies", "weaponRatingMin = 5; weaponRatingMax = 5;", "isResisted 0.5", 3, 0, 0, 1, 1, 0, 4,
       4},
      {"a weakness on fixed damage", "hardDamageAmount = 7;", "exploitsWeakness 3", 0, 0, 0, 1, 1, 0, 21, 0},
      {"an empty weapon range rolls its minimum", "weaponRatingMin = 9; weaponRatingMax = 3;", "", 0, 0, 0, 0, 1, 0,
       9, 9},
   };
   TestPlayer* target = foe("Target", {2, 0, 0});
   int n = 0;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      const std::string name = "DamageRow" + std::to_string(n++);
      Attack* a = attack("SingleTargetAttack", name.c_str(), row.fields);
      ASSERT_NE(a, nullptr);
      if (row.hooks[0])
      {
         // The text splits at its first space into a method name and its answer. The healing row
         // becomes DamageRow7::calculateModifiedScriptedDamage returning 40, a hook that healing
         // must not use.
         std::string hook = row.hooks;
         const size_t space = hook.find(' ');
         eval("function " + name + "::" + hook.substr(0, space) + "(%this, %a, %b) { return " + hook.substr(space + 1) +
              "; }");
      }
      GameState::get().setInt("PlayerCurrentWeapon", 1);
      // The bonus is stored at index 0 while the current weapon is 1. In the weapon bonus row it
      // lifts a roll of 5 to 8.
      GameState::get().setInt("PlayerWeaponBonus", row.weaponBonus, 0);
      // The rows share one target, so the last row's damage is wiped before the next.
      target->getStats().precalculatedDamage = 0;
      a->setTargetObject(target);
      a->trigger(orvin, foes, false, nullptr, nullptr);
      ASSERT_EQ(a->getNumTargets(), 1u);
      const S32 returned = a->computeDamage(row.combat, row.percent, row.magic, false, row.ratingBonus, row.multiplier);
      EXPECT_EQ(target->getStats().precalculatedDamage, row.pending);
      EXPECT_EQ(returned, row.returned);
   }
}

TEST_F(AttackTest, TheRollIsOneDrawOfTheSeededGeneratorAndAnEmptyRangeWarnsOnce)
{
   Attack* a = attack("Attack", "Roller", "weaponRatingMin = 10; weaponRatingMax = 20;");
   for (U32 seed : {1u, 77u, 123456u})
   {
      eval("setRandomSeed(" + std::to_string(seed) + ");");
      // A copy of the generator taken right after seeding foretells the draw without using it up.
      MRandomLCG copy = globalRandom;
      // The range includes both ends, so 10 to 20 has 11 values and the remainder is taken by 11.
      const S32 expected = 10 + S32(U32(copy.nextInt()) % 11u);
      EXPECT_EQ(a->rollWeapon(), expected) << seed;
      // After the roll both generators must give the same next number. A roll that drew twice, or
      // not at all, would put them out of step and change later random results for a given seed.
      EXPECT_EQ(copy.nextInt(), globalRandom.nextInt()) << "one draw a roll";
   }
   // Now the maximum lies below the minimum of 10. Both rolls answer the minimum, and the warning
   // comes for the first alone.
   a->weaponRatingMax = 9;
   testSupport::ConsoleCapture console;
   EXPECT_EQ(a->rollWeapon(), 10);
   EXPECT_EQ(a->rollWeapon(), 10);
   EXPECT_EQ(console.count("weaponRatingMax"), 1u) << console.joined();
}

TEST_F(AttackTest, TheBlowIsSharedAmongTheLivingTargets)
{
   struct Row
   {
      int dead;
      S32 each;
   };
   // A blow of 30 is divided by the living: 30 / 3 = 10, 30 / 2 = 15 and 30 / 1 = 30.
   for (const Row& row : {Row{0, 10}, Row{1, 15}, Row{2, 30}})
   {
      SCOPED_TRACE(row.dead);
      // The party is emptied so that goblins of the row before do not join the share.
      foes->flush();
      std::vector<TestPlayer*> three;
      for (int i = 0; i < 3; i++)
      {
         three.push_back(foe(nullptr, {F32(i), 0, 0}));
         three.back()->getStats().hitPoints = i < row.dead ? 0 : 40;
      }
      Attack* a = attack("AreaAttack", ("Share" + std::to_string(row.dead)).c_str(),
                         "weaponRatingMin = 30; weaponRatingMax = 30; isHealing = false;");
      a->setTargetPoint({1, 0, 0});
      // The area takes the dead too here: aim with a healing pass, then damage.
      a->isHealing = true;
      // Healing lets the dead into the list, so all three hold slots. Switching it off afterwards
      // does not gather again, which leaves computeDamage to tell the living from the dead by
      // itself.
      a->trigger(orvin, foes, false, nullptr, nullptr);
      a->isHealing = false;
      ASSERT_EQ(a->getNumTargets(), 3u);
      a->computeDamage(0, 0, 0, false, 0, 1);
      // The dead are checked too: they carry the same pending amount, although they do not count
      // in the division.
      for (TestPlayer* character : three)
         EXPECT_EQ(character->getStats().precalculatedDamage, row.each);
   }
}

// ---- blocking ------------------------------------------------------------------------------------

TEST_F(AttackTest, TheBlockStateDecidesTheResultAndTheDamageLeft)
{
   // Each minimum equals its maximum, which takes the chance out of the block. A blow of 20 keeps
   // 10, 15 or 5, so 30, 25 or 35 of the 40 hit points remain.
   eval("$BlockDamagePCTMin = $BlockDamagePCTMax = 0.5;"
        "$PartialBlockDamagePCTMin = $PartialBlockDamagePCTMax = 0.75;"
        "$CounterAttackBlockDamagePCTMin = $CounterAttackBlockDamagePCTMax = 0.25;");
   struct Row
   {
      const char* setter;
      const char* counterAnswer; // null: no hook
      S32 result;
      S32 hitPointsLeft; // of 40, after 20 damage
   };
   // The hook's answer is read as a number: "0 and more" counts as 0 and turns the counter-attack
   // into a plain block, result 2. Without a hook the counter-attack stands.
   const Row rows[] = {
      {"setBlockStateUnblockable", nullptr, 0, 20},
      {"setBlockStatePartiallyBlockable", nullptr, 1, 25},
      {"setBlockStateBlockable", nullptr, 2, 30},
      {"setBlockStateCounterattack", nullptr, 3, 35},
      {"setBlockStateCounterattack", "1", 3, 35},
      {"setBlockStateCounterattack", "0", 2, 30},
      {"setBlockStateCounterattack", "0 and more", 2, 30},
   };
   TestPlayer* target = foe("Blocker", {2, 0, 0});
   int n = 0;
   for (const Row& row : rows)
   {
      const std::string name = "BlockRow" + std::to_string(n++);
      SCOPED_TRACE(name);
      attack("SingleTargetAttack", name.c_str(), "hardDamageAmount = 20;");
      if (row.counterAnswer)
         eval("function " + name + "::onCounterattack(%this) { $hookLog = $hookLog @ \"counter \"; return \"" +
              row.counterAnswer + "\"; }");
      target->setHitPoints(40, false);
      // The order is that of a real use: the state is set before the trigger and must survive it,
      // and the damage must be pending before attemptBlock, which scales it.
      eval(name + "." + row.setter + "(); " + name + ".setTargetPosition(Blocker); " + name +
           ".attackTrigger(Orvin, Foes, false, 0);" + name + ".calculateDamage(0, 0, 0, 0, false);");
      EXPECT_EQ(eval("return " + name + ".attemptBlock();"), std::to_string(row.result));
      EXPECT_EQ(eval("return " + name + ".attemptBlock();"), "-1") << "one block a use";
      eval(name + ".applyDamage();");
      EXPECT_EQ(target->getStats().hitPoints, row.hitPointsLeft);
   }
   // Three rows define the hook and each calls attemptBlock twice, yet the log holds three
   // entries: the second call returns before asking.
   EXPECT_EQ(eval("return $hookLog;"), "counter counter counter ") << "asked once a use";
}

TEST_F(AttackTest, TheAIBlockIsPartialForAFullBlowOrOnTheCoinFlip)
{
   // With blockEverything set the guard blocks each time, so chance decides only whether the block
   // is full, leaving 10 of 20, or partial, leaving 15.
   eval("$quorl::blockEverything = true; $BlockDamagePCTMin = $BlockDamagePCTMax = 0.5;"
        "$PartialBlockDamagePCTMin = $PartialBlockDamagePCTMax = 0.75;");
   TestPlayer* target = foe("Guard", {2, 0, 0});
   Attack* a = attack("SingleTargetAttack", "Probe");
   a->setTargetObject(target);
   a->trigger(orvin, foes, false, nullptr, nullptr);
   EXPECT_EQ(eval("return Probe.getDamageModifier();"), "0") << "a use starts at 0";
   int partial = 0;
   const int tries = 40;
   for (int i = 0; i < tries; i++)
   {
      // A block lowers the pending damage in place, so it is set back to 20 before each try.
      target->getStats().precalculatedDamage = 20;
      a->checkForAIBlock(target);
      partial += target->getStats().precalculatedDamage == 15;
   }
   // The generator is not seeded here, so the limits are wide: an even flip gives about 20 partial
   // blocks in 40, and 5 or fewer or 35 or more come up about once or twice in a million runs.
   EXPECT_GT(partial, 5) << "the coin flip gives partial blocks";
   EXPECT_LT(partial, tries - 5) << "and full ones";
   // A damage modifier of 1 marks a full blow, which takes the coin flip out: the block is then
   // partial.
   a->modifyDamage(1.0f);
   target->getStats().precalculatedDamage = 20;
   a->checkForAIBlock(target);
   EXPECT_EQ(target->getStats().precalculatedDamage, 15) << "a full blow is blocked in part";
   // This is a script global, so it is put back for whatever runs next.
   eval("$quorl::blockEverything = false;");
}

// ---- gathering ----------------------------------------------------------------------------------

TEST_F(AttackTest, EachClassGathersItsTargetsAndProps)
{
   // The positions probe the default radius of 10 around the origin: G2 lies exactly on it and is
   // taken, G3 is half a unit beyond. G4 is dead and G5 protected from melee, so each appears only
   // in rows that lift its bar.
   foe("G1", {5, 0, 0});
   foe("G2", {0, 10, 0});
   foe("G3", {10.5f, 0, 0});
   foe("G4", {3, 0, 0})->getStats().hitPoints = 0;
   foe("G5", {0, 2, 0})->getStats().meleeAttackProtected = true;
   TestPlayer* friendly = hero("Friend", {3, 3, 0});
   // The friend is dead on purpose: the friend pass takes him all the same, and the attacker too,
   // after the foes.
   friendly->getStats().hitPoints = 0;
   heroes->addMember(friendly);
   named<TestPlayer>("G3")->setOpponent(nullptr);
   // A refreshed single target follows the attacker's opponent, so that row aims at G1 and must
   // end with G3.
   orvin->setOpponent(named<TestPlayer>("G3"));
   eval("new CombatDirector(Director); Director.setParties(Heroes, Foes); new SimGroup(Cover);");
   SimGroup* cover = named<SimGroup>("Cover");
   coverProp("P1", {0, 4, 0}, cover);
   coverProp("P2", {20, 0, 0}, cover);
   coverProp("P3", {-3, 0, 0}, cover);

   struct Row
   {
      const char* className;
      const char* fields;
      const char* aim; // an object, or a point in parentheses
      bool refresh;
      const char* expected;
   };
   // With radius 4 the live foes are too far, while P1 lies exactly 4 away and is taken. Aiming at
   // P2 moves the centre to x = 20, which leaves G3, 9.5 away. A party attack ignores distance. A
   // single target is taken even when dead, as G4 shows, and the base class gathers nothing.
   const Row rows[] = {
      {"AreaAttack", "", "(0 0 0)", false, "G1 G2 | P1 P3"},
      {"AreaAttack", "radius = 4;", "(0 0 0)", false, " | P1 P3"},
      {"AreaAttack", "", "P2", false, "G3 | P2"},
      {"AreaAttack", "isHealing = true;", "(0 0 0)", false, "G1 G2 G4 | P1 P3"},
      {"AreaAttack", "isRanged = true;", "(0 0 0)", false, "G1 G2 G5 | P1 P3"},
      {"AreaAttack", "canDamageFriends = true;", "(0 0 0)", false, "G1 G2 Orvin Friend | P1 P3"},
      {"AreaAttack", "", "(0 0 0)", true, "G1 G2 | P1 P3"},
      {"ArcAttack", "", "G2", false, "G2 | P1"},
      {"ArcAttack", "", "(10 0 0)", false, "G1 G3 |"},
      {"ArcAttack", "", "(-10 0 0)", false, " |"},
      {"ArcAttack", "canDamageFriends = true;", "(3 3 0)", false, "G1 G2 G3 Orvin Friend | P1"},
      {"PartyAttack", "", "P1", false, "G1 G2 G3 | P1"},
      {"PartyAttack", "isHealing = true;", "(0 0 0)", true, "G1 G2 G3 G4 |"},
      {"SingleTargetAttack", "", "G4", false, "G4 |"},
      {"SingleTargetAttack", "", "P2", false, " | P2"},
      {"SingleTargetAttack", "", "G1", true, "G3 |"},
      {"TeamUpSpecialAttack", "", "G5", false, "G5 |"},
      {"Attack", "", "G1", false, " |"},
   };
   int n = 0;
   for (const Row& row : rows)
   {
      const std::string name = "GatherRow" + std::to_string(n++);
      SCOPED_TRACE(name + " " + row.className + " " + row.fields + " at " + row.aim);
      attack(row.className, name.c_str(), row.fields);
      const std::string aim = row.aim;
      if (aim[0] == '(')
         eval(name + ".setTargetPositionWithPosition(\"" + aim.substr(1, aim.size() - 2) + "\");");
      else
         eval(name + ".setTargetPosition(" + aim + ");");
      eval(name + ".attackTrigger(Orvin, Foes, " + (row.refresh ? "true" : "false") + ", Cover);");
      EXPECT_EQ(gathered(named<Attack>(name.c_str())), row.expected);
   }
   // The name holds the index of the refreshed SingleTargetAttack row, so a row added above it
   // changes this number.
   EXPECT_EQ(named<Attack>("GatherRow15")->getTargetPosition(), (Point3F{10.5f, 0, 0}))
      << "a refreshed single target aims at the opponent";
}

TEST_F(AttackTest, TheListsHoldEightAndClearedSlotsAreSkipped)
{
   // Nine foes stand within the radius, and the ninth finds no slot and is dropped without
   // disturbing the first eight.
   for (int i = 0; i < 9; i++)
      foe(("Crowd" + std::to_string(i)).c_str(), {F32(i), 0, 0});
   Attack* a = attack("AreaAttack", "Wide", "radius = 20; weaponRatingMin = 5; weaponRatingMax = 5;");
   a->setTargetPoint({0, 0, 0});
   a->trigger(orvin, foes, false, nullptr, nullptr);
   EXPECT_EQ(gathered(a), "Crowd0 Crowd1 Crowd2 Crowd3 Crowd4 Crowd5 Crowd6 Crowd7 |");
   // Deleting a target clears its slot but does not close the gap, so code walking the list must
   // expect null.
   named<TestPlayer>("Crowd3")->deleteObject();
   EXPECT_EQ(a->getNumTargets(), 8u) << "the count stays";
   EXPECT_EQ(a->getTarget(3), nullptr);
   // 5 divided by seven is 0 in whole numbers, and the floor of 1 turns 40 hit points into 39.
   a->computeDamage(0, 0, 0, false, 0, 1);
   a->applyDamageToTargets();
   EXPECT_EQ(named<TestPlayer>("Crowd7")->getStats().hitPoints, 39) << "seven living share 5: at least 1 each";
}

TEST_F(AttackTest, TheSectorTestOnItsEdges)
{
   // The sector test needs just the attack's fields, so an unregistered object on the stack will
   // do.
   ArcAttack arc;
   const Point3F origin{0, 0, 0};
   const Point3F north{0, 10, 0};
   // Builds a point from a heading measured from north toward east, hence sine for x and cosine
   // for y.
   auto at = [](F32 heading, F32 distance) {
      return Point3F{distance * std::sin(heading), distance * std::cos(heading), 0};
   };
   struct Row
   {
      const char* what;
      Point3F aim, candidate;
      bool inside;
   };
   // The defaults are radius 20, itself outside, and 1 radian to either side. For headings 3 and
   // -3 the plain difference is 6, but the short way round is 2 pi - 6, about 0.28, so the
   // candidate is inside. A point straight above has no heading of its own and counts as north.
   const Row rows[] = {
      {"straight ahead", north, {0, 5, 0}, true},
      {"just inside the radius", north, {0, 19.99f, 0}, true},
      {"on the radius", north, {0, 20, 0}, false},
      {"0.99 radians off", north, at(0.99f, 5), true},
      {"1.01 radians off", north, at(-1.01f, 5), false},
      {"straight behind", north, {0, -5, 0}, false},
      {"above the attacker", north, {0, 0, 3}, true},
      {"an aim on the attacker heads north", origin, {0, 5, 0}, true},
      {"an aim on the attacker, east", origin, {5, 0, 0}, false},
      {"across the wrap", at(3.0f, 10), at(-3.0f, 5), true},
   };
   for (const Row& row : rows)
      EXPECT_EQ(arc.isInArc(origin, row.aim, row.candidate), row.inside) << row.what;
}

// ---- applying ---------------------------------------------------------------------------------------

TEST_F(AttackTest, ApplyingSkipsProtectedTargetsCallsTheHooksAndPushes)
{
   // The distances from the aim point choose the push: 50 / 5 = 10 for Far, while 50 / 0.5 = 100
   // for Near is held at 50. OnAim has no direction to be pushed in, but still takes damage.
   TestPlayer* far = foe("Far", {5, 0, 0});
   TestPlayer* near = foe("Near", {0.5f, 0, 0});
   TestPlayer* onAim = foe("OnAim", {0, 0, 0});
   TestPlayer* shielded = foe("Shielded", {0, 3, 0});
   eval("new SimGroup(Cover);");
   CombatStatePropInstance* prop = coverProp("Crate", {1, 1, 0}, named<SimGroup>("Cover"));
   eval("Crate.hitPoints = 30;");
   Attack* a = attack("AreaAttack", "Quake", "hardDamageAmount = 6; appliesForce = true;");
   eval("function Quake::onTargetDamaged(%this, %id) { $hookLog = $hookLog @ %id.getName() @ \" \"; }"
        "function Quake::onDamageApplied(%this) { $hookLog = $hookLog @ \"applied=\" @ %this.isDamageApplied(); }");
   eval("Quake.setTargetPositionWithPosition(\"0 0 0\"); Quake.attackTrigger(Orvin, Foes, false, Cover);"
        "Quake.calculateDamage(0, 0, 0, 0, false);");
   // Protection set after the damage was calculated: the target is already in the list with damage
   // pending, so it is applyDamage that must pass it over.
   shielded->getStats().meleeAttackProtected = true;
   EXPECT_EQ(prop->getPendingDamage(), 6);
   eval("Quake.applyDamage();");
   // The hook for the whole use still sees isDamageApplied as 0, since the flag is raised after it
   // returns. Shielded is absent because a skipped target calls no hook.
   EXPECT_EQ(eval("return $hookLog;"), "Far Near OnAim applied=0");
   EXPECT_TRUE(a->damageApplied);
   // 40 - 6: a fixed amount reaches each target whole and is not divided among the four.
   EXPECT_EQ(far->getStats().hitPoints, 34);
   EXPECT_EQ(shielded->getStats().hitPoints, 40) << "protected when the damage lands";
   EXPECT_EQ(prop->getHitPoints(), 24);
   EXPECT_EQ(far->mForcedVelocity, (Point3F{10, 0, 0})) << "50 over the distance";
   EXPECT_FLOAT_EQ(far->mForcedVelocityTime, 0.25f);
   EXPECT_EQ(near->mForcedVelocity, (Point3F{50, 0, 0})) << "capped near the aim";
   EXPECT_EQ(onAim->mForcedVelocityTime, 0.0f) << "nothing pushes from the aim point itself";
}

TEST_F(AttackTest, ScriptMethodsAnswerForTheUse)
{
   TestPlayer* target = foe("Mark", {4, 0, 0});
   eval("new SimGroup(Cover);");
   CombatStatePropInstance* prop = coverProp("Barrel", {4, 1, 0}, named<SimGroup>("Cover"));
   eval("Barrel.hitPoints = 50;");
   // Slot 2 is left unset, so the script's getNumProps stops there and answers 2. It counts these
   // names, not the gathered props, of which there is one, the Barrel.
   attack("AreaAttack", "Burst", "weaponRatingMin = 20; weaponRatingMax = 20; propName[0] = \"Swing\"; propName[1] = \"Spin\";"
                                 "propName[3] = \"Roll\";");
   eval("function Burst::onTargetSelect(%this, %id) { $hookLog = $hookLog @ \"select \" @ %id.getName(); }");
   eval("Burst.setTargetPosition(Mark); Burst.attackTrigger(Orvin, Foes, false, Cover);");
   EXPECT_EQ(eval("return $hookLog;"), "select Mark");
   EXPECT_EQ(eval("return Burst.getNumProps();"), "2") << "the leading set names";
   EXPECT_EQ(eval("return Burst.getNumTargets();"), "1");
   EXPECT_EQ(eval("return Burst.getTargetedPlayer(0);"), std::to_string(target->getId()));
   // Indexes just past the last slot and below the first answer 0 instead of reading outside the
   // list.
   EXPECT_EQ(eval("return Burst.getTargetedPlayer(8) SPC Burst.getTargetedPlayer(-1);"), "0 0");
   EXPECT_EQ(eval("return Burst.getAttackingPlayer();"), std::to_string(orvin->getId()));
   EXPECT_EQ(eval("return Burst.calculateDamage(0, 0, 0, 0, false, 0);"), "20") << "ratingBonus given as 0";
   // Rescales damage already pending on the targets, 20 to 10, so it has to follow
   // calculateDamage.
   eval("Burst.modifyDamage(0.5);");
   EXPECT_EQ(target->getStats().precalculatedDamage, 10);
   EXPECT_EQ(prop->getPendingDamage(), 20) << "props keep the full damage";
   EXPECT_EQ(eval("return Burst.getDamageModifier();"), "0.5");
   // Two numbers are enough: the missing z becomes 0.
   eval("Burst.setTargetPositionWithPosition(\"1 2\");");
   EXPECT_EQ(eval("return Burst.getNumTargets();"), "0") << "a new aim empties the lists";
   EXPECT_EQ(named<Attack>("Burst")->getTargetPosition(), (Point3F{1, 2, 0}));
   // A name that finds nothing moves the aim to the origin; the point set just before is not kept.
   eval("Burst.setTargetPosition(NoSuchThing);");
   EXPECT_EQ(named<Attack>("Burst")->getTargetPosition(), (Point3F{0, 0, 0}));
   // A use that starts sets the modifier back to 0. It still reads 0.5, so the trigger gave up
   // before changing the attack.
   eval("Burst.attackTrigger(NoSuchThing, Foes, false, Cover);");
   EXPECT_EQ(eval("return Burst.getDamageModifier();"), "0.5") << "no attacker, no use";
}
} // namespace
