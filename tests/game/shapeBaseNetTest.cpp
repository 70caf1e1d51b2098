// The shape base's ghost update: each mask's part round trips through a bit
// stream, the field widths cut as the layout says, malformed updates are
// refused with the connection's error, and on a local pair the ghost carries
// the server's statistics, damage state, thread and mount.
#include <functional>

#include "core/bitStream.h"
#include "game/processList.h"
#include "game/shapeBaseImage.h"
#include "net/netConnection.h"
#include "shapeBaseTestSupport.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "ts/tsShapeInstance.h"

namespace
{
using gameTest::TestGameData;
using gameTest::TestShape;

// The two ends of the local pair serve as the connections. Most tests call packUpdate and
// unpackUpdate directly, without ghosting switched on, so they choose the mask themselves; the
// last two activate ghosting and let frames carry the updates.
class ShapeBaseNetTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      pair = testSupport::makeLocalPair();
      // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
      // the pair without checking it.
      ASSERT_NE(pair.client, nullptr);
      data = stageData("NetStageData");
   }

   /// A ghost bound to the server shape's data block (as its first update does).
   static void bindGhost(TestShape& ghost, GameBaseData* data)
   {
      ghost.forceGhost();
      ghost.setDataBlock(data);
   }

   /// One update through the pair's ends (tagged strings resolve as on the wire).
   U32 sendUpdate(ShapeBase* server, ShapeBase* ghost, U32 mask)
   {
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      // The mask packUpdate returns holds the parts it could not send and wants to send again.
      const U32 retry = server->packUpdate(pair.server, mask, &out);
      // A second stream over the same bytes starts reading at bit 0, while the first stands at its
      // end.
      BitStream in(buffer, sizeof(buffer));
      // Cleared just before reading, so the error buffer afterwards speaks of this update alone.
      NetConnection::clearLastError();
      ghost->unpackUpdate(pair.client, &in);
      return retry;
   }

   /// The bits an update of mask takes.
   S32 updateBits(ShapeBase* server, U32 mask)
   {
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(pair.server, mask, &out);
      // The position after packing is the length in bits, which shows differences of a single
      // flag.
      return out.getBitPosition();
   }

   testSupport::LocalPair pair;
   TestGameData* data = nullptr;
};

