// Parties: slots, removals and deleted members, random and living members,
// experience and levels, luring members to an item, the centroid offset
// and the group operations on the members.
#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"
#include "game/combat/combatItem.h"
#include "math/mRandom.h"

namespace
{
using combatTest::CombatTest;
using playerTest::TestPlayer;

// Each test starts with an empty party that scripts know as Heroes and with three heroes that have
// not joined it, so a test adds the members it needs. The pointers and the script names A, B and C
// reach the same objects. The lure and centroid tests work out their expected numbers from the
// start positions given here.
class PartyTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      party = makeParty("Heroes");
      a = hero("A", {0, 0, 0});
      b = hero("B", {4, 0, 0});
      c = hero("C", {0, 6, 0});
   }

   /// The member names slot by slot ("-" for an empty slot).
   std::string slots() const
   {
      std::string names;
      // The count includes empty slots, so a hole appears as a dash in its place and later names
      // do not move up.
      for (U32 i = 0; i < party->getCount(); i++)
         names += party->getMember(i) ? party->getMember(i)->getName() : "-";
      return names;
   }

   Party* party = nullptr;
   TestPlayer* a = nullptr;
   TestPlayer* b = nullptr;
   TestPlayer* c = nullptr;
};

TEST_F(PartyTest, SlotsKeepTheirPlaceAfterADeleteAndRemovalMovesTheLastUp)
{
   // The second addMember(A) must leave the party as it is, so three slots come out of four calls.
   eval("Heroes.addMember(A); Heroes.addMember(B); Heroes.addMember(C); Heroes.addMember(A);");
   EXPECT_EQ(slots(), "ABC") << "a member joins once";
   EXPECT_TRUE(a->isInParty());
   // The gap is filled from the end: with A gone from slot 0, the last member C moves there, which
   // gives CB and not BC.
   eval("Heroes.removeMember(A);");
   EXPECT_EQ(slots(), "CB");
   EXPECT_FALSE(a->isInParty());
   // A joins again at the end, making CBA, and deleting B then empties slot 1 without closing it.
   // The pointer b dangles from here on and must not be used in the rest of this test.
   eval("Heroes.addMember(A); B.delete();");
   EXPECT_EQ(slots(), "C-A") << "a deleted member leaves its slot empty";
   // The size 3 still counts the empty slot, while the living size is 2. Slot 1 is the empty one,
   // 12 lies just past the last possible slot and -1 before the first; each of them answers 0.
   EXPECT_EQ(eval("return Heroes.getPartySize() SPC Heroes.getPlayer(1) SPC Heroes.getPlayer(12) SPC "
                  "Heroes.getPlayer(-1) SPC Heroes.getLivingPartySize();"),
             "3 0 0 0 2");
   EXPECT_EQ(eval("return Heroes.getPlayerByName(A) == A.getId();"), "1");
   const char lowerCase[] = {'a', 0};
   EXPECT_EQ(party->findMemberByName(lowerCase), nullptr) << "names compare case-sensitively";
   // The last slot, A, moves into slot 0 and the count drops to 2, while the hole left by B stays
   // where it was.
   eval("Heroes.removeMember(C);");
   EXPECT_EQ(slots(), "A-");
   eval("Heroes.flush();");
   EXPECT_EQ(party->getCount(), 0u);
   EXPECT_FALSE(a->isInParty() || c->isInParty());

   // Twelve members at most.
   for (U32 i = 0; i < Party::MaxMembers; i++)
      EXPECT_TRUE(party->addMember(hero()));
   EXPECT_FALSE(party->addMember(a));
   EXPECT_FALSE(party->addMember(nullptr));
}

TEST_F(PartyTest, RandomAndLivingMembers)
{
   // With nobody in it, the party counts as all dead, and both random picks give 0 instead of an
   // object.
   EXPECT_EQ(eval("return Heroes.areAllPlayersDead() SPC Heroes.getRandomMember() SPC Heroes.getLiveRandomMember();"),
             "1 0 0")
      << "an empty party";
   party->addMember(a);
   party->addMember(b);
   party->addMember(c);
   // The living members in slot order, one picked by the generator's next integer modulo their count.
   b->setHitPoints(0, false);
   for (U32 seed = 1; seed < 6; seed++)
   {
      // The generator is set to the same seed before the expected index is worked out and again
      // before the party draws, so both use the same number. This holds only while a pick takes
      // its index from the first number drawn.
      globalRandom.setSeed(seed);
      const U32 pick = U32(globalRandom.nextInt()) % 2;
      globalRandom.setSeed(seed);
      // B is dead, so the candidates are A at index 0 and C at index 1.
      EXPECT_EQ(party->getLiveRandomMember(), pick ? c : a) << seed;
      globalRandom.setSeed(seed);
      const U32 slot = U32(globalRandom.nextInt()) % 3;
      globalRandom.setSeed(seed);
      // This pick runs over all three slots, so it can return the dead B as well.
      EXPECT_EQ(party->getRandomMember(), party->getMember(slot));
   }
   EXPECT_EQ(eval("return Heroes.areAllPlayersDead();"), "0");
   a->setHitPoints(0, false);
   c->setHitPoints(0, false);
   EXPECT_EQ(eval("return Heroes.areAllPlayersDead() SPC Heroes.getLiveRandomMember();"), "1 0");
   // The refresh also brings back dead members, and it marks the stats dirty so that the change
   // goes out to the ghosts.
   eval("Heroes.refreshMemberHitPoints();");
   EXPECT_EQ(a->getStats().hitPoints, 100);
   EXPECT_TRUE(a->getDirtyMaskBits() & ShapeBase::StatsMask);
}

