// The engine's emitter node: its data block's time multiple, registration,
// the update it sends, the active state on a local game, the stream it
// feeds its client copy's emitter, the emitter swap, and letting the emitter
// go when the node or its group is deleted.
#include <limits>

#include "core/bitStream.h"
#include "engineParticleTestSupport.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

namespace
{
using namespace engineParticleTest;

/// A node made a client copy by hand, as the ghosting layer makes one.
class TestNode : public ParticleEmitterNode
{
public:
   // Replaces all the net flags, not just one bit. Call it before registerObject, because only a
   // client copy makes an emitter when it registers.
   void forceGhost() { mNetFlags = IsGhost; }
};

// Tests use two kinds of client copy: the one the local game makes, reached through ghostOf, and a
// TestNode filled by hand with copyUpdate, which gives control over what arrives and when it
// registers.
class EngineParticleNodeTest : public EngineParticleTest
{
protected:
   void SetUp() override
   {
      EngineParticleTest::SetUp();
      // Both lives are short so that the 15 frames several tests run are enough for released
      // particles to die.
      ASSERT_NE(particle("Puff", "lifetimeMS = 300;"), nullptr);
      ASSERT_NE(particle("Spark", "lifetimeMS = 200;"), nullptr);
      smoke = emitterData("SmokeEmitter", "Puff", "ejectionPeriodMS = 20;");
      sparks = emitterData("SparkEmitter", "Spark", "ejectionPeriodMS = 10;");
      nodeData = declare<ParticleEmitterNodeData>("ParticleEmitterNodeData", "NodeData", "timeMultiple = 1;");
      ASSERT_TRUE(smoke && sparks && nodeData);
   }

   /// A server node of NodeData, with fields.
   ParticleEmitterNode* serverNode(const std::string& fields = "emitter = SmokeEmitter;")
   {
      // The node stays reachable from script as $node, but a second call points $node at the newer
      // node. The extra fields follow dataBlock, so a dataBlock among them replaces NodeData.
      eval("$node = new ParticleEmitterNode() { dataBlock = NodeData; " + fields + " };");
      // A node that fails to register leaves nothing to find, so callers get null and must check
      // for it.
      return dynamic_cast<ParticleEmitterNode*>(Sim::findObject(eval("return $node;").c_str()));
   }

   /// The local game's client copy of node.
   ParticleEmitterNode* ghostOf(ParticleEmitterNode* node)
   {
      return dynamic_cast<ParticleEmitterNode*>(localGhostOf(node));
   }

   ParticleEmitterData* smoke = nullptr;
   ParticleEmitterData* sparks = nullptr;
   ParticleEmitterNodeData* nodeData = nullptr;
};

TEST_F(EngineParticleNodeTest, TheTimeMultipleIsKeptWithinItsRange)
{
   struct Case
   {
      const char* value;
      F32 kept;
      bool warned;
   };
   // Out-of-range values are clamped to the nearer bound with a warning: 0 becomes 0.01 and 500
   // becomes 100. The bound 0.01 itself is accepted silently.
   const Case cases[] = {{"0", 0.01f, true}, {"500", 100, true}, {"2", 2, false}, {"0.01", 0.01f, false}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.value);
      // Without this, a warning from an earlier case would satisfy the check of a later one.
      console.clear();
      ParticleEmitterNodeData* data = declare<ParticleEmitterNodeData>(
         "ParticleEmitterNodeData", "Timed", std::string("timeMultiple = ") + c.value + ";");
      ASSERT_NE(data, nullptr);
      EXPECT_FLOAT_EQ(data->timeMultiple, c.kept);
      EXPECT_EQ(console.mentions("ParticleEmitterNodeData::onAdd(Timed): timeMultiple must be between 0.01 and 100"),
                c.warned);
      // Removes the block so that the next case can declare Timed afresh.
      data->deleteObject();
   }
}