// Each row changes one thing on a server shape, sends only the mask for it and looks at a new
// ghost. The mask is given by hand, so a row does not depend on the setters marking the change.
TEST_F(ShapeBaseNetTest, EachMaskRoundTripsItsPart)
{
   ShapeBaseImageData* image = new ShapeBaseImageData;
   image->lightType = ShapeBaseImageData::ConstantLight;
   // Images travel as data block ids, so the block needs an id and has to be registered for the
   // ghost to find it.
   ASSERT_TRUE(image->assignId() && image->registerObject());
   // The node index behind mount point 0: the server sets the stationary flag by mount point,
   // while the ghost is asked by node.
   const S32 mount0 = data->getMountPointNode(0);
   struct Case
   {
      const char* name;
      U32 mask;
      std::function<void(TestShape&)> change;
      std::function<void(const TestShape& server, TestShape& ghost)> check;
   } cases[] = {
      {"statistics", ShapeBase::StatsMask,
       [](TestShape& s) {
          ShapeBaseStats& st = s.getStats();
          st.maxHitPoints = 400;
          st.hpMaxBonus = 20;
          st.hitPoints = 300;
          st.level = 5;
          st.xp = 123456;
          st.precalculatedDamage = 42;
          // The third flag, rangedAttackProtected, stays false, so a reader that mixed up the
          // flags would be noticed.
          st.criticalHit = st.meleeAttackProtected = true;
          s.setDamageDirection({0, 1, 0});
          s.setDamageState(ShapeBase::Disabled);
       },
       [](const TestShape& s, TestShape& g) {
          const ShapeBaseStats &a = s.getStats(), &b = g.getStats();
          EXPECT_EQ(b.hitPoints, 300);
          EXPECT_EQ(b.maxHitPoints, 400);
          EXPECT_EQ(b.hpMaxBonus, 20);
          EXPECT_EQ(b.level, 5);
          EXPECT_EQ(b.xp, 123456);
          EXPECT_EQ(b.precalculatedDamage, 42);
          EXPECT_EQ(b.criticalHit, a.criticalHit);
          EXPECT_TRUE(b.meleeAttackProtected);
          EXPECT_FALSE(b.rangedAttackProtected);
          EXPECT_EQ(g.getDamageState(), ShapeBase::Disabled);
          // Compared with a tolerance, as the direction need not arrive exactly.
          EXPECT_NEAR(g.getDamageDirection().y, 1.0f, 0.01f);
       }},
      {"threads", ShapeBase::ThreadSlotsMask,
       [](TestShape& s) {
          // Slot 1 is used and slot 0 left alone, so the check can also show that an unused slot
          // still has sequence -1 on the ghost.
          s.setThreadSequence(1, 1, true);
          s.setThreadDir(1, false);
          s.pauseThread(1);
       },
       [](const TestShape&, TestShape& g) {
          const ShapeBase::ScriptThread& t = g.getScriptThread(1);
          EXPECT_EQ(t.sequence, 1);
          EXPECT_EQ(t.state, ShapeBase::ScriptThread::Pause);
          EXPECT_FALSE(t.forward);
          ASSERT_NE(t.thread, nullptr);
          // On the ghost's shape instance a paused thread is one with a time scale of 0.
          EXPECT_EQ(g.getShapeInstance()->getThreadTimeScale(t.thread), 0.0f);
          EXPECT_EQ(g.getScriptThread(0).sequence, -1);
       }},
      {"sounds", ShapeBase::SoundSlotsMask, [&](TestShape& s) { s.setSoundSlot(3, true, image->getId()); },
       [&](const TestShape&, TestShape& g) {
          EXPECT_TRUE(g.getSoundSlot(3).play);
          // The image's id serves as the profile id here: the row is about the id and the play
          // flag arriving, and needs no real sound.
          EXPECT_EQ(g.getSoundSlot(3).profileId, image->getId());
       }},
      {"images", ShapeBase::ImageSlotsMask, [&](TestShape& s) { s.mountImage(image, 2, true, 0); },
       [&](const TestShape&, TestShape& g) {
          EXPECT_EQ(g.getMountedImage(2), image);
          EXPECT_TRUE(g.getMountedImageRecord(2).loaded);
          EXPECT_TRUE(Sim::getLightSet()->containsObject(&g)) << "an image with a light";
          // Taken out by hand because the light set is global, while the ghost is a local of the
          // loop below.
          Sim::getLightSet()->removeObject(&g);
       }},
      {"cloak", ShapeBase::CloakFadeMask, [](TestShape& s) { s.setCloakedState(true); },
       [](const TestShape&, TestShape& g) {
          EXPECT_TRUE(g.getCloakedState());
          EXPECT_EQ(g.getCloakLevel(), 1.0f) << "a ghost not yet added jumps";
       }},
      {"shape name", ShapeBase::ShapeNameMask, [](TestShape& s) { s.setShapeName("Totem"); },
       [](const TestShape&, TestShape& g) { EXPECT_STREQ(g.getShapeName(), "Totem"); }},
      {"energy, then the skeleton", ShapeBase::EnergyMask | ShapeBase::SkeletonMask,
       [](TestShape& s) { s.toggleRenderSkeleton(); },
       [](const TestShape&, TestShape& g) { EXPECT_TRUE(g.getRenderSkeleton()); }},
      {"invincibility", ShapeBase::InvincibilityMask, [](TestShape& s) { s.setInvincibleMode(2, 0.1f); },
       [](const TestShape&, TestShape& g) {
          // One small step is made before reading; the effect then stands at 0.1, the second value
          // given to setInvincibleMode.
          g.updateInvincibleEffect(0.01f);
          EXPECT_NEAR(g.getInvincibleEffect(), 0.1f, 1e-6f);
       }},
      {"skin name", ShapeBase::SkinNameMask, [](TestShape& s) { s.setSkinName("red"); },
       [](const TestShape&, TestShape& g) { EXPECT_STREQ(g.getSkinName(), "red"); }},
      {"node flags", ShapeBase::NodeFlagsMask, [](TestShape& s) { s.setMountImageStationary(0, true); },
       [&](const TestShape&, TestShape& g) {
          EXPECT_TRUE(g.isNodeStationary(mount0));
          // Node 0 is the counter-check that one node was flagged and not all of them.
          EXPECT_FALSE(g.isNodeStationary(0));
       }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      TestShape* shape = makeShapeOn(data);
      // A new ghost for each row, so nothing that an earlier row sent can satisfy a later check.
      TestShape ghost;
      bindGhost(ghost, data);
      c.change(*shape);
      sendUpdate(shape, &ghost, c.mask);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
      c.check(*shape, ghost);
      shape->deleteObject();
   }
   // Deleted only after the loop, since the sound and image rows use its id.
   image->deleteObject();
}

// Values too large for their field lose their upper bits without an error. Hit points and pending
// damage have 10 bits and the level has 7, so 1024 and 128 both arrive as 0.
TEST_F(ShapeBaseNetTest, FieldWidthsCutAsTheLayoutSays)
{
   TestShape* shape = makeShapeOn(data);
   ShapeBaseStats& s = shape->getStats();
   struct Case
   {
      // What the server holds. The pending damage may be negative, but it is sent as unsigned
      // bits: -5 arrives as 1024 - 5 = 1019 and -1 as 1023.
      S32 hitPoints, level, pending;
      S32 gotHitPoints, gotLevel, gotPending;
   } cases[] = {
      {1023, 127, 0, 1023, 127, 0},
      {1024, 128, -5, 0, 0, 1019},
      {0, 0, -1, 0, 0, 1023},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.hitPoints);
      // Kept above the tested hit points, so the cut comes from the field width and not from a
      // maximum.
      s.maxHitPoints = 2000;
      s.hitPoints = c.hitPoints;
      s.level = c.level;
      s.precalculatedDamage = c.pending;
      TestShape ghost;
      bindGhost(ghost, data);
      sendUpdate(shape, &ghost, ShapeBase::StatsMask);
      EXPECT_EQ(ghost.getStats().hitPoints, c.gotHitPoints);
      EXPECT_EQ(ghost.getStats().level, c.gotLevel);
      EXPECT_EQ(ghost.getStats().precalculatedDamage, c.gotPending);
   }

   // The mount: a new ghost's unmounted state is one 0 flag, a later
   // unmount is 1 then 0; a mount without a ghost there is retried.
   const S32 initial = updateBits(shape, ShapeBase::InitialUpdateMask | ShapeBase::MountMask);
   const S32 later = updateBits(shape, ShapeBase::MountMask);
   EXPECT_EQ(later - initial, 1);
   TestShape* base = makeShapeOn(data);
   // Ghosting was not activated on the pair, so the object being mounted on has no ghost that the
   // update could name.
   base->mountObject(shape, 0);
   TestShape ghost;
   bindGhost(ghost, data);
   // The mount bit comes back as the retry mask, so the mount is put off and not lost. The ghost
   // stays unmounted and sees no error.
   EXPECT_EQ(sendUpdate(shape, &ghost, ShapeBase::MountMask), U32(ShapeBase::MountMask));
   EXPECT_EQ(ghost.getObjectMount(), nullptr);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
}

