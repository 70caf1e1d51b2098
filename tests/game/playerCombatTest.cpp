// The characters' combat state: the pick of the next attack, the level-up,
// the weapon bonus and the hit counter in the game state, the return marker
// and protections, opponents and AI targets, the player character and its
// comrades, the initiative fill and the combat proximity discs.
#include <string>
#include <vector>

#include "combat/combatTestSupport.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "game/aiNavigator.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/combatStateProp.h"
#include "game/gameState.h"
#include "game/simPath.h"
#include "math/mRandom.h"

namespace
{
using combatTest::CombatTest;
using playerTest::TestPlayer;

// Calls the combat methods of characters, directly or through script as the game's scripts would,
// and checks the results in their statistics, in GameState keys and in the console output. SetUp
// makes the hero Orvin on top of the base fixture, and tests add foes, comrades, inventories or
// timer banks as they need them. Randomness comes from globalRandom, so a test that sets its seed
// can repeat a roll or predict it. Console text is gathered until cleared, so checks for a warning
// clear it just before the call.
class PlayerCombatTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      orvin = hero("Orvin");
   }

   TestPlayer* orvin = nullptr;
};

// The table row follows the attack slots that are filled, and the rolled column is the slot to
// use. A column whose slot is empty gives id 0 with a warning.
TEST_F(PlayerCombatTest, TheNextAttackFollowsTheSeededWeights)
{
   eval("datablock AIBehaviourModifierData(Table) { shadowEnable = false; }; new Attack(Jab); new Attack(Kick);");
   AIBehaviourModifierData* table = named<AIBehaviourModifierData>("Table");
   ASSERT_NE(table, nullptr);
   // The level row holds the attack names. It is edited in place, so each case sets slots 1 and 2
   // again.
   LevelStats* row = orvin->getLevelStatObject();
   const S32 slash = S32(named<SimObject>("Slash")->getId());
   const S32 whirl = S32(named<SimObject>("Whirl")->getId());
   const S32 kick = S32(named<SimObject>("Kick")->getId());
   struct Case
   {
      const char* what;
      // The name put in the third attack slot, or empty to leave that slot unused.
      const char* attack3;
      std::vector<S32> weights;
      S32 expected;
      // Set where the chosen column has no attack: slot 1 is then left blank and the warning is
      // expected.
      bool invalid;
   };
   const std::vector<Case> cases = {
      {"100 0 0 0 0 0 always gives attack1", "", {100, 0, 0, 0, 0, 0}, slash, false},
      {"all 0 falls back to attack1", "", {0, 0, 0, 0, 0, 0}, slash, false},
      {"all on column 1", "", {0, 100, 0, 0, 0, 0}, whirl, false},
      {"attack1 and attack3 set: row 3, column 2 is attack3", "Kick", {0, 0, 100, 0, 0, 0}, kick, false},
      {"attack1 and attack3 set: column 1 names no attack", "Kick", {0, 100, 0, 0, 0, 0}, 0, true},
   };
   orvin->setBehaviourModifier(table);
   for (const Case& c : cases)
   {
      row->mAttacks[1] = StringTable::insert(c.invalid ? "" : "Whirl");
      row->mAttacks[2] = StringTable::insert(c.attack3);
      // The weights go into row 3 (index 2) once the third slot is filled, even with the second
      // one empty, and otherwise into row 2 (index 1).
      const U32 attacks = c.attack3[0] ? 3 : 2;
      for (U32 i = 0; i < 6; i++)
         table->probabilities[attacks - 1][i] = c.weights[i];
      // With the whole weight on one column, or no weight at all, the result may not depend on the
      // roll, so it has to hold for every seed.
      for (U32 seed = 1; seed <= 20; seed++)
      {
         globalRandom.setSeed(seed);
         console.clear();
         orvin->pickNextAttack(nullptr);
         EXPECT_EQ(orvin->getNextAttackId(), c.expected) << c.what << ", seed " << seed;
         EXPECT_EQ(console.mentions("Trying to set an invalid mNextAttackID"), c.invalid) << c.what;
      }
   }

   // Without a modifier every column weighs 16, each one considered warned about.
   orvin->setBehaviourModifier(nullptr);
   row->mAttacks[1] = StringTable::insert("Whirl");
   row->mAttacks[2] = StringTable::insert("");
   for (U32 seed = 1; seed <= 30; seed++)
   {
      globalRandom.setSeed(seed);
      // Reads the number the pick is going to draw; setting the same seed again below makes the
      // pick draw it too.
      const U32 roll = U32(globalRandom.nextInt()) % 100;
      globalRandom.setSeed(seed);
      console.clear();
      orvin->pickNextAttack(nullptr);
      // Six columns of 16 cover rolls 0 to 95, and 96 to 99 fall back to the first attack. A roll
      // of 20 gives column 1, Whirl, after two warnings; 40 gives column 2, an empty slot, so id 0
      // after three; 97 gives Slash after all six.
      const U32 column = roll < 96 ? roll / 16 : 0;
      EXPECT_EQ(console.count("couldn't find attack probabilities"), roll < 96 ? column + 1 : 6u) << roll;
      EXPECT_EQ(orvin->getNextAttackId(), column == 0 ? slash : column == 1 ? whirl : 0) << roll;
   }

   // A pick with a bank leaves it the attack's one timer.
   orvin->setBehaviourModifier(table);
   // Row 2 still holds the weights of an earlier case, all on column 1. Moving them to column 0
   // makes Slash the certain pick.
   table->probabilities[1][0] = 100;
   table->probabilities[1][1] = 0;
   Inventory* inventory = makeInventory();
   inventory->addObject(named<SimObject>("Whirl"), true, 1);
   inventory->addObject(named<SimObject>("Slash"), true, 1);
   InitiativeTimerBank* bank = makeBank(orvin, inventory);
   ASSERT_EQ(bank->getTimers().size(), 2u);
   // The bank begins with a timer for each of the two attacks; the pick replaces them with a
   // single attack timer.
   eval("Orvin.pickNextAttack(" + std::string(bank->getIdString()) + ");");
   ASSERT_EQ(bank->getTimers().size(), 1u);
   EXPECT_EQ(bank->getTimers()[0].kind, InitiativeTimer::AttackTimer);
   EXPECT_EQ(eval("return Orvin.getNextAttackID();"), std::to_string(slash));

   // Without a level row nothing is weighed: no row 0 in the table.
   data->characterType = StringTable::insert("Nobody");
   // With the type unknown, the pick ends before any weight is looked up: id 0 and not one console
   // line, although the table is still set.
   console.clear();
   orvin->pickNextAttack(nullptr);
   EXPECT_EQ(orvin->getNextAttackId(), 0);
   EXPECT_EQ(console.lines().size(), 0u) << console.joined();
}