TEST_F(PartyTest, ExperienceLevelsUpTheLivingMembersOnly)
{
   party->addMember(a);
   party->addMember(b);
   party->addMember(c);
   b->setHitPoints(0, false);
   // The flags are cleared first so that those read below come from this award alone.
   for (TestPlayer* member : {a, b, c})
      member->getStats().statIncreaseFlags = 0;
   // Every living member gets the full 120 and it is not shared out. The answer is 1 because at
   // least one member rose a level.
   EXPECT_EQ(eval("return Heroes.addXPToLivingPlayers(120);"), "1");
   struct Expected
   {
      TestPlayer* member;
      S32 level, maxHitPoints, combat;
      U32 flags;
   };
   const U32 raised = ShapeBaseStats::HitPointsIncreased | ShapeBaseStats::CombatRatingIncreased;
   // A and C each gain 20 maximum hit points and one point of combat rating; the dead B keeps
   // level 1 and has no flags set.
   for (const Expected& e : std::vector<Expected>{{a, 2, 120, 5, raised}, {b, 1, 100, 4, 0}, {c, 2, 120, 5, raised}})
   {
      EXPECT_EQ(e.member->getStats().level, e.level) << e.member->getName();
      EXPECT_EQ(e.member->getStats().maxHitPoints, e.maxHitPoints) << e.member->getName();
      EXPECT_EQ(e.member->getStats().combatRating, e.combat) << e.member->getName();
      EXPECT_EQ(e.member->getStats().statIncreaseFlags, e.flags) << e.member->getName();
   }
   EXPECT_EQ(a->getStats().hitPointIncrease, 20);
   EXPECT_EQ(eval("return Heroes.addXPToLivingPlayers(10);"), "0") << "no level reached";
   // A and C hold 120 + 10 = 130 each and B holds 0, which makes 260.
   EXPECT_EQ(eval("return Heroes.getTotalXP();"), "260");
   EXPECT_EQ(eval("return Heroes.addXPToAllPlayers(300);"), "1");
   EXPECT_EQ(b->getStats().level, 3) << "all members, the dead too";
   // Setting a level replaces the experience: A had 130 + 300 = 430 and is back at 0.
   eval("Heroes.setPartyLevel(1);");
   EXPECT_EQ(a->getStats().xp, 0);
   eval("Heroes.setPartyToAlmostMaxLevel();");
   EXPECT_EQ(c->getStats().xp, 290);
}

TEST_F(PartyTest, TheEnemyFlagGoesToLaterJoinersOnly)
{
   party->addMember(a);
   // The flag is handed over when a member joins, so it has to be set before the members are
   // added; A joined earlier and stays as it was.
   eval("Heroes.setEnemyParty(true);");
   party->addMember(b);
   EXPECT_FALSE(a->isEnemy());
   EXPECT_TRUE(b->isEnemy());
}