TEST_F(EngineParticleNodeTest, TheNodeDataTravelsWithItsStartUpState)
{
   ParticleEmitterNodeData* sent =
      declare<ParticleEmitterNodeData>("ParticleEmitterNodeData", "Quiet",
                                       "timeMultiple = 3; activeOnStartup = false;");
   ASSERT_NE(sent, nullptr);
   // A fresh block starts active, so the false read below can only have come from the stream.
   ParticleEmitterNodeData received;
   // unpackInto returns true on failure, so false here means the whole block was read.
   EXPECT_FALSE(unpackInto(pack(sent), &received));
   EXPECT_EQ(received.timeMultiple, 3);
   EXPECT_FALSE(received.activeOnStartup);
   // A stream that ends before the byte leaves the state as it was.
   Packed cut = pack(sent);
   // Keeps only the first four bytes, so the read of the start-up state runs out of data.
   cut.bytes.resize(4);
   ParticleEmitterNodeData partial;
   EXPECT_TRUE(unpackInto(cut, &partial));
   EXPECT_TRUE(partial.activeOnStartup);
}

TEST_F(EngineParticleNodeTest, ANodeNeedsItsEmitterDataAndTakesItsActiveStateFromItsBlock)
{
   console.clear();
   // A node without emitter data fails to register, which shows up here as a null lookup.
   EXPECT_EQ(serverNode("emitter = \"\";"), nullptr);
   // Only the object system's own line.
   EXPECT_EQ(console.count("ParticleEmitterNode"), console.count("Register object failed")) << console.joined();
   // The script asks for an inactive node, yet NodeData's start-up state wins.
   ParticleEmitterNode* node = serverNode("emitter = SmokeEmitter; active = false;");
   ASSERT_NE(node, nullptr);
   EXPECT_TRUE(node->isActive()) << "assigning the block resets the state";
   EXPECT_EQ(node->getEmitter(), nullptr) << "only client copies have an emitter";
   EXPECT_TRUE(node->getType() & ParticleEmitterNode::EnvironmentObjectType);
   ParticleEmitterNodeData* quiet =
      declare<ParticleEmitterNodeData>("ParticleEmitterNodeData", "QuietData", "activeOnStartup = false;");
   ASSERT_NE(quiet, nullptr);
   // Swapping the block on a live node applies the new block's start-up state as well, here
   // turning the node off.
   EXPECT_TRUE(node->setDataBlock(quiet));
   EXPECT_FALSE(node->isActive());
   // A block of another class is refused by the return value.
   EXPECT_FALSE(node->onNewDataBlock(makeData("NotNodeData")));
}

TEST_F(EngineParticleNodeTest, TheUpdateCarriesPlacementEmitterDataAndTheActiveStateWhenChanged)
{
   ParticleEmitterNode* node = serverNode("emitter = SmokeEmitter; position = \"1 2 3\";");
   ASSERT_NE(node, nullptr);
   node->setScale({1, 2, 1});
   // NodeData starts nodes active, so an inactive copy proves that the state itself was sent.
   node->setActive(false);
   TestNode* ghost = new TestNode;
   ghost->forceGhost();
   // All mask bits are set, as in a first full update. It must come before registerObject, which
   // looks up the emitter data by the id received here.
   copyUpdate(node, ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost->getPosition(), (Point3F{1, 2, 3}));
   EXPECT_EQ(ghost->getScale(), (Point3F{1, 2, 1}));
   EXPECT_FALSE(ghost->isActive());
   ASSERT_TRUE(ghost->registerObject());
   ASSERT_NE(ghost->getEmitter(), nullptr);
   EXPECT_EQ(ghost->getEmitterData(), smoke);
   EXPECT_EQ(ghost->getEmitter()->getEmitterData(), smoke);
   EXPECT_TRUE(ghost->getEmitter()->isGuiMode() == false);
   node->setActive(true);
   // The node is active again by now, but this mask leaves out the state's bit, so the copy must
   // keep its old value.
   copyUpdate(node, ghost, ParticleEmitterNode::DataBlockMask);
   EXPECT_FALSE(ghost->isActive()) << "without its bit the state stays";
   copyUpdate(node, ghost, ParticleEmitterNode::ActiveMask);
   EXPECT_TRUE(ghost->isActive());
   ghost->deleteObject();

   // A client copy whose id names no emitter data is refused with the message.
   eval("$node.emitter = \"\";");
   TestNode* orphan = new TestNode;
   orphan->forceGhost();
   copyUpdate(node, orphan, 0xFFFFFFFF);
   EXPECT_FALSE(orphan->registerObject());
   // An object that never registered is unknown to the object system, so it is freed with plain
   // delete. The registered copy above goes through deleteObject instead.
   delete orphan;
   // An object that exists but is not emitter data counts as no emitter data.
   eval("$node.emitter = NodeData;");
   EXPECT_EQ(node->getEmitterData(), nullptr);

   // A placement that is no number is refused.
   eval("$node.emitter = SmokeEmitter;");
   Matrix4F broken = node->getTransform();
   // One bad matrix element is enough for the reader to reject the update.
   broken(0, 0) = std::numeric_limits<F32>::quiet_NaN();
   TestNode* refused = new TestNode;
   refused->forceGhost();
   node->setTransform(broken);
   copyUpdate(node, refused, 0xFFFFFFFF);
   EXPECT_STRNE(NetConnection::getErrorBuffer(), "");
   // The error buffer is shared by all connections, so a leftover message would leak into later
   // tests.
   NetConnection::clearLastError();
   delete refused;
}