// Reaching the XP of level 2 copies that row's statistics. A flag marks a rise, not a change:
// maximum hit points going from 500 to 120 are replaced without a flag, and 120 to 120 sets none
// either.
TEST_F(PlayerCombatTest, LevelUpsTakeTheRowsStatisticsAndFlagWhatRose)
{
   struct Case
   {
      const char* what;
      S32 xp, level, maxHitPoints, speed;
      // Bounds of -1 leave the row's fixed speed in force, and the character keeps the higher of
      // that and its own. With other bounds the speed comes from them, even if it is lower than
      // before.
      S32 minSpeed, maxSpeed;
      bool rose;
      S32 levelAfter, maxHitPointsAfter, speedAfter;
      U32 flags;
   };
   const U32 hp = ShapeBaseStats::HitPointsIncreased, combat = ShapeBaseStats::CombatRatingIncreased,
             speedUp = ShapeBaseStats::SpeedIncreased;
   // With minimum 4 and maximum 2 the minimum is taken, so a speed of 6 drops to 4 without a flag.
   // With both at 4, a speed of 1 rises to 4 and is flagged.
   const std::vector<Case> cases = {
      {"to level 2", 100, 1, 100, 2, -1, -1, true, 2, 120, 2, hp | combat},
      {"short of the XP", 99, 1, 100, 2, -1, -1, false, 1, 100, 2, 0},
      {"already at the level", 150, 2, 100, 2, -1, -1, false, 2, 100, 2, 0},
      {"a lower row value replaces the higher one", 100, 1, 500, 2, -1, -1, true, 2, 120, 2, combat},
      {"a slower character takes the row's speed", 100, 1, 100, 1, -1, -1, true, 2, 120, 2, hp | combat | speedUp},
      {"a faster character keeps its speed", 100, 1, 100, 5, -1, -1, true, 2, 120, 5, hp | combat},
      {"minimum equal to maximum", 100, 1, 120, 1, 4, 4, true, 2, 120, 4, combat | speedUp},
      {"minimum above maximum", 100, 1, 120, 6, 4, 2, true, 2, 120, 4, combat},
   };
   LevelStats* row = nullptr;
   for (const Case& c : cases)
   {
      // A level-up from level 0 comes first, because the cases do not set the combat rating
      // themselves. Without it, the rating left by the previous case would already be that of
      // level 2 and its flag would not come up.
      orvin->getStats().xp = 0;
      orvin->getStats().level = 0;
      orvin->checkLevelUp();
      row = orvin->findLevelRow(2);
      ASSERT_NE(row, nullptr);
      row->mMinSpeed = c.minSpeed;
      row->mMaxSpeed = c.maxSpeed;
      ShapeBaseStats& s = orvin->getStats();
      s.xp = c.xp;
      s.level = c.level;
      s.maxHitPoints = c.maxHitPoints;
      s.speed = c.speed;
      EXPECT_EQ(orvin->checkLevelUp(), c.rose) << c.what;
      EXPECT_EQ(s.level, c.levelAfter) << c.what;
      EXPECT_EQ(s.maxHitPoints, c.maxHitPointsAfter) << c.what;
      EXPECT_EQ(s.speed, c.speedAfter) << c.what;
      EXPECT_EQ(s.statIncreaseFlags, c.flags) << c.what;
   }
   // A random speed within the row's bounds; its gain may be negative.
   row->mMinSpeed = 3;
   // The row is still that of level 2, so these bounds replace the ones from the last case.
   row->mMaxSpeed = 9;
   for (U32 seed = 1; seed <= 10; seed++)
   {
      globalRandom.setSeed(seed);
      ShapeBaseStats& s = orvin->getStats();
      s.xp = 100;
      s.level = 1;
      s.speed = 8;
      ASSERT_TRUE(orvin->checkLevelUp());
      EXPECT_GE(s.speed, 3);
      EXPECT_LE(s.speed, 9);
      // The gain runs from -5 (8 to 3) up to 1 (8 to 9). The flag compares the old speed with the
      // minimum, so even the step to 9 does not set it.
      EXPECT_EQ(s.speedIncrease, s.speed - 8);
      EXPECT_EQ(s.statIncreaseFlags & speedUp, 0u) << "8 is not below the minimum";
   }
}