TEST_F(PartyTest, LuredMembersGatherOnTheirLinesAtGrowingDistances)
{
   // This one is a hero like A, B and C, so only the protection flag set below can keep it from
   // being lured.
   TestPlayer* guarded = hero("Guarded", {-5, 0, 0});
   TestPlayer* goblinMember = goblin("Grunt", {0, -3, 0});
   for (TestPlayer* member : {a, b, c, guarded, goblinMember})
      party->addMember(member);
   guarded->getStats().rangedAttackProtected = true;
   // The item's data block answers for each character type, here yes for Hero alone. The director
   // gets one queued attack by A, so that luring A has something to remove.
   eval(R"(
      function Potion::canLureCharacterType(%data, %type) { return %type $= "Hero" ? "1 yes" : "0"; }
      new CombatItem(Bait) { dataBlock = Potion; position = "0 0 0"; };
      new CombatDirector(Director);
      new Party(Enemies);
      Director.setParties(Heroes, Enemies);
      Director.addCombatQueueItem(1, A.getId(), 0, "", 0, 0, 0);
      function onAttackRemovedFromQueue(%id) { logCall("removed", %id.getName()); }
   )");
   CombatItem* bait = named<CombatItem>("Bait");
   ASSERT_NE(bait, nullptr);
   bait->setPosition({1, 1, 0});
   Inventory* inventory = makeInventory();
   inventory->addObject(named<SimObject>("Slash"), true, 1);
   InitiativeTimerBank* bank = makeBank(c, inventory);
   a->setStunned(true);
   // The log must be empty before the call, because the check below compares its first nine
   // characters.
   shapeBaseTest::clearCallLog();
   EXPECT_EQ(eval("return Heroes.lureMembersToItem(Bait, 2);"), "3");
   // A at (0,0) and B at (4,0) and C at (0,6) around (1,1): radii 2, 2.5 and 3 on their lines.
   struct Expected
   {
      TestPlayer* member;
      F32 radius;
   };
   // The first radius is the 2 passed in, and each further lured member stands half a unit farther
   // out. A lies 1.41 from the bait in direction (-0.71, -0.71), so radius 2 sends it outward to
   // about (-0.41, -0.41).
   for (const Expected& e : std::vector<Expected>{{a, 2}, {b, 2.5f}, {c, 3}})
   {
      Point3F away = e.member->getPosition() - bait->getPosition();
      away = away * (1.0f / away.len());
      const Point3F destination = e.member->getMoveDestination();
      EXPECT_NEAR(destination.x, 1 + away.x * e.radius, 1e-4f) << e.member->getName();
      EXPECT_NEAR(destination.y, 1 + away.y * e.radius, 1e-4f) << e.member->getName();
      EXPECT_EQ(e.member->getDistractionCount(), 2);
      EXPECT_EQ(e.member->getAnimState(), Player::MoveState);
   }
   EXPECT_FALSE(a->isStunned());
   EXPECT_TRUE(bank->isActive()) << "the lured member's bank runs";
   EXPECT_EQ(shapeBaseTest::callLog().substr(0, 9), "removed A") << "the lured member's queued attacks go";
   EXPECT_EQ(guarded->getDistractionCount(), 0) << "a protected member stays";
   EXPECT_EQ(goblinMember->getDistractionCount(), 0) << "a type the item does not lure stays";
   // A party is not an item, so nobody is lured.
   EXPECT_EQ(eval("return Heroes.lureMembersToItem(Heroes, 2);"), "0");
}

TEST_F(PartyTest, TheCentroidOffsetAveragesTheOtherMembers)
{
   EXPECT_EQ(party->getCentroidOffset(a), (Point3F{0, 0, 0}));
   party->addMember(a);
   EXPECT_EQ(party->getCentroidOffset(a), (Point3F{0, 0, 0})) << "no other member";
   party->addMember(b);
   party->addMember(c);
   // Seen from A at the origin, B is at (4, 0) and C at (0, 6), and their mean is (2, 3); A itself
   // is left out.
   EXPECT_EQ(party->getCentroidOffset(a), (Point3F{2, 3, 0}));
   EXPECT_EQ(party->getCentroidOffset(nullptr), (Point3F{0, 0, 0}));
   // A character outside the party has all three members averaged: x is (-1 + 3 - 1) / 3 and y is
   // (-1 - 1 + 5) / 3.
   TestPlayer* outsider = hero("Outsider", {1, 1, 0});
   const Point3F offset = party->getCentroidOffset(outsider);
   EXPECT_NEAR(offset.x, 1.0f / 3, 1e-5f);
   EXPECT_NEAR(offset.y, 1, 1e-5f);
}

TEST_F(PartyTest, GroupOperationsReachEveryMember)
{
   party->addMember(a);
   party->addMember(b);
   Inventory* inventory = makeInventory();
   inventory->addObject(named<SimObject>("Slash"), true, 1);
   InitiativeTimerBank* bankA = makeBank(a, inventory);
   InitiativeTimerBank* bankB = makeBank(b, inventory);
   eval("Heroes.lockPartyMovement();");
   // While the lock holds, a new destination is refused, and the result tells the caller so.
   EXPECT_FALSE(a->setMoveDestination({3, 3, 0}, false, true));
   eval("Heroes.unlockPartyMovement();");
   EXPECT_TRUE(a->setMoveDestination({3, 3, 0}, false, true));
   // Pauses are counted, so one unpause after two pauses leaves both banks still paused once.
   eval("Heroes.pauseTimers(); Heroes.pauseTimers(); Heroes.unpauseTimers();");
   EXPECT_EQ(bankA->getPauseCount(), 1);
   EXPECT_EQ(bankB->getPauseCount(), 1);
   bankA->fillTimers(0, -1);
   eval("Heroes.restartTimers();");
   EXPECT_FLOAT_EQ(bankA->getTimers()[0].remaining, 2.0f);
}
} // namespace
