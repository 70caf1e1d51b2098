// The combat choreographer on the physics world, headless: the group scan
// with the Name pattern, the movers chosen by name, the placement (fewer
// markers than players, spawn markers), the attack phase, late joiners,
// a full set of slots, no spawn markers, and the ghost update over the
// local pair (slots, states, a peer's bad records).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/bitStream.h"
#include "game/combat/combatChoreographer.h"
#include "game/missionMarker.h"
#include "net/netConnection.h"
#include "stagingTestSupport.h"
#include "support/connectionPair.h"

using namespace stagingTest;
using playerTest::TestPlayer;

namespace
{
/// A client object made by hand, as the ghosting layer makes one.
class HandGhost : public CombatChoreographer
{
public:
   // Without the ghosting layer nobody sets this flag, and the object must count as a client copy
   // before updates are unpacked into it.
   HandGhost() { mNetFlags = IsGhost; }
};

/// object's update for mask read into ghost over the pair; the error text.
std::string sendUpdate(const testSupport::LocalPair& pair, NetObject* object, NetObject* ghost, U32 mask)
{
   U8 buffer[4096] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(pair.server, mask, &out);
   // A second stream over the same bytes starts reading at the first bit, whereas out stands at
   // the end of what was written.
   BitStream in(buffer, sizeof(buffer));
   // The error text is shared by all connections. It is cleared before the read so that an old
   // error is not reported, and after it so that this one does not reach the next check.
   NetConnection::clearLastError();
   ghost->unpackUpdate(pair.client, &in);
   // Copied into a string, because the clear that follows works on the buffer itself.
   const std::string error = NetConnection::getErrorBuffer();
   NetConnection::clearLastError();
   return error;
}

bool near(const Point3F& a, const Point3F& b, F32 tolerance)
{
   // The tolerance holds for each axis by itself, so two points may be further apart than it along
   // a diagonal.
   return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class ChoreographerTest : public StagingTest
{
protected:
   void SetUp() override
   {
      StagingTest::SetUp();
      // StageData does not start active, so the tests call enable() themselves. The two callbacks
      // append to $phase, which thus records both order and number: one attack phase reads "start
      // started ", two read it twice.
      eval("datablock BehaviourBaseData(StageData) { activeOnStartup = false; };"
           "$phase = \"\";"
           "function CombatChoreographer::onAttackPhaseStart(%this) { $phase = $phase @ \"start \"; }"
           "function CombatChoreographer::onAttackPhaseStarted(%this) { $phase = $phase @ \"started \"; }");
      stage = group("Stage");
   }
   void TearDown() override
   {
      // The pointer is static and would outlast the test's objects, so it is reset before the base
      // class tears them down.
      Player::smPlayerCharacter = nullptr;
      StagingTest::TearDown();
   }

   /// A choreographer on StageData with fields, in the stage group.
   CombatChoreographer* choreographer(const std::string& fields = "")
   {
      eval("$made = new CombatChoreographer() { dataBlock = StageData; " + fields + " }; Stage.add($made);");
      return dynamic_cast<CombatChoreographer*>(Sim::findObject(eval("return $made;").c_str()));
   }
   /// A character of the stage group.
   TestPlayer* fighter(const char* name, const Point3F& position, bool goblin = false)
   {
      // The parameter goblin hides the inherited method of that name, hence the this->.
      TestPlayer* character = goblin ? this->goblin(name, position) : hero(name, position);
      stage->addObject(character);
      return character;
   }
   static std::string phase() { return eval("return $phase;"); }
   /// The kinds of the occupied slots, "1 1 2".
   static std::string kinds(const CombatChoreographer* c)
   {
      std::string text;
      // Empty slots leave no gap in the text, so it gives the kinds in slot order but not the slot
      // numbers. Jump is 0, teleport 1 and walk 2.
      for (U32 slot = 0; slot < CombatChoreographer::MaxEntries; slot++)
         if (c->getMover(slot))
            text += (text.empty() ? "" : " ") + std::to_string(c->getMoverType(slot));
      return text;
   }

   SimGroup* stage = nullptr;
};

TEST_F(ChoreographerTest, TheGroupScanKeepsTheNamedPlayersWithTheirMarkers)
{
   // The choreographer joins the empty group first, so each marker and player added below has to
   // reach its lists through a later scan.
   CombatChoreographer* c = choreographer("Name = \"Gob*\";");
   Marker* m0 = marker({0, 0, 0}, 0, stage, "M0");
   marker({1, 0, 0}, 0, stage, "M1");
   Marker* m2 = marker({2, 0, 0}, 0, stage, "M2");
   fighter("Hero1", {0, -3, 0});
   TestPlayer* g1 = fighter("Goblin1", {0, -4, 0}, true);
   TestPlayer* g2 = fighter("goblin2", {0, -5, 0}, true);
   // Hero1 fails the pattern: it and M0 go, the last player and marker take position 0.
   ASSERT_EQ(c->getPlayerCount(), 2u);
   ASSERT_EQ(c->getMarkerCount(), 2u);
   // Players and markers are paired by position and must be removed together. Hero1, Goblin1,
   // goblin2 beside M0, M1, M2 become goblin2, Goblin1 beside M2, M1.
   EXPECT_EQ(c->getPlayer(0), g2);
   EXPECT_EQ(c->getMarker(0), m2);
   EXPECT_EQ(c->getPlayer(1), g1);
   EXPECT_NE(c->getMarker(1), m0);
   EXPECT_EQ(c->getSpawnMarkerCount(), 0u);
}

TEST_F(ChoreographerTest, MarkersAloneCannotBeEnabled)
{
   CombatChoreographer* c = choreographer();
   marker({0, 0, 0}, 0, stage);
   // With a marker but no player enable() refuses, which a script sees as "0", and a following
   // tick must not start any movers.
   EXPECT_EQ(eval("return $made.enable();"), "0");
   EXPECT_FALSE(c->isEnabled());
   c->processTick(nullptr);
   EXPECT_FALSE(c->haveMoversStarted());
}

TEST_F(ChoreographerTest, MoversAreChosenByNameThenByTheDefault)
{
   struct Row
   {
      const char* fields;
      const char* kinds;
   };
   // The name lists are tried in the order teleport, walk, jump, and the default comes last. In
   // the second row Hero1 fits both "*1" and "Hero?" and teleports (1), Hero2 walks (2), and
   // Goblin3 falls to the default jump (0). In the third row the heroes also fit "*" but walk, as
   // that list is tried earlier.
   const Row rows[] = {
      {"defaultMovementType = \"Walk\";", "2 2 2"},
      {"defaultMovementType = \"Jump\"; teleportPlayers = \"*1\"; walkPlayers = \"Hero?\";", "1 2 0"},
      {"walkPlayers = \"hero*\"; jumpPlayers = \"*\";", "2 2 0"},
      {"teleportPlayers = \"\"; jumpPlayers = \"Gob*\";", "1 1 0"},
   };
   for (const Row& row : rows)
   {
      CombatChoreographer* c = choreographer(row.fields);
      for (int i = 0; i < 3; i++)
         marker({F32(i) * 2, 4, 0}, 0, stage);
      fighter("Hero1", {0, 0, 0});
      fighter("Hero2", {2, 0, 0});
      fighter("Goblin3", {4, 0, 0}, true);
      ASSERT_TRUE(c->enable());
      // enable() alone places nobody; the movers appear in their slots on the first tick after it.
      c->processTick(nullptr);
      EXPECT_EQ(kinds(c), row.kinds) << row.fields;
      // The next row uses the same names and the same group, so everything must go or its scan
      // would find leftovers. Each deleted object leaves the group, which is why deleting position
      // 0 until the size is 0 comes to an end.
      c->deleteObject();
      while (stage->size())
         stage->at(0)->deleteObject();
   }
}

TEST_F(ChoreographerTest, TeleportersAreDoneOnTheSecondTickAndFewerMarkersShareTheLast)
{
   CombatChoreographer* c = choreographer();
   // Two markers for three players: with too few, even A, which could have had the first, is sent
   // to the last one at x = 3.
   marker({-3, 5, 0}, 0, stage);
   Marker* last = marker({3, 5, 0}, 1.0f, stage);
   TestPlayer* a = fighter("A", {0, 0, 0});
   TestPlayer* b = fighter("B", {1, 0, 0});
   TestPlayer* d = fighter("D", {2, 0, 0});
   ASSERT_TRUE(c->enable());
   c->processTick(nullptr);
   EXPECT_EQ(kinds(c), "1 1 1");
   for (TestPlayer* character : {a, b, d})
   {
      EXPECT_NEAR(character->getPosition().x, 3, 1e-4f) << character->getName() << ": all to the last marker";
      EXPECT_EQ(character->getReturnMarker(), last);
   }
   EXPECT_EQ(phase(), "");
   // The first tick moves the characters but keeps the movers. This one removes them, and with no
   // mover left the attack phase fires.
   c->processTick(nullptr);
   EXPECT_EQ(kinds(c), "") << "destroyed on the second tick";
   EXPECT_EQ(phase(), "start started ");
   EXPECT_EQ(a->getAnimState(), Player::IdleState);
   c->processTick(nullptr);
   EXPECT_EQ(phase(), "start started ") << "once per attack phase";
   // Enabling again without a restart fires the phase at once.
   ASSERT_TRUE(c->enable());
   c->processTick(nullptr);
   EXPECT_EQ(phase(), "start started start started ");
}

TEST_F(ChoreographerTest, SixWalkersReachTheirMarkersBeforeTheAttackPhase)
{
   CombatChoreographer* c = choreographer("defaultMovementType = \"Walk\";");
   std::vector<TestPlayer*> fighters;
   std::vector<Marker*> markers;
   // Markers and fighters are added in step, so index i means the same pair in both vectors and in
   // the choreographer's lists.
   for (int i = 0; i < 3; i++)
   {
      markers.push_back(marker({F32(i) * 3 - 3, -6, 0}, 0, stage));
      fighters.push_back(fighter(("Hero" + std::to_string(i)).c_str(), {F32(i) * 3 - 3, -12, 0}));
   }
   for (int i = 0; i < 3; i++)
   {
      // Half a turn makes the goblins face back towards the heroes. They start 4 apart and their
      // markers stand 3 apart, so the outer two must also walk sideways.
      markers.push_back(marker({F32(i) * 3 - 3, 6, 0}, 3.1415927f, stage));
      fighters.push_back(fighter(("Goblin" + std::to_string(i)).c_str(), {F32(i) * 4 - 4, 12, 0}, true));
   }
   ASSERT_TRUE(c->enable());
   int frame = 0;
   // Stops at the frame in which the phase fires, so the positions below are those at its start.
   // The limit of 400 frames keeps a stuck walker from hanging the test.
   for (; frame < 400 && phase().empty(); frame++)
      frames(1);
   ASSERT_EQ(phase(), "start started ") << "after " << frame << " frames";
   for (size_t i = 0; i < fighters.size(); i++)
   {
      const Point3F at = fighters[i]->getPosition();
      const Point3F want = markers[i]->getPosition();
      EXPECT_LT(std::hypot(at.x - want.x, at.y - want.y), 0.3f) << fighters[i]->getName();
      const F32 heading = markers[i]->getZRotation();
      // A heading of 0 looks along +y, so the forward vector is (sin, cos) of the marker's
      // rotation: (0, 1) for the heroes and about (0, -1) for the goblins.
      EXPECT_NEAR(fighters[i]->getForwardVector().x, std::sin(heading), 1e-3f) << fighters[i]->getName();
      EXPECT_NEAR(fighters[i]->getForwardVector().y, std::cos(heading), 1e-3f) << fighters[i]->getName();
      EXPECT_EQ(fighters[i]->getAnimState(), Player::IdleState);
   }
}

TEST_F(ChoreographerTest, SpawnMarkersGiveNPCsUnlessManual)
{
   // The callbacks stand in for real spawning: SpawnA hands over a goblin made beforehand, and
   // SpawnB merely notes that it was asked.
   eval("function SpawnA::onSpawnNPC(%this, %tiny) { %this.setSpawnedNPC($npc); }"
        "function SpawnB::onSpawnNPC(%this, %tiny) { $askedB = 1; }"
        "$askedB = 0;");
   // Npc is not put in the stage group, so the choreographer can get it only from SpawnA.
   TestPlayer* npc = goblin("Npc", {5, 0, 0});
   eval("$npc = " + std::to_string(npc->getId()) + ";"
        "Stage.add(new NPCSpawnMarker(SpawnA) { PlayerDatablock = GoblinData; });"
        "Stage.add(new NPCSpawnMarker(SpawnB) { PlayerDatablock = GoblinData; ManualSpawn = true; });");
   CombatChoreographer* c = choreographer();
   marker({0, 5, 0}, 0, stage);
   marker({2, 5, 0}, 0, stage);
   fighter("Hero1", {0, 0, 0});
   ASSERT_EQ(c->getSpawnMarkerCount(), 2u);
   ASSERT_TRUE(c->enable());
   c->processTick(nullptr);
   EXPECT_EQ(c->getPlayerCount(), 2u);
   // The spawned character is listed after the group's own player, so it has position 1 and goes
   // to the second marker, at x = 2.
   EXPECT_EQ(c->getPlayer(1), npc);
   EXPECT_NEAR(npc->getPosition().x, 2, 1e-4f) << "the spawned NPC to the second marker";
   EXPECT_EQ(eval("return $askedB;"), "0") << "a manual spawn marker is never asked";
}

TEST_F(ChoreographerTest, LateJoinersMoveAndRestartTheInitiativeOnce)
{
   // Joining a running combat depends on the current director, so the fixture's own one is
   // installed and its flags are set by hand below.
   CombatDirector::current = &director;
   CombatChoreographer* c = choreographer("defaultMovementType = \"Walk\";");
   marker({0, 4, 0}, 0, stage);
   Marker* spot = marker({4, 4, 0}, 0, stage, "Spot");
   fighter("Hero1", {0, 0, 0});
   TestPlayer* late = goblin("Late", {4, -2, 0});
   TestPlayer* early = goblin("Early", {8, -2, 0});
   ASSERT_TRUE(c->enable());
   // Hero1 must arrive and the phase must fire first, so that Late joins afterwards and its mover
   // is the only one left to watch.
   for (int i = 0; i < 200 && phase().empty(); i++)
      frames(1);
   ASSERT_EQ(phase(), "start started ");

   // No battle: nothing happens.
   director.combatActive = false;
   eval("$made.addNPCToCombat(Early, Spot);");
   EXPECT_EQ(c->getPlayerCount(), 1u);

   director.combatActive = true;
   // Lowered first, so that finding it raised later can only mean a restart.
   director.initiativeRunning = false;
   eval("$made.addNPCToCombat(Late, Spot);");
   EXPECT_EQ(c->getPlayerCount(), 2u);
   EXPECT_EQ(kinds(c), "2");
   EXPECT_TRUE(late->isInMoveState());
   int restarts = 0;
   // The flag is lowered again after each restart, so a second one would be counted too. The loop
   // does not stop at the first, which is what proves that there is just one.
   for (int i = 0; i < 150; i++)
   {
      frames(1);
      if (director.initiativeRunning)
      {
         restarts++;
         director.initiativeRunning = false;
      }
   }
   EXPECT_EQ(restarts, 1);
   EXPECT_LT(std::hypot(late->getPosition().x - 4, late->getPosition().y - 4), 0.3f);
   EXPECT_EQ(late->getReturnMarker(), spot);
   // A late joiner restarts the initiative but does not fire the attack phase callbacks a second
   // time.
   EXPECT_EQ(phase(), "start started ");

   // No marker, no spawn markers: the default marker has no value, the mover does not start.
   eval("$made.addNPCToCombat(Early);");
   EXPECT_EQ(c->getPlayerCount(), 3u);
   // Early is listed as the third player although its mover could not start. The ticks that follow
   // drop that mover, which leaves no kinds, and x is still exactly 8.
   EXPECT_FALSE(early->isInMoveState());
   frames(3);
   EXPECT_EQ(early->getPosition().x, 8) << "it stays where it is";
   EXPECT_EQ(kinds(c), "");
}

TEST_F(ChoreographerTest, APlayerFindingNoFreeSlotIsNotMoved)
{
   CombatDirector::current = &director;
   director.combatActive = true;
   CombatChoreographer* c = choreographer();
   Marker* spot = marker({4, 4, 0}, 0, stage);
   fighter("Hero1", {0, 0, 0});
   ASSERT_TRUE(c->enable());
   // Two ticks finish the teleport and fire the phase, so the slots are empty again before they
   // are filled by hand.
   c->processTick(nullptr);
   c->processTick(nullptr);
   ASSERT_EQ(phase(), "start started ");
   // These movers are created but never started. They serve to occupy all the slots, so that
   // addPlayerToCombat finds none free.
   for (U32 slot = 0; slot < CombatChoreographer::MaxEntries; slot++)
      c->createMover(WalkMovement, slot);
   TestPlayer* late = goblin("Late", {-4, 0, 0});
   c->addPlayerToCombat(late, spot);
   EXPECT_EQ(c->getPlayerCount(), 2u) << "listed";
   EXPECT_EQ(late->getPosition().x, -4) << "but not moved";
   // Movers that have not started do not hold their slots: one tick clears them all.
   c->processTick(nullptr);
   EXPECT_EQ(kinds(c), "") << "the unstarted movers go at once";
}

TEST_F(ChoreographerTest, TheGhostMoversFollowTheServers)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   CombatChoreographer* c = choreographer("defaultMovementType = \"Jump\"; walkPlayers = \"Walker\";");
   marker({0, 6, 0}, 0, stage);
   marker({3, 6, 0}, 0, stage);
   TestPlayer* jumper = fighter("Jumper", {0, 0, 0});
   // A scale other than 1 makes the jump scale the character as well, which the client's mover has
   // to report below.
   jumper->setScale({0.5f, 0.5f, 0.5f});
   TestPlayer* walker = fighter("Walker", {3, 0, 0});
   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(jumper);
   pair.server->activateGhosting();
   // Gives the ghosts time to reach the client; the lookups below would otherwise find nothing.
   frames(10);
   Player* jumperGhost = playerTest::ghostOf(pair.server, pair.client, jumper);
   Player* walkerGhost = playerTest::ghostOf(pair.server, pair.client, walker);
   ASSERT_NE(jumperGhost, nullptr);
   ASSERT_NE(walkerGhost, nullptr);
   // The ghost index is the number both sides share: the server finds it from its object, and the
   // client turns it back into its own copy.
   const S32 index = pair.server->getGhostIndex(c);
   ASSERT_GE(index, 0) << "in scope for every connection";
   CombatChoreographer* ghost = dynamic_cast<CombatChoreographer*>(pair.client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);

   // Enabled only once the client has its copies, so the start of the movers travels as an update
   // to a ghost that already exists.
   ASSERT_TRUE(c->enable());
   for (int i = 0; i < 20; i++)
   {
      frames(1);
      EXPECT_EQ(kinds(ghost), kinds(c)) << "frame " << i;
      for (Player* character : {(Player*)jumper, (Player*)walker})
      {
         Player* copy = character == jumper ? jumperGhost : walkerGhost;
         EXPECT_TRUE(near(copy->getPosition(), character->getPosition(), 0.01f)) << i;
      }
      const CombatJumpMover* server = dynamic_cast<CombatJumpMover*>(c->getMover(0));
      const CombatJumpMover* client = dynamic_cast<CombatJumpMover*>(ghost->getMover(0));
      // Either mover may be missing in a given frame, and the details are compared only when both
      // exist. Equal presence is already checked through the kinds above.
      if (server && client)
      {
         // Compared exactly, without a tolerance: the client must hold the same remaining time as
         // the server in each frame, not an estimate of its own.
         EXPECT_EQ(client->getRemaining(), server->getRemaining()) << i;
         EXPECT_EQ(client->getPlayer(), jumperGhost);
         EXPECT_TRUE(client->isScaling());
         EXPECT_EQ(client->getPath().size(), 3);
      }
   }
   // The jumper is still under way after 20 frames, so the jump comparisons in the loop cannot all
   // have been skipped.
   EXPECT_EQ(kinds(c), "0 2");
}

TEST_F(ChoreographerTest, APeersBadMoverRecordsAreRefused)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   CombatChoreographer* c = choreographer("defaultMovementType = \"Jump\";");
   marker({0, 6, 0}, 0, stage);
   fighter("Jumper", {0, 0, 0});
   ASSERT_TRUE(c->enable());
   c->processTick(nullptr);
   HandGhost ghost;
   ghost.setDataBlock(c->getDataBlock());
   // A full mask brings the ghost its first mover, a jump in slot 0. The records written by hand
   // below build on this state.
   ASSERT_EQ(sendUpdate(pair, c, &ghost, 0xFFFFFFFF), "");
   EXPECT_EQ(kinds(&ghost), "0");