/// A hand-made update after GameBase's four empty flags and ShapeBase's
/// "has a part" flag.
struct Forged
{
   // Declared before the stream, which is built on it. The zeroed rest reads as 0 flags, so parts
   // that are not written count as absent.
   U8 buffer[256] = {};
   BitStream stream{buffer, sizeof(buffer)};
   Forged()
   {
      for (int i = 0; i < 4; i++)
         stream.writeFlag(false);
      stream.writeFlag(true);
   }
};

// Each row writes an update by hand up to the value that has to be refused. Nothing valid needs to
// follow, because the check is only on the error text left in the connection's buffer.
TEST_F(ShapeBaseNetTest, MalformedUpdatesSetTheConnectionsError)
{
   struct Case
   {
      const char* name;
      // Appends to the stream after the header flags, so the first bit written is the flag for the
      // statistics.
      std::function<void(BitStream&)> write;
      const char* error;
   } cases[] = {
      {"a damage state of 3",
       [](BitStream& s) {
          s.writeFlag(true);
          s.writeInt(10, 10);
          s.writeInt(10, 10);
          s.writeInt(0, 10);
          // Two bits can carry 0 to 3, and 3 is the one value among them that the reader refuses
          // as a damage state.
          s.writeInt(3, 2);
       },
       "Invalid packet (damage state)."},
      {"a thread on a sequence the shape lacks",
       [](BitStream& s) {
          // No statistics, then the flag for the threads and the flag for the first slot.
          s.writeFlag(false);
          s.writeFlag(true);
          s.writeFlag(true);
          // Six bits can name sequences up to 63, so an index the shape does not have, such as 10,
          // can arrive and has to be caught by the reader.
          s.writeInt(10, 6);
          s.writeInt(0, 2);
          s.writeFlag(true);
          s.writeFlag(false);
       },
       "Invalid packet (script threads)."},
      {"a thread state of 3",
       [](BitStream& s) {
          s.writeFlag(false);
          s.writeFlag(true);
          s.writeFlag(true);
          // Sequence 1 exists in the stage shape, as the round trip test plays it, so the state of
          // 3 is what gets refused here.
          s.writeInt(1, 6);
          s.writeInt(3, 2);
       },
       "Invalid packet (script threads)."},
      {"an image block that is no image",
       [](BitStream& s) {
          // Statistics, threads and sounds are absent; the three true flags that follow lead to
          // the image id of the first slot.
          s.writeFlag(false);
          s.writeFlag(false);
          s.writeFlag(false);
          s.writeFlag(true);
          s.writeFlag(true);
          s.writeFlag(true);
          // 4000 fits into the 12 bits but names no image block.
          s.writeInt(4000, 12);
       },
       "Invalid packet (mounted images)."},
      {"a mount that is no ghost",
       [](BitStream& s) {
          // Skips the five parts that come before the mount.
          for (int i = 0; i < 5; i++)
             s.writeFlag(false);
          s.writeFlag(true);
          s.writeFlag(true);
          // Ghosting is not active in this test, so index 999 cannot be resolved to an object.
          s.writeInt(999, 12);
          s.writeInt(0, 5);
       },
       "Invalid packet from server."},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      Forged forged;
      c.write(forged.stream);
      TestShape ghost;
      bindGhost(ghost, data);
      BitStream in(forged.buffer, sizeof(forged.buffer));
      NetConnection::clearLastError();
      ghost.unpackUpdate(pair.client, &in);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), c.error);
   }

   // A data block of another class for a ghost with a damage thread: the
   // update ends there, its statistics unread.
   {
      // A real, registered data block, but of a class that a shape cannot use as its own. The
      // failure is then about the type and not about an unknown id.
      ShapeBaseImageData* other = new ShapeBaseImageData;
      ASSERT_TRUE(other->assignId() && other->registerObject());
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // Written out in full because Forged sends four empty GameBase flags, and here the second of
      // them is set and followed by the block id.
      out.writeFlag(false);
      out.writeFlag(true);
      // The id is sent as an offset from the first data block id, which keeps it within
      // DataBlockIdBits.
      out.writeInt(S32(other->getId() - SimDataBlock::FirstDataBlockId), GameBase::DataBlockIdBits);
      out.writeFlag(false);
      out.writeFlag(false);
      // From here on it is ShapeBase's part: its "has a part" flag, the statistics flag and the
      // start of the statistics.
      out.writeFlag(true);
      out.writeFlag(true);
      out.writeInt(0, 10);
      TestShape ghost;
      bindGhost(ghost, data);
      // The case needs a ghost that already has a damage thread before the update arrives, so this
      // is checked first.
      ASSERT_GE(ghost.getDamageThreadPosition(), 0.0f) << "the stage shape has a damage sequence";
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearLastError();
      ghost.unpackUpdate(pair.client, &in);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid packet GameBase::unpackUpdate()");
      // The error was expected; it is cleared so that it does not carry over into the check below.
      NetConnection::clearLastError();
   }

   // A sequence index of 63 is ignored, no error.
   Forged forged;
   forged.stream.writeFlag(false);
   forged.stream.writeFlag(true);
   forged.stream.writeFlag(true);
   // 63 is the highest value six bits can hold. The 10 in the table is missing from the shape too,
   // but that one is refused, while 63 leaves the slot at sequence -1.
   forged.stream.writeInt(63, 6);
   forged.stream.writeInt(0, 2);
   TestShape ghost;
   bindGhost(ghost, data);
   BitStream in(forged.buffer, sizeof(forged.buffer));
   NetConnection::clearLastError();
   ghost.unpackUpdate(pair.client, &in);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
   EXPECT_EQ(ghost.getScriptThread(0).sequence, -1);
}