// One addition goes to all three weapons, but the cap of 5 is applied just to the weapon in hand;
// the call returns that weapon's bonus.
TEST_F(PlayerCombatTest, TheWeaponBonusOfTheNamedCharactersIsCappedForTheCurrentWeapon)
{
   GameState& state = GameState::get();
   state.setValue("PlayerCurrentWeapon", "1");
   state.setValue("PlayerWeaponBonus", "4 0 0");
   // Weapon 1 goes from 4 to 7 and is cut to 5, while the other two rise from 0 to 3.
   EXPECT_EQ(orvin->addWeaponDamageBonus(3), 5);
   EXPECT_STREQ(state.getValue("PlayerWeaponBonus"), "5 3 3");
   EXPECT_EQ(orvin->addWeaponDamageBonus(3), 5);
   EXPECT_STREQ(state.getValue("PlayerWeaponBonus"), "5 6 6");
   EXPECT_EQ(eval("return Orvin.getCurrentWeaponDamageBonus();"), "5");
   state.setValue("PlayerCurrentWeapon", "3");
   // Reading does not cap: weapon 3 collected 6 while it was not in hand and keeps it after the
   // switch.
   EXPECT_EQ(orvin->getWeaponDamageBonus(), 6);

   TestPlayer* vesk = hero("vesk");
   state.setValue("VeskCurrentWeapon", "4");
   EXPECT_EQ(vesk->addWeaponDamageBonus(2), 0) << "no weapon 4; the names ignore case";
   EXPECT_STREQ(state.getValue("VeskWeaponBonus"), "2 2 2") << "the additions still happened";
   // A character outside the named ones has no bonus keys: the call returns 0 and writes nothing.
   TestPlayer* stranger = hero("Stranger");
   EXPECT_EQ(stranger->addWeaponDamageBonus(2), 0);
   EXPECT_STREQ(state.getValue("StrangerWeaponBonus"), "");
}