   // A state record for a slot the ghost lacks is read past, by its kind.
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   // An update written by hand must follow the reader's order bit by bit: the base class part, a
   // flag, a 32-bit number, a flag, the set flag before the states, and then one flag for each
   // slot.
   c->ShapeBase::packUpdate(pair.server, 0, &out);
   out.writeFlag(false);
   out.write(S32(0));
   out.writeFlag(false);
   out.writeFlag(true);
   for (U32 slot = 0; slot < CombatChoreographer::MaxEntries; slot++)
      if (out.writeFlag(slot == 0 || slot == 5))
      {
         // Each record carries its kind, so the reader knows how much follows even without a mover
         // in that slot. Slot 5 is empty in the ghost, and its number must still be consumed.
         out.writeInt(JumpMovement, CombatChoreographer::MoverKindBits);
         out.write(0.25f);
      }
   BitStream in(buffer, sizeof(buffer));
   NetConnection::clearLastError();
   ghost.unpackUpdate(pair.client, &in);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
   // 0.25 is exact in binary, so it can be compared for equality. The record for slot 0 took
   // effect, and the one for slot 5 created no mover.
   EXPECT_EQ(dynamic_cast<CombatJumpMover*>(ghost.getMover(0))->getRemaining(), 0.25f);
   EXPECT_EQ(ghost.getMover(5), nullptr);