// The whole way: ghosting on the local pair with a scoping stage.
TEST_F(ShapeBaseNetTest, TheGhostCarriesTheServersStateOnTheLocalPair)
{
   // This shape is both the scope object and the thing the other shape is mounted on, so both get
   // ghosts.
   TestShape* stage = makeShapeOn(data);
   TestShape* shape = makeShapeOn(data, {0, 5, 0});
   ShapeBaseStats& s = shape->getStats();
   s.maxHitPoints = 400;
   s.hitPoints = 300;
   s.level = 3;
   s.xp = 777;
   s.precalculatedDamage = -5;
   // The statistics were written straight into the struct, so their mask is set by hand.
   shape->setMaskBits(ShapeBase::StatsMask);
   shape->setDamageState(ShapeBase::Disabled);
   // Looked up by name, so the test does not depend on the order of sequences in the shape file.
   const S32 spin = shape->getShapeResource()->findSequence(shape->getShapeResource()->findName("spin"));
   ASSERT_TRUE(shape->setThreadSequence(0, spin, true));
   ASSERT_TRUE(stage->mountObject(shape, 1));

   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(stage);
   pair.server->activateGhosting();
   // Leaves time for both ghosts to be made and for a mount that was put off, because the stage
   // had no ghost yet, to be sent again.
   gameTest::runFrames(20);
   const S32 index = pair.server->getGhostIndex(shape);
   // An index of -1 means the shape has no ghost on this connection, and the cast to U32 below
   // would turn it into a huge number.
   ASSERT_GE(index, 0);
   TestShape* ghost = dynamic_cast<TestShape*>(pair.client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getStats().hitPoints, 300);
   EXPECT_EQ(ghost->getStats().level, 3);
   EXPECT_EQ(ghost->getStats().xp, 777);
   EXPECT_EQ(ghost->getStats().precalculatedDamage, 1019) << "-5 in 10 unsigned bits";
   EXPECT_EQ(ghost->getDamageState(), ShapeBase::Disabled);
   EXPECT_EQ(ghost->getScriptThread(0).sequence, spin);
   const F32 serverPosition = shape->getShapeInstance()->getThreadPos(shape->getScriptThread(0).thread);
   const F32 ghostPosition = ghost->getShapeInstance()->getThreadPos(ghost->getScriptThread(0).thread);
   // The positions belong to two separate shape instances that play the sequence on their own, so
   // they are compared loosely.
   EXPECT_NEAR(ghostPosition, serverPosition, 0.15f);
   ShapeBase* stageGhost = dynamic_cast<ShapeBase*>(pair.client->resolveGhost(U32(pair.server->getGhostIndex(stage))));
   // The ghost has to be mounted on the stage's ghost on the client, not on the server object.
   EXPECT_EQ(ghost->getObjectMount(), stageGhost);
   EXPECT_EQ(ghost->getMountNode(), 1u);
   // The shape was placed at (0, 5, 0), so a render position of (-1, 0, 0) can only come from the
   // mount.
   EXPECT_NEAR((ghost->getRenderPosition() - Point3F{-1, 0, 0}).len(), 0, 1e-4f) << "the ghost rides mount1";

   // Damage and an unmount follow.
   shape->setHitPoints(120, true);
   shape->unmount();
   gameTest::runFrames(5);
   EXPECT_EQ(ghost->getStats().hitPoints, 120);
   EXPECT_EQ(ghost->getObjectMount(), nullptr);
}
// The scope object's eye scopes what the server scene holds within the
// server sky's visible distance (1000 without a sky).
TEST_F(ShapeBaseNetTest, TheScopeIsTheSceneWithinTheVisibleDistanceOfTheEye)
{
   // The three stand on one line along x: near is 800 from the eye and within the 1000, far is
   // 1500 away and outside it.
   TestShape* eye = makeShapeOn(data, {-4000, 0, 0});
   TestShape* near = makeShapeOn(data, {-3200, 0, 0});
   TestShape* far = makeShapeOn(data, {-2500, 0, 0});
   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(eye);
   pair.server->activateGhosting();
   gameTest::runFrames(20);
   // The scope object gets a ghost itself, along with what it sees.
   EXPECT_GE(pair.server->getGhostIndex(eye), 0);
   EXPECT_GE(pair.server->getGhostIndex(near), 0);
   EXPECT_EQ(pair.server->getGhostIndex(far), -1) << "beyond the visible distance";
}
} // namespace
