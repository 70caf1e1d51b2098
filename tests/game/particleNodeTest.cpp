// The emitter node: its update (a real bit stream, one golden length), its
// data block's start-up state and time multiple, the emitter it builds on
// its client ghost (planar or plain), the script methods on a local game
// and its one-shot sound.
#include "audio/fmodManager.h"
#include "core/bitStream.h"
#include "core/iTickable.h"
#include "particleTestSupport.h"
#include "support/audioTestSupport.h"

namespace
{
using namespace particleTest;

/// A node that can be made a client ghost by hand, as the ghosting layer does.
class TestNode : public NewParticleEmitterNode
{
public:
   // Overwrites the whole flag word instead of adding one bit, so call it on a fresh object,
   // before an update is read into it and before it is registered.
   void forceGhost() { mNetFlags = IsGhost; }
};

class ParticleNodeTest : public ParticleTest
{
protected:
   // The base set-up comes first because declare works through the console. Glow must exist before
   // the emitter blocks that name it. A failed assertion here keeps the test body from running, so
   // the tests use the three block pointers without checking them again.
   void SetUp() override
   {
      ParticleTest::SetUp();
      sprite("Glow", "period = 20; lifetime = 300; lifetimeVariance = 0;");
      emitter = emitterOf("GlowEmitter", "Glow");
      planar = declare<PlanarParticleEmitterDataBlock>("PlanarParticleEmitterDataBlock", "MistEmitter",
                                                       "name[0] = \"Glow\"; extentX = 3; extentY = 1;");
      nodeData = declare<NewParticleEmitterNodeData>("NewParticleEmitterNodeData", "NodeData", "timeMultiple = 1;");
      ASSERT_TRUE(emitter && planar && nodeData);
   }

   /// A server node on NodeData at position, added.
   NewParticleEmitterNode* serverNode(const Point3F& position, const std::string& fields = "")
   {
      // The extra fields are pasted in as script, so each needs its own closing semicolon. Every
      // call points $node at the newest node; script meant for an earlier node has to run before
      // the next call.
      eval("$node = new NewParticleEmitterNode() { dataBlock = NodeData; emitter = GlowEmitter; position = \"" +
           std::to_string(position.x) + " " + std::to_string(position.y) + " " + std::to_string(position.z) + "\"; " +
           fields + " };");
      // The cast gives null for a node that was refused, which is why callers assert on the result
      // first.
      return dynamic_cast<NewParticleEmitterNode*>(Sim::findObject(eval("return $node;").c_str()));
   }

   /// The local game's client copy of node.
   NewParticleEmitterNode* ghostOf(NewParticleEmitterNode* node)
   {
      // This runs game frames before it returns, so the ghost's emitter may already have released
      // particles. Tests that count releases take a baseline afterwards.
      return dynamic_cast<NewParticleEmitterNode*>(localGhostOf(node));
   }