TEST_F(PlayerCombatTest, TheHitCounterCountsToFortyAndIsKeptForTheNamedRoles)
{
   struct Case
   {
      S32 hits;
      F32 multiplier;
   };
   // The first two hits add nothing and each later one adds 0.03: 3 hits give 1.03, and 40 give 1
   // + 38 x 0.03 = 2.14.
   for (const Case& c : std::vector<Case>{{0, 1.0f}, {2, 1.0f}, {3, 1.03f}, {40, 2.14f}})
   {
      orvin->loadHitCounter(c.hits);
      EXPECT_FLOAT_EQ(orvin->getHitCounterMultiplier(), c.multiplier) << c.hits;
   }
   EXPECT_EQ(eval("return Orvin.incrementHitCounter() SPC Orvin.getHitCounter();"), "1 40") << "40 stays, still true";
   // Loading clamps at both ends, -5 to 0 and 99 to 40.
   orvin->loadHitCounter(-5);
   EXPECT_EQ(orvin->getHitCounter(), 0);
   orvin->loadHitCounter(99);
   EXPECT_EQ(orvin->getHitCounter(), 40) << "a loaded counter is clamped";
   EXPECT_STREQ(GameState::get().getValue("OrvinHitCounter"), "0") << "loading writes no key";

   TestPlayer* vesk = hero("Vesk");
   TestPlayer* ulmar = hero("Ulmar");
   TestPlayer* other = hero("Other");
   // The roles are given by these calls; Other gets none and serves as the character without a
   // key.
   eval("Vesk.setVesk(true); Ulmar.setUlmar(true); Orvin.setAsPC();");
   orvin->loadHitCounter(0);
   for (TestPlayer* character : {orvin, vesk, ulmar, other})
   {
      // Set directly on the field, so that a key reading 2 afterwards can come from nothing but
      // the two increments.
      character->mHitCounter = 0;
      character->incrementHitCounter();
      character->incrementHitCounter();
   }
   EXPECT_STREQ(GameState::get().getValue("OrvinHitCounter"), "2");
   EXPECT_STREQ(GameState::get().getValue("VeskHitCounter"), "2");
   EXPECT_STREQ(GameState::get().getValue("UlmarHitCounter"), "2");
   // Without a role the counter still changes and is marked for the network update.
   EXPECT_TRUE(other->getDirtyMaskBits() & Player::CombatMask);
   eval("Vesk.resetHitCounter();");
   EXPECT_STREQ(GameState::get().getValue("VeskHitCounter"), "0");
}