TEST_F(EngineParticleNodeTest, AClientCopyWithABadEmitterIdSaysSo)
{
   ParticleEmitterNode* node = serverNode();
   ASSERT_NE(node, nullptr);
   TestNode* ghost = new TestNode;
   ghost->forceGhost();
   // Sent while SmokeEmitter still exists, so the copy holds an id that was valid when it was
   // packed.
   copyUpdate(node, ghost, 0xFFFFFFFF);
   // Its emitter data goes before it registers.
   const S32 id = S32(smoke->getId());
   smoke->deleteObject();
   console.clear();
   EXPECT_FALSE(ghost->registerObject());
   EXPECT_TRUE(console.mentions("ParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): " +
                                std::to_string(id)))
      << console.joined();
   delete ghost;
}

TEST_F(EngineParticleNodeTest, OnTheLocalGameTheClientCopyStreamsUntilDeactivated)
{
   ParticleEmitterNode* node = serverNode();
   ASSERT_NE(node, nullptr);
   ParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_NE(ghost, nullptr);
   ParticleEmitter* emitter = ghost->getEmitter();
   ASSERT_NE(emitter, nullptr);
   // No frames are run here first: the copy has already been fed by the time ghostOf returns.
   EXPECT_GT(emitter->getParticleCount(), 5u);
   EXPECT_EQ(emitter->getGroup(), ghost->getGroup()) << "the emitter joins the copy's group";
   eval("$node.deactivate();");
   // Gives the changed state time to reach the client copy. The clock is sampled only after that,
   // or it could still move.
   gameFrames(2);
   EXPECT_FALSE(ghost->isActive());
   const U32 clock = emitter->getInternalClock();
   gameFrames(15);
   // The emitter's clock advances only when its node feeds it, while particles already released go
   // on ageing by themselves.
   EXPECT_EQ(emitter->getInternalClock(), clock) << "no longer fed";
   EXPECT_EQ(emitter->getParticleCount(), 0u) << "the released particles lived out their lives";
   eval("$node.activate();");
   gameFrames(3);
   // The same emitter resumes, with no new one made for the reactivated node.
   EXPECT_GT(emitter->getParticleCount(), 0u);
}

TEST_F(EngineParticleNodeTest, ATimeMultipleOfTwoFeedsTheEmitterTwiceTheTime)
{
   ASSERT_NE(declare<ParticleEmitterNodeData>("ParticleEmitterNodeData", "Double", "timeMultiple = 2;"), nullptr);
   ParticleEmitterNode* single = serverNode();
   // The later dataBlock field overrides the NodeData that serverNode writes first.
   ParticleEmitterNode* twice = serverNode("dataBlock = Double; emitter = SmokeEmitter;");
   ASSERT_TRUE(single && twice);
   ParticleEmitterNode* a = ghostOf(single);
   ParticleEmitterNode* b = ghostOf(twice);
   ASSERT_TRUE(a && b && a->getEmitter() && b->getEmitter());
   // The two copies may have been fed for different lengths of time already, so the test compares
   // growth over the same five frames, not totals. If one clock gains 100, the other must gain
   // 200.
   const U32 clockA = a->getEmitter()->getInternalClock();
   const U32 clockB = b->getEmitter()->getInternalClock();
   gameFrames(5);
   EXPECT_EQ(b->getEmitter()->getInternalClock() - clockB, 2 * (a->getEmitter()->getInternalClock() - clockA));
}