   // An unknown kind, and a remaining time that is no number, end the read.
   for (int bad = 0; bad < 2; bad++)
   {
      U8 bytes[512] = {};
      BitStream write(bytes, sizeof(bytes));
      c->ShapeBase::packUpdate(pair.server, 0, &write);
      write.writeFlag(false);
      write.write(S32(0));
      write.writeFlag(false);
      write.writeFlag(true);
      // Only the flag of slot 0 is written and no further slots, since the read has to end at this
      // record.
      write.writeFlag(true);
      // Each round has one thing wrong: first kind 3, which is none of the three kinds, with a
      // proper time of 0.5, then a proper jump kind with a time that is not a number.
      write.writeInt(bad ? JumpMovement : 3, CombatChoreographer::MoverKindBits);
      write.write(bad ? std::nanf("") : 0.5f);
      BitStream read(bytes, sizeof(bytes));
      NetConnection::clearLastError();
      ghost.unpackUpdate(pair.client, &read);
      EXPECT_STRNE(NetConnection::getErrorBuffer(), "") << bad;
      NetConnection::clearLastError();
   }
   // The value from the last good update is still there, so neither 0.5 nor the bad number was
   // stored before the record was refused.
   EXPECT_EQ(dynamic_cast<CombatJumpMover*>(ghost.getMover(0))->getRemaining(), 0.25f) << "kept";
}
} // namespace