// Returning copies the marker's protections to the character and sends it walking there. A
// distraction count above zero holds the whole return back, and a script lock holds back the
// protections.
TEST_F(PlayerCombatTest, TheReturnMarkerGivesItsProtectionsAndCallsTheCharacterBack)
{
   eval("new Marker(Post) { MeleeAttackProtected = true; }; Orvin.setReturnMarker(Post);");
   Marker* post = named<Marker>("Post");
   Matrix4F place;
   place.setPosition({5, 0, 0});
   post->setTransform(place);
   orvin->setDistractionCount(1);
   orvin->returnToReturnMarker();
   EXPECT_FALSE(orvin->getStats().meleeAttackProtected) << "a distracted character stays";
   // The second decrement finds the count already at 0 and must leave it there, not take it to -1.
   eval("Orvin.decrementDistractionCount(); Orvin.decrementDistractionCount(); Orvin.returnToReturnMarker();");
   EXPECT_EQ(orvin->getDistractionCount(), 0);
   EXPECT_TRUE(orvin->getStats().meleeAttackProtected) << orvin->getStats().hitPoints << " " << (orvin->getReturnMarker() != nullptr) << post->mMeleeAttackProtected << console.joined();
   EXPECT_EQ(orvin->getAnimState(), Player::MoveState);
   EXPECT_EQ(orvin->getMoveDestination(), (Point3F{5, 0, 0}));

   // Already there, the character turns to the marker's facing at once.
   TestPlayer* guard = hero("Guard", {5, 0.1f, 0});
   // Standing 0.1 from the marker counts as having arrived, so the guard stays idle. It is first
   // turned towards +x, so that facing +y afterwards shows the turn.
   guard->setReturnMarker(post);
   guard->faceTarget({6, 0.1f, 0});
   guard->returnToReturnMarker();
   EXPECT_EQ(guard->getAnimState(), Player::IdleState);
   EXPECT_NEAR(guard->getForwardVector().y, 1, 1e-5f);

   // The protections are cleared before the lock is set; otherwise the ones taken on the return
   // would still be there and the check under the lock would fail.
   orvin->clearProtections();
   eval("Orvin.setProtectionByScript(true);");
   orvin->refreshProtections();
   EXPECT_FALSE(orvin->getStats().meleeAttackProtected) << "locked by script";
   eval("Orvin.setProtectionByScript(false);");
   orvin->refreshProtections();
   EXPECT_TRUE(orvin->getStats().meleeAttackProtected);
   // Blocking reaches the marker as well as the character.
   eval("Orvin.setIsBlockedFromAttack(true);");
   EXPECT_TRUE(orvin->getStats().rangedAttackProtected && post->mRangedAttackProtected);
}

// A character keeps its opponent and its target prop apart: naming a prop fills the second and
// leaves the first alone. Anything else named leaves the opponent as it was and prints a warning.
TEST_F(PlayerCombatTest, OpponentsTargetsAndTheCombatPosition)
{
   TestPlayer* foe = goblin("Foe");
   eval("new CombatStatePropInstance(Crate); new Marker(Spot);");
   named<Marker>("Spot")->setPosition({7, 8, 0});
   eval("Orvin.setOpponent(Foe); Orvin.setOpponent(Crate);");
   EXPECT_EQ(orvin->getOpponent(), foe) << "a prop does not clear the opponent";
   EXPECT_EQ(orvin->getTargetProp(), named<NetObject>("Crate"));
   console.clear();
   eval("Orvin.setOpponent(Spot);");
   EXPECT_TRUE(console.mentions("setOpponent - Could not find player or prop to attack!"));
   EXPECT_EQ(eval("return Orvin.getOpponent() == Foe.getId();"), "1");
   // The end of combat clears the opponent but not the target prop.
   eval("Orvin.onEndCombat();");
   EXPECT_EQ(orvin->getOpponent(), nullptr);
   EXPECT_NE(orvin->getTargetProp(), nullptr);

   // The attack position is the character's own until combatProxyPositionMarker names a marker,
   // whose place is then used.
   EXPECT_EQ(orvin->getAttackPosition(), orvin->getPosition());
   orvin->combatProxyPositionMarker = StringTable::insert("Spot");
   EXPECT_EQ(orvin->getAttackPosition(), (Point3F{7, 8, 0}));

   Party* foes = makeParty("Foes");
   // An empty party and an object that is no party both give 0, the id of no target.
   EXPECT_EQ(eval("return Orvin.getAITargetSelection(Foes) SPC Orvin.getAITargetSelection(Foe);"), "0 0");
   TestPlayer* other = goblin("Other");
   foes->addMember(foe);
   foes->addMember(other);
   eval("Orvin.setFavouredTarget(Foe);");
   EXPECT_EQ(orvin->getAITargetSelection(foes), S32(foe->getId()));
   // At 0 hit points the favourite counts as dead, and the choice moves on to the living member.
   foe->setHitPoints(0, false);
   EXPECT_EQ(orvin->getAITargetSelection(foes), S32(other->getId())) << "a dead favourite is passed over";
}