   NewParticleEmitterDataBlock* emitter = nullptr;
   PlanarParticleEmitterDataBlock* planar = nullptr;
   NewParticleEmitterNodeData* nodeData = nullptr;
};

TEST_F(ParticleNodeTest, TheUpdateCarriesPlacementBlockActiveStateAndDebug)
{
   NewParticleEmitterNode* node = serverNode({1, 2, 3}, "velocity = 4;");
   ASSERT_NE(node, nullptr);
   node->setScale({1, 2, 1});
   node->setActive(false);
   node->setDebug(true);
   TestNode* ghost = new TestNode;
   ghost->forceGhost();
   // The ghost is not registered yet, so the update is read while it has no emitter. State that
   // belongs to the emitter has to wait on the node until registration builds one.
   const S32 bits = copyUpdate(node, ghost, 0xFFFFFFFF);
   // The exact length pins the wire format. A field added, dropped or resized on both sides would
   // still read back correctly, and only this number would show the change.
   EXPECT_EQ(bits, 892);
   EXPECT_EQ(ghost->getPosition(), (Point3F{1, 2, 3}));
   EXPECT_EQ(ghost->getScale(), (Point3F{1, 2, 1}));
   EXPECT_FALSE(ghost->isActive());
   EXPECT_TRUE(ghost->isDebug()) << "the first update comes before the emitter exists";
   EXPECT_EQ(ghost->getEmitter(), nullptr);
   ASSERT_TRUE(ghost->registerObject());
   ASSERT_NE(ghost->getEmitter(), nullptr);
   EXPECT_EQ(ghost->getEmitterData(), emitter);
   // The debug switch read before registration was kept by the node and handed to the emitter once
   // it was built.
   EXPECT_TRUE(ghost->getEmitter()->isDebug());
   // Without its mask bit the active state stays; a new block id does not rebuild.
   NewParticleEmitter* built = ghost->getEmitter();
   node->setActive(true);
   eval("$node.emitter = MistEmitter;");
   copyUpdate(node, ghost, NewParticleEmitterNode::DataBlockMask);
   EXPECT_FALSE(ghost->isActive());
   EXPECT_EQ(ghost->getEmitter(), built);
   // The server node has been active since the setActive above; only now does a copy carry the bit
   // that tells the ghost.
   copyUpdate(node, ghost, NewParticleEmitterNode::ActiveMask);
   EXPECT_TRUE(ghost->isActive());
   ghost->deleteObject();

   // A placement that is no number is refused.
   node->setDebug(false);
   Matrix4F broken = node->getTransform();
   // One bad cell in the matrix is enough. The server node accepts it, and the refusal happens
   // where the ghost reads the update.
   broken(0, 0) = std::numeric_limits<F32>::quiet_NaN();
   node->setTransform(broken);
   TestNode* refused = new TestNode;
   refused->forceGhost();
   NetConnection::clearLastError();
   copyUpdate(node, refused, 0xFFFFFFFF);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid packet (emitter node placement).");
   NetConnection::clearLastError();
   // Never registered, so the test still owns it and uses a plain delete, unlike the registered
   // ghost above, which goes through deleteObject.
   delete refused;
}

TEST_F(ParticleNodeTest, ANodeNeedsAnEmitterBlock)
{
   console.clear();
   eval("$bare = new NewParticleEmitterNode() { dataBlock = NodeData; };");
   EXPECT_EQ(eval("return isObject($bare);"), "0");
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << "refused without a message";
   // A ghost told of no emitter block is refused alike.
   NewParticleEmitterNode* node = serverNode({});
   ASSERT_NE(node, nullptr);
   eval("$node.emitter = \"\";");
   TestNode* ghost = new TestNode;
   ghost->forceGhost();
   copyUpdate(node, ghost, 0xFFFFFFFF);
   EXPECT_FALSE(ghost->registerObject());
   // The console was last cleared at the top of the test, so this covers both refusals.
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
   delete ghost;
}

TEST_F(ParticleNodeTest, TheBlockSetsTheStartStateAndTheTimeMultiple)
{
   NewParticleEmitterNodeData* asleep = declare<NewParticleEmitterNodeData>(
      "NewParticleEmitterNodeData", "Asleep", "activeOnStartup = false;");
   NewParticleEmitterNode* node = serverNode({});
   ASSERT_NE(node, nullptr);
   EXPECT_TRUE(node->isActive());
   // Swapping the block on a live node applies the new block's start-up state again, overriding
   // the active state the node had.
   ASSERT_TRUE(node->setDataBlock(asleep));
   EXPECT_FALSE(node->isActive());

   struct Case
   {
      const char* set;
      F32 got;
      bool warns;
   };
   // Values outside the range are pulled to the nearer bound with a warning: 0.001 becomes 0.01
   // and 500 becomes 100. The bound itself, 0.01, is kept silently, so the range includes its
   // ends.
   const Case cases[] = {{"0.001", 0.01f, true}, {"2", 2, false}, {"500", 100, true}, {"0.01", 0.01f, false}};
   int n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.set);
      // A fresh name for each case, Timed0 to Timed3, ties the expected warning to the block just
      // declared.
      const std::string name = "Timed" + std::to_string(n++);
      console.clear();
      NewParticleEmitterNodeData* block = declare<NewParticleEmitterNodeData>(
         "NewParticleEmitterNodeData", name.c_str(), std::string("timeMultiple = ") + c.set + ";");
      ASSERT_NE(block, nullptr);
      EXPECT_FLOAT_EQ(block->timeMultiple, c.got);
      EXPECT_EQ(console.mentions("NewParticleEmitterNodeData::onAdd(" + name +
                                 "): timeMultiple must be between 0.01 and 100"),
                c.warns);
   }
}

TEST_F(ParticleNodeTest, TheClientsEmitterRunsAtTheNodeScaledByTheTimeMultiple)
{
   // Set before the local game connects, because ghostOf sends the data blocks to the client on
   // its first call.
   eval("NodeData.timeMultiple = 2;");
   NewParticleEmitterNode* node = serverNode({3, 0, 0});
   ASSERT_NE(node, nullptr);
   NewParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(node->getClientNode(), ghost);
   NewParticleEmitter* emitter = ghost->getEmitter();
   ASSERT_NE(emitter, nullptr);
   EXPECT_EQ(emitter->getGroup(), ghost->getGroup()) << "the emitter joins the node's group";
   // Twice the frame's time: 64 ms of releases a frame of 32.
   const S32 before = emitter->getEmittedTime(0);
   gameFrames(1, 32);
   EXPECT_EQ(emitter->getEmittedTime(0) - before, 64);
   EXPECT_GT(emitter->getParticleCount(), 0u);
   for (NewParticle* p = emitter->getBatchedList(); p; p = p->next)
      EXPECT_NEAR(p->position.x, 3, 1.5f);

   // deactivate on the server stops releases after the next update; the particles live on.
   eval("$node.deactivate();");
   // The active state travels in an update, so frames must pass before the ghost knows. The
   // baselines below are read after that, so releases made while the update was under way do not
   // count.
   gameFrames(2);
   EXPECT_FALSE(ghost->isActive());
   const S32 emitted = emitter->getEmittedTime(0);
   const U32 left = emitter->getParticleCount();
   gameFrames(1);
   EXPECT_EQ(emitter->getEmittedTime(0), emitted);
   EXPECT_GT(left, 0u);
   eval("$node.activate();");
   gameFrames(2);
   EXPECT_TRUE(ghost->isActive());

   // enableDebug on the server node reaches the client's emitter.
   eval("$node.enableDebug(1);");
   // No frame runs between the script call and this check, so the switch reaches the client's
   // emitter without waiting for an update.
   EXPECT_TRUE(ghost->getEmitter()->isDebug());
   eval("$node.enableDebug(\"false\");");
   EXPECT_FALSE(ghost->getEmitter()->isDebug());
}