TEST_F(EngineParticleNodeTest, SwappingTheEmitterLetsTheOldOneDieOut)
{
   ParticleEmitterNode* node = serverNode();
   ASSERT_NE(node, nullptr);
   ParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_TRUE(ghost && ghost->getEmitter());
   SimObjectPtr<ParticleEmitter> old = ghost->getEmitter();
   // Called on the server node, which owns no emitter, so the copy's emitter must stay as it was.
   eval("$node.setEmitterDataBlock(SparkEmitter);");
   EXPECT_EQ(ghost->getEmitter(), old.getObject()) << "the server node has no emitter to swap";
   eval(std::string("$ghost = ") + std::to_string(ghost->getId()) + "; $ghost.setEmitterDataBlock(" +
        std::to_string(sparks->getId()) + ");");
   ASSERT_NE(ghost->getEmitter(), old.getObject());
   EXPECT_EQ(ghost->getEmitter()->getEmitterData(), sparks);
   // Dereferencing old is valid here because no frame has run since the swap: the old emitter is
   // only marked to go, not yet deleted.
   EXPECT_TRUE(old->isDeleteWhenEmpty());
   // A name that finds nothing must leave the current emitter in place.
   eval("$ghost.setEmitterDataBlock(NoSuchEmitter);");
   EXPECT_EQ(ghost->getEmitter()->getEmitterData(), sparks);
   gameFrames(15);
   EXPECT_TRUE(old.isNull()) << "the old emitter went once its particles died";
}

TEST_F(EngineParticleNodeTest, RemovingANodeLeavesItsParticlesUntilTheyDie)
{
   ParticleEmitterNode* node = serverNode();
   ASSERT_NE(node, nullptr);
   ParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_TRUE(ghost && ghost->getEmitter());
   SimObjectPtr<ParticleEmitter> emitter = ghost->getEmitter();
   node->deleteObject();
   // The deletion reaches the client copy only as frames run, after an unknown number of them.
   // Stopping at the first frame where the emitter is marked catches it while it still holds
   // particles.
   for (int frame = 0; frame < 10 && !emitter.isNull() && !emitter->isDeleteWhenEmpty(); frame++)
      gameFrames(1);
   ASSERT_FALSE(emitter.isNull());
   EXPECT_TRUE(emitter->isDeleteWhenEmpty());
   EXPECT_GT(emitter->getParticleCount(), 0u);
   gameFrames(15);
   EXPECT_TRUE(emitter.isNull());
}

TEST_F(EngineParticleNodeTest, TheNodesGroupMayDeleteTheEmitterFirst)
{
   ParticleEmitterNode* node = serverNode();
   ASSERT_NE(node, nullptr);
   // Covers both orders, since the emitter shares the node's group and the group may delete either
   // one first.
   for (bool emitterFirst : {true, false})
   {
      SCOPED_TRACE(emitterFirst);
      TestNode* ghost = new TestNode;
      ghost->forceGhost();
      copyUpdate(node, ghost, 0xFFFFFFFF);
      ASSERT_TRUE(ghost->registerObject());
      ASSERT_NE(ghost->getEmitter(), nullptr);
      SimGroup* holder = new SimGroup;
      ASSERT_TRUE(holder->registerObject());
      // The copy registered before it was added, so its emitter already exists and has to be moved
      // along with it.
      holder->addObject(ghost);
      EXPECT_EQ(ghost->getEmitter()->getGroup(), holder) << "the emitter joins the node's group";
      SimObjectPtr<ParticleEmitter> emitter = ghost->getEmitter();
      if (emitterFirst)
      {
         emitter->deleteObject();
         // The node's pointer clears itself, so its own removal does not reach for a deleted
         // emitter.
         EXPECT_EQ(ghost->getEmitter(), nullptr);
      }
      holder->deleteObject();
      // With the node still holding it, the emitter goes at once with the group, unlike after a
      // lone node's removal, where it lingers until its particles die.
      EXPECT_TRUE(emitter.isNull());
   }
}
} // namespace