TEST_F(PlayerCombatTest, ThePlayerCharacterAndItsComradesGetTheirNavigators)
{
   // Set before setAsComrade, which builds the follow navigator with the angle from the data
   // block.
   data->followAngle = 2.4f;
   TestPlayer* vesk = hero("Vesk");
   eval("Orvin.setAsPC(); Vesk.setAsComrade();");
   EXPECT_EQ(Player::smPlayerCharacter, orvin);
   EXPECT_NE(dynamic_cast<AILeaderNavigator*>(orvin->getNavigator()), nullptr);
   auto* follow = dynamic_cast<AIFollowNavigator*>(vesk->getNavigator());
   ASSERT_NE(follow, nullptr);
   EXPECT_FLOAT_EQ(follow->getAngleFollow().getFollowAngle(), 2.4f);
   EXPECT_TRUE(vesk->isComrade());
   EXPECT_EQ(eval("return Orvin.isPC() SPC Vesk.isPC();"), "1 0");
   // The client copy is a different object from smPlayerCharacter, yet it has to answer isPC as
   // well.
   TestPlayer* client = playerTest::makeClientOf(orvin);
   ASSERT_NE(client, nullptr);
   EXPECT_TRUE(client->isPC()) << "the client object of the player character";
   eval("Vesk.disableAIFollowMode();");
   EXPECT_EQ(vesk->getNavigator(), nullptr);
   eval("Vesk.enableAIFollowMode();");
   // Leaving follow mode detaches the navigator without destroying it; entering it again gives
   // back the same object, follow angle included.
   EXPECT_EQ(vesk->getNavigator(), follow);
}

// Entering combat sets the overkill count back to 0 and marks the combat state for sending.
TEST_F(PlayerCombatTest, EnteringCombatAndTheInitiativeFill)
{
   orvin->killedEnemyWithPerfectSpecialAttack();
   EXPECT_EQ(orvin->getOverkillCount(), 1);
   orvin->setInCombat(true);
   EXPECT_TRUE(orvin->isInCombat());
   EXPECT_EQ(orvin->getOverkillCount(), 0);
   EXPECT_TRUE(orvin->getDirtyMaskBits() & Player::CombatMask);

   Inventory* inventory = makeInventory();
   for (const char* name : {"Whirl", "Slash", "Potion"})
      inventory->addObject(named<SimObject>(name), true, 1);
   // Fixing the next id makes the timers' ids known: they are numbered in the order the items went
   // into the inventory.
   InitiativeTimerBank::setNextTimerId(40);
   InitiativeTimerBank* bank = makeBank(orvin, inventory);
   // Whirl (id 40), Slash (41), Potion (42): each kind's timer readies by its id.
   eval("Orvin.fillAttackInitiative();");
   // The attack fill readies Slash and Potion but leaves Whirl at its 3 seconds; Whirl waits for
   // the critical fill below.
   EXPECT_FLOAT_EQ(bank->getTimers()[0].remaining, 3);
   EXPECT_FLOAT_EQ(bank->getTimers()[1].remaining, 0);
   EXPECT_FLOAT_EQ(bank->getTimers()[2].remaining, 0);
   eval("Orvin.fillCriticalInitiative();");
   EXPECT_FLOAT_EQ(bank->getTimers()[0].remaining, 0);
}