TEST_F(ParticleNodeTest, SwappingOrResettingBuildsANewEmitterAndReleasesTheOld)
{
   NewParticleEmitterNode* node = serverNode({});
   NewParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_NE(ghost, nullptr);
   // A guarded pointer, which turns null if the emitter is deleted, so the old emitter can be
   // checked after the swap.
   SimObjectPtr<NewParticleEmitter> first = ghost->getEmitter();
   ASSERT_FALSE(first.isNull());
   eval("$node.enableDebug(true);");
   eval("$node.setEmitterDataBlock(MistEmitter);");
   NewParticleEmitter* mist = ghost->getEmitter();
   ASSERT_NE(mist, nullptr);
   // The node picks the emitter's class from its block: a planar block gives a planar emitter. The
   // debug switch set before the swap must carry over to the new one.
   EXPECT_NE(dynamic_cast<PlanarParticleEmitter*>(mist), nullptr);
   EXPECT_TRUE(mist->isDebug());
   EXPECT_TRUE(first->isReleased()) << "its particles die out where they are";
   EXPECT_EQ(ghost->getEmitterData(), planar);
   // NodeData is a real data block of the wrong class, so the call must leave the present emitter
   // alone.
   eval("$node.setEmitterDataBlock(NodeData);");
   EXPECT_EQ(ghost->getEmitter(), mist) << "not an emitter block";
   eval("$node.resetEmitter();");
   NewParticleEmitter* again = ghost->getEmitter();
   EXPECT_NE(again, mist);
   EXPECT_NE(dynamic_cast<PlanarParticleEmitter*>(again), nullptr);
   // Going back from planar to plain shows that the class is chosen afresh at each build, not kept
   // from the emitter before.
   eval("$node.setEmitterDataBlock(GlowEmitter);");
   EXPECT_EQ(dynamic_cast<PlanarParticleEmitter*>(ghost->getEmitter()), nullptr);
}

TEST_F(ParticleNodeTest, TheGroupMayDeleteTheEmitterBeforeTheNode)
{
   NewParticleEmitterNode* node = serverNode({});
   NewParticleEmitterNode* ghost = ghostOf(node);
   ASSERT_NE(ghost, nullptr);
   ghost->getEmitter()->deleteObject();
   // The node must notice the deletion by itself; a plain pointer kept here would dangle in the
   // frames that follow.
   EXPECT_EQ(ghost->getEmitter(), nullptr);
   gameFrames(2);
   eval("$node.resetEmitter();");
   // The node goes on without one; leaving the game removes it cleanly.
   client->deleteObject();
   // The fixture's pointer is cleared because the connection it named has just been deleted.
   client = nullptr;
   gameFrames(2);
}

TEST_F(ParticleNodeTest, TheSoundPlaysOnceAndStops)
{
   testSupport::AudioSession audio;
   eval("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   audio.log().clear();
   NewParticleEmitterNode* node = serverNode({}, "FMODSoundEvent = \"quorl_ep1/permanent/Global/generic_item_click\";");
   ASSERT_NE(node, nullptr);
   // Several frames but a single start: the node remembers that its sound has begun and does not
   // start it again each frame.
   gameFrames(5);
   EXPECT_TRUE(node->isSoundStarted());
   EXPECT_EQ(audio.log().count("Event::start"), 1u) << audio.log().joined();
   eval("$node.deactivate();");
   EXPECT_FALSE(node->isSoundStarted());
   EXPECT_EQ(audio.log().count("Event::stop"), 1u) << audio.log().joined();
   // Removing a node stops what it still plays.
   eval("$node.activate();");
   NewParticleEmitterNode* other = serverNode({}, "FMODSoundEvent = \"quorl_ep1/permanent/Global/generic_item_click\";");
   gameFrames(1);
   // Cleared after both nodes have had a frame to start, so the one stop counted below comes from
   // the deletion.
   audio.log().clear();
   other->deleteObject();
   EXPECT_EQ(audio.log().count("Event::stop"), 1u) << audio.log().joined();
   eval("FMODShutdown();");
}
} // namespace