TEST_F(PlayerCombatTest, TheSmallCombatMethods)
{
   // Without an argument setCannotAttack means true, and the getter ignores extra arguments.
   EXPECT_EQ(eval("Orvin.setCannotAttack(); return Orvin.getCannotAttack(1, 2, 3);"), "1");
   EXPECT_EQ(eval("Orvin.setCannotAttack(false); return Orvin.getCannotAttack();"), "0");
   eval("Orvin.setBlockingStatePartial();");
   EXPECT_EQ(orvin->getBlockingState(), 1);
   eval("Orvin.setBlockingStateOn();");
   EXPECT_EQ(orvin->getBlockingState(), 2);
   eval("Orvin.markAsSelected(true, false); Orvin.showSelectibleHighlight(true); Orvin.setStunned(true);");
   EXPECT_TRUE(orvin->mSelected);
   EXPECT_TRUE(orvin->isSelectableHighlighted() && orvin->isStunned());
   // Indices outside the slots, here 6 and -1, fall back to the first attack. Index 2 is a valid
   // slot with no attack in it and gives 0.
   EXPECT_EQ(eval("return Orvin.getAttackByIndex(1) == Whirl.getId() && Orvin.getAttackByIndex(0) == Slash.getId() "
                  "&& Orvin.getAttackByIndex(6) == Slash.getId() && Orvin.getAttackByIndex(-1) == Slash.getId();"),
             "1");
   EXPECT_EQ(eval("return Orvin.getAttackByIndex(2);"), "0");
   eval("Orvin.setCurrentAttack(Claw);");
   EXPECT_EQ(orvin->getCurrentAttack(), named<Attack>("Claw"));
   eval("toggleCombatProximityRendering(1);");
   EXPECT_TRUE(Player::smRenderCombatProximity);
   eval("toggleCombatProximityRendering();");
   EXPECT_FALSE(Player::smRenderCombatProximity);
   eval("toggleDestinationRendering(1);");
   // The two switches are separate: turning the destinations on leaves the proximity discs off.
   EXPECT_TRUE(Player::smRenderDestination && !Player::smRenderCombatProximity);
   eval("toggleDestinationRendering();");
   EXPECT_FALSE(Player::smRenderDestination);
}

// The outer disc uses the taunt radius and the inner one the combat radius. Both share one running
// angle that is not set back between them.
TEST_F(PlayerCombatTest, TheProximityDiscsAreTwoFansGoingOnFromEachOther)
{
   TestPlayer* foe = goblin("Foe", {1, 2, 3});
   foe->tauntProximityRadius = 8;
   foe->combatProximityRadius = 4;
   GLRecorder::install();
   orvin->setInParty(true);
   orvin->renderCombatProximity();
   EXPECT_EQ(GLRecorder::count("glBegin"), 0u) << "not for party members";
   foe->renderCombatProximity();
   // The recorded calls stay readable after the real functions are put back.
   GLRecorder::restore();
   const std::vector<GLCall> begins = GLRecorder::callsTo("glBegin");
   ASSERT_EQ(begins.size(), 2u);
   EXPECT_EQ(begins[0].enumArg(0), GLenum(GL_TRIANGLE_FAN));
   const std::vector<GLCall> colours = GLRecorder::callsTo("glColor4f");
   ASSERT_EQ(colours.size(), 2u);
   EXPECT_EQ(colours[0].floatArg(1), 1.0f) << "green first";
   EXPECT_EQ(colours[1].floatArg(0), 1.0f) << "then red";
   const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertex3f");
   ASSERT_EQ(vertices.size(), 2u * 35u) << "the centre and 34 rim points: 33 segments";
   const Point3F centre = foe->getRenderPosition();
   // The discs are drawn 0.1 above the character's place.
   EXPECT_FLOAT_EQ(vertices[0].floatArg(2), centre.z + 0.1f);
   EXPECT_NEAR(vertices[1].floatArg(0), centre.x + 8, 1e-4f);
   // The step is pi / 16, so 33 segments end at about 6.48, one step past a full turn. The second
   // fan therefore starts at x = 4 x 0.981 = 3.92 from the centre, not at 4.
   const F32 end = 33 * 0.19634955f;
   EXPECT_NEAR(vertices[34].floatArg(0), centre.x + 8 * std::cos(end), 1e-3f);
   // Vertices 0 to 34 are the first fan and 35 is the second centre, which makes 36 the second
   // fan's first rim point.
   EXPECT_NEAR(vertices[36].floatArg(0), centre.x + 4 * std::cos(end), 1e-3f) << "the second starts where the first ended";
   EXPECT_NEAR(vertices[36].floatArg(1), centre.y + 4 * std::sin(end), 1e-3f);
}
} // namespace
