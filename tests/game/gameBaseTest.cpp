// Game objects, process lists and moves: GameBase's update and data-block
// binding, the ghost priority, processAfter, the tick table of both lists,
// pause, and the move record's quantisation, bits, triggers and queues.
#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "gameTestSupport.h"
#include "sim/simBase.h"
#include "sim/simDataBlock.h"

using namespace gameTest;

namespace
{
class GameBaseTest : public GameTest
{
};

// Registration is where a missing data block is refused. The refused shape never entered the
// simulation, so the test frees it with a plain delete, while the registered one goes through
// deleteObject and must leave the server list empty behind it.
TEST_F(GameBaseTest, RegistrationNeedsADataBlock)
{
   TestShape* without = new TestShape;
   EXPECT_FALSE(without->registerObject());
   delete without;

   TestGameData* data = makeData("TestData");
   TestShape* shape = makeShape(data);
   EXPECT_EQ(shape->getDataBlock(), data);
   EXPECT_EQ(gServerProcessList.first(), shape);
   EXPECT_TRUE(shape->getType() & GameBase::GameBaseObjectType);
   EXPECT_TRUE(shape->getCategoryBits() & GameBase::GameBaseCategoryBit);
   EXPECT_STREQ(Con::executef(shape, 1, "getDataBlock"), data->getIdString());
   EXPECT_STREQ(data->mClassName, "TestGameData");

   // Creating the shape has left dirty bits behind. They are cleared first, so that the zero mask
   // below proves that setting the same block again succeeds without scheduling an update.
   NetObject::collapseDirtyList();
   EXPECT_TRUE(shape->setDataBlock(data));
   EXPECT_EQ(shape->getDirtyMaskBits(), 0u);
   // An unknown name makes the script method return "0" and log the name; the shape keeps its
   // block.
   EXPECT_STREQ(Con::executef(shape, 2, "setDataBlock", "noSuchBlock"), "0");
   EXPECT_TRUE(console.mentions("Could not find data block \"noSuchBlock\""));
   shape->deleteObject();
   EXPECT_EQ(gServerProcessList.first(), nullptr);
}

// The fuzz targets start thousands of worlds in one process; each must give
// its data blocks ids from the start of the range again.
TEST_F(GameBaseTest, EveryNewWorldStartsTheDataBlockIdsAgain)
{
   for (int world = 0; world < 3; world++)
   {
      TestGameData* first = makeData();
      ASSERT_NE(first, nullptr);
      // The world is rebuilt at the end of each round, so rounds two and three see an id counter
      // that has been used before. Without a reset their first block would get a higher id than
      // the first round's.
      EXPECT_EQ(first->getId(), U32(SimDataBlock::FirstDataBlockId));
      stopGameWorld();
      startGameWorld();
   }
}

TEST_F(GameBaseTest, UpdatesCarryScaleDataBlockContextsAndHidden)
{
   TestGameData* data = makeData();
   TestGameData* other = makeData();
   TestShape* shape = makeShape(data);
   ContextDatablock* context = new ContextDatablock;
   ASSERT_TRUE(context->registerObject());
   // Only slot 2 is filled. The receiving side must keep the slot number, so slot 2 gives the
   // context's id and the untouched slot 0 gives -1.
   shape->getContextList()->set(2, context);
   shape->setScale({2, 3, 4});
   shape->setObjectHidden(true);
   // The block is changed after creation, so the ghost must show the current block and not the one
   // the shape was registered with.
   shape->setDataBlock(other);

   TestShape ghost;
   // A mask with all bits set makes packUpdate write each optional part, so one copy covers scale,
   // block, contexts and the hidden state together.
   copyUpdate(shape, &ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost.getScale().z, 4.0f);
   EXPECT_EQ(ghost.getDataBlock(), other);
   EXPECT_TRUE(ghost.isObjectHidden());
   EXPECT_EQ(ghost.getContextList()->getId(2), S32(context->getId()));
   EXPECT_EQ(ghost.getContextList()->getId(0), -1);

   // A data-block bit without a data block writes a 0 flag: GameBase's four
   // flags, then one empty flag each of ShapeBase and the test shape.
   TestShape bare;
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   bare.packUpdate(nullptr, GameBase::DataBlockMask, &out);
   EXPECT_EQ(out.getBitPosition(), 6);

   // An id that is no GameBaseData on the receiving side is a bad packet.
   context->deleteObject();
   TestShape ghost2;
   U8 wrong[64] = {};
   BitStream writer(wrong, sizeof(wrong));
   // The packet is laid out by hand in the order unpackUpdate reads it: a first flag left off, a
   // flag with the block index, a flag with four context ids, and a last flag left off. Index and
   // ids name nothing that exists here.
   writer.writeFlag(false);
   writer.writeFlag(true);
   writer.writeInt(4000, GameBase::DataBlockIdBits);
   writer.writeFlag(true);
   for (int i = 0; i < 4; i++)
      writer.write(U32(99999));
   writer.writeFlag(false);
   BitStream reader(wrong, sizeof(wrong));
   ghost2.unpackUpdate(nullptr, &reader);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid packet GameBase::unpackUpdate()");
   EXPECT_EQ(ghost2.getContextList()->count(), 0u);
   // Deleting the context object also took it out of the sending shape's list, so no stale entry
   // is left to be packed later.
   EXPECT_EQ(shape->getContextList()->count(), 0u);
}

TEST_F(GameBaseTest, UpdatePriorityWeights)
{
   TestGameData* data = makeData();
   TestShape* shape = makeShape(data, {0, 10, 0});
   CameraScopeQuery query;
   // The camera sits at the origin and looks along +y, so the shape at {0, 10, 0} is straight
   // ahead and 10 units away. The sine and cosine must belong to the same angle as fov.
   query.pos = {0, 0, 0};
   query.orientation = {0, 1, 0};
   query.fov = 0.5f;
   query.sinFov = std::sin(0.5f);
   query.cosFov = std::cos(0.5f);
   query.visibleDistance = 100;
   // In view, 10 of 100 away, no skips: 1 + 0.9 x 0.4.
   EXPECT_NEAR(shape->getUpdatePriority(&query, 0, 0), 1.36f, 1e-5f);
   // Two skipped updates add 0.2, which lets an object that was passed over climb above its
   // equals.
   EXPECT_NEAR(shape->getUpdatePriority(&query, 0, 2), 1.36f + 0.2f, 1e-5f);

   // Same distance, but behind the camera: the 1 for being in view is lost and only the distance
   // part, 0.9 x 0.4 = 0.36, remains.
   shape->setTransform([] {
      Matrix4F m;
      m.setPosition({0, -10, 0});
      return m;
   }());
   EXPECT_NEAR(shape->getUpdatePriority(&query, 0, 0), 0.36f, 1e-5f);

   // At the camera: a distance of 0.001, not a division by zero.
   shape->setTransform(Matrix4F());
   const F32 atCamera = shape->getUpdatePriority(&query, 0, 0);
   EXPECT_TRUE(std::isfinite(atCamera));
}

TEST_F(GameBaseTest, ProcessAfterChainsAndTheSortedOrder)
{
   TestGameData* data = makeData();
   TestShape* a = makeShape(data);
   TestShape* b = makeShape(data);
   TestShape* c = makeShape(data);
   b->processAfter(a);
   // This would close a circle, a after b after a. The newer request wins: a keeps its link to b,
   // and b's older link to a is cleared.
   a->processAfter(b);
   EXPECT_EQ(a->getProcessAfter(), b);
   EXPECT_EQ(b->getProcessAfter(), nullptr);

   // The chain is now c, b, a, the reverse of the order of creation, so the list only comes out
   // right if it is really sorted. Linking just marks it dirty; the next tick sorts it before the
   // objects are run.
   b->processAfter(c);
   EXPECT_TRUE(gServerProcessList.isDirty());
   gServerProcessList.advanceServerTime(32);
   EXPECT_FALSE(gServerProcessList.isDirty());
   EXPECT_EQ(gServerProcessList.first(), c);
   EXPECT_EQ(gServerProcessList.next(c), b);
   EXPECT_EQ(gServerProcessList.next(b), a);
   EXPECT_EQ(a->ticks, 1u);
}

TEST_F(GameBaseTest, TickTable)
{
   TestGameData* data = makeData();
   TestShape* shape = makeShape(data);
   // Elapsed times add up and a tick falls on each multiple of 32. The sums are 31, 32, 96 and
   // 106: no tick, one, two, none. That makes three ticks for the shape, and the last 10 ms stay
   // in the clock without moving the last tick.
   struct Step
   {
      U32 elapsed;
      bool ticked;
      U32 lastTick;
   } serverSteps[] = {{31, false, 0}, {1, true, 32}, {64, true, 96}, {10, false, 96}};
   for (const Step& step : serverSteps)
   {
      EXPECT_EQ(gServerProcessList.advanceServerTime(step.elapsed), step.ticked) << step.elapsed;
      EXPECT_EQ(gServerProcessList.getLastTick(), step.lastTick);
   }
   EXPECT_EQ(shape->ticks, 3u);

   TestShape* ghost = new TestShape;
   // Both the ghost flag and the data block have to be set before registerObject: the flag decides
   // that the client list runs the object, and registration fails without a block.
   ghost->forceGhost();
   ghost->setDataBlock(data);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   // The client list ticks ahead of its clock. At 1 ms it has already run the tick that ends at
   // 32, so 31 ms are left, given to the ghost as the fraction 31/32, while the advance itself is
   // passed in seconds, 0.001.
   EXPECT_TRUE(gClientProcessList.advanceClientTime(1));
   EXPECT_EQ(gClientProcessList.getLastDelta(), 31u);
   EXPECT_NEAR(ghost->getLastDelta(), 31.0f / 32, 1e-6f);
   EXPECT_NEAR(ghost->getLastAdvanceDelta(), 0.001f, 1e-6f);
   // The clock reaches 32, the end of the tick already run, so nothing new is ticked and the
   // remainder falls to 0.
   EXPECT_FALSE(gClientProcessList.advanceClientTime(31));
   EXPECT_EQ(gClientProcessList.getLastDelta(), 0u);
   EXPECT_EQ(ghost->ticks, 1u);

   ProcessList::pause(true);
   EXPECT_FALSE(gServerProcessList.advanceServerTime(100));
   EXPECT_FALSE(gClientProcessList.advanceClientTime(100));
   // Paused time is discarded, not saved up: the server clock still shows 31 + 1 + 64 + 10 = 106.
   EXPECT_EQ(gServerProcessList.getLastTime(), 106u);
   EXPECT_TRUE(ProcessList::keepsSimRunning());
   Con::executef(1, "ProcessListResume");
   EXPECT_FALSE(ProcessList::isPaused());
   // 106 + 26 = 132 passes the next tick at 128, so the lists carry on from where they were
   // paused.
   EXPECT_TRUE(gServerProcessList.advanceServerTime(26));
   Con::executef(2, "ProcessListPause", "1");
   EXPECT_TRUE(ProcessList::isPaused() && ProcessList::keepsSimRunning());
}

TEST_F(GameBaseTest, MoveQuantisationTable)
{
   // An axis from -1 to 1 is stored as (x + 1) x 16, a whole number from 0 to 32. So 0.5 gives 24
   // and comes back as 0.5, -0.99 gives 0.16 and drops to 0, which is -1, and values out of range
   // stop at the ends. The rebuilt values are sixteenths, exact in a float, so they can be
   // compared for equality.
   struct Case
   {
      F32 x;
      S32 quantised;
      F32 rebuilt;
   } axes[] = {{0.5f, 24, 0.5f}, {-0.99f, 0, -1}, {1.2f, 32, 1}, {-1.5f, 0, -1}, {0, 16, 0}};
   for (const Case& c : axes)
   {
      Move move;
      move.x = c.x;
      move.clamp();
      EXPECT_EQ(move.px, c.quantised) << c.x;
      EXPECT_EQ(move.x, c.rebuilt) << c.x;
   }
   // A full turn is 65536 steps, so a quarter turn is 16384 and a negative one wraps round to
   // 65536 - 16384 = 49152. An angle of 100 is limited to half a turn, 32768, and is not reduced
   // by whole turns.
   struct Angle
   {
      F32 yaw;
      U32 quantised;
   } angles[] = {{F32(M_PI / 2), 16384}, {F32(-M_PI / 2), 49152}, {0, 0}, {100, 32768}};
   for (const Angle& a : angles)
   {
      Move move;
      move.yaw = a.yaw;
      move.clamp();
      EXPECT_EQ(move.pyaw, a.quantised) << a.yaw;
   }
   Move back;
   back.yaw = F32(-M_PI / 2);
   back.clamp();
   // The rebuilt angle is signed again: 49152 comes back as minus a quarter turn, not as three
   // quarters.
   EXPECT_NEAR(back.yaw, -M_PI / 2, 1e-6);
}

TEST_F(GameBaseTest, MoveBitsRoundTrip)
{
   Move still;
   still.clamp();
   Move turning;
   turning.yaw = 0.1f;
   turning.pitch = -0.2f;
   turning.roll = 0.3f;
   turning.y = 1;
   turning.trigger[5] = true;
   turning.freeLook = true;
   turning.clamp();
   // The sizes differ by 48 bits, 16 for each of the three angles, which cost only their flag when
   // zero. The axis, the free look and the trigger take the same room whether set or not.
   struct Case
   {
      const Move* move;
      S32 bits;
   } cases[] = {{&still, 28}, {&turning, 76}};
   for (const Case& c : cases)
   {
      U8 buffer[32] = {};
      BitStream out(buffer, sizeof(buffer));
      c.move->pack(&out);
      EXPECT_EQ(out.getBitPosition(), c.bits);
      BitStream in(buffer, sizeof(buffer));
      Move read;
      read.unpack(&in);
      // Angles are compared in their quantised form, since that is what survives the trip exactly;
      // y = 1 is a whole step and can be compared as a float.
      EXPECT_EQ(read.pyaw, c.move->pyaw);
      EXPECT_EQ(read.proll, c.move->proll);
      EXPECT_EQ(read.y, c.move->y);
      EXPECT_EQ(read.freeLook, c.move->freeLook);
      EXPECT_EQ(read.trigger[5], c.move->trigger[5]);
   }
}

TEST_F(GameBaseTest, TriggerCountersAndMoveVariables)
{
   ASSERT_TRUE(connect());
   // An odd count means held, an even one released. The jump from 0 to 2 is a press and release
   // between two moves and must still show in one move; the same count again then reads as
   // released. 3 is held twice, 4 releases, and 6 is another quick press. Each row depends on the
   // count before it, so their order matters.
   struct Case
   {
      S32 counter;
      bool set;
   } cases[] = {{2, true}, {2, false}, {3, true}, {3, true}, {4, false}, {6, true}};
   for (const Case& c : cases)
   {
      Con::setIntVariable("$mvTriggerCount0", c.counter);
      Move move;
      ASSERT_TRUE(client->getNextMove(move));
      EXPECT_EQ(move.trigger[0], c.set) << c.counter;
   }
   Con::setFloatVariable("$mvForwardAction", 1);
   Con::setFloatVariable("$mvBackwardAction", 0.5f);
   Con::setFloatVariable("$mvYaw", 0.25f);
   Move move;
   client->getNextMove(move);
   // Opposite actions are subtracted, 1 - 0.5. The yaw is an amount turned since the last move, so
   // fetching the move uses it up and sets the variable to 0; otherwise the next move would turn
   // again.
   EXPECT_EQ(move.y, 0.5f);
   EXPECT_NEAR(move.yaw, 0.25f, 1e-4f);
   EXPECT_EQ(Con::getFloatVariable("$mvYaw"), 0.0f);
   // Console variables are global, so held actions are put back to keep them out of later moves.
   Con::setFloatVariable("$mvForwardAction", 0);
   Con::setFloatVariable("$mvBackwardAction", 0);
   Con::setIntVariable("$mvTriggerCount0", 0);
}

TEST_F(GameBaseTest, TheServerSkipsMovesItHasAlready)
{
   ASSERT_TRUE(connect());
   // Writes what a client sends: the number of the first move, the count, then the moves
   // themselves.
   auto packet = [this](U32 start, U32 count) {
      U8 buffer[512] = {};
      BitStream out(buffer, sizeof(buffer));
      out.write(start);
      out.writeInt(S32(count), GameConnection::MoveCountBits);
      for (U32 i = 0; i < count; i++)
         NullMove.pack(&out);
      BitStream in(buffer, sizeof(buffer));
      server->moveReadPacket(&in);
   };
   packet(0, 5);
   EXPECT_EQ(server->getLastMoveAck(), 5u);
   EXPECT_EQ(server->getMoveCount(), 5u);
   // This packet holds moves 2 to 6. Moves 2, 3 and 4 are already queued, so only 5 and 6 are
   // added; the acknowledgement is the number of the next move expected, 7.
   packet(2, 5);
   EXPECT_EQ(server->getLastMoveAck(), 7u);
   EXPECT_EQ(server->getMoveCount(), 7u);
   // Moves lost for good: the acknowledgement jumps to the packet's start.
   packet(20, 1);
   EXPECT_EQ(server->getLastMoveAck(), 21u);
}

TEST_F(GameBaseTest, TheServerAppliesMovesWithinItsCredit)
{
   ASSERT_TRUE(connect());
   TestGameData* data = makeData();
   TestShape* shape = makeShape(data);
   server->setControlObject(shape);
   gServerProcessList.advanceServerTime(0);
   U8 packet[512] = {};
   BitStream out(packet, sizeof(packet));
   out.write(U32(0));
   out.writeInt(5, GameConnection::MoveCountBits);
   for (int i = 0; i < 5; i++)
      NullMove.pack(&out);
   // Credit 30 at first; spend all but 2.
   for (int i = 0; i < 28; i++)
   {
      server->pushMove(NullMove);
      Move* moves;
      U32 count;
      server->getMoveList(&moves, &count);
      server->clearMoves(count);
   }
   EXPECT_EQ(server->getMoveCredit(), 2u);
   BitStream in(packet, sizeof(packet));
   server->moveReadPacket(&in);
   EXPECT_EQ(server->getMoveCount(), 5u);
   gServerProcessList.advanceServerTime(32);
   // The two credits pay for two moves. The other three are dropped, not kept for later, so a
   // client cannot gain time by sending a surplus; after the tick the credit stands at 1.
   EXPECT_EQ(shape->moves.size(), 2u);
   EXPECT_EQ(server->getMoveCount(), 0u);
   EXPECT_EQ(server->getMoveCredit(), 1u);
}

TEST_F(GameBaseTest, AClientRepeatsOnlyItsNewestMoveOnceAllWereSentFourTimes)
{
   ASSERT_TRUE(connect());
   for (int i = 0; i < 40; i++)
      client->pushMove(NullMove);
   U8 buffer[2048] = {};
   // Nothing is ever acknowledged here, so all 40 moves stay queued and only their send counts
   // change from packet to packet.
   for (int round = 0; round < 4; round++)
   {
      BitStream out(buffer, sizeof(buffer));
      client->moveWritePacket(&out);
   }
   // Rounds: 30 then 10 moves, twice each, till all 40 went four times.
   for (int round = 0; round < 4; round++)
   {
      BitStream out(buffer, sizeof(buffer));
      client->moveWritePacket(&out);
   }
   BitStream out(buffer, sizeof(buffer));
   client->moveWritePacket(&out);
   BitStream in(buffer, sizeof(buffer));
   U32 start = 0;
   in.read(&start);
   // Eight packets have brought each move to its four sends. The ninth still may not be empty, so
   // it carries only the last of the moves 0 to 39.
   EXPECT_EQ(start, 39u);
   EXPECT_EQ(in.readInt(GameConnection::MoveCountBits), 1);
   EXPECT_TRUE(client->isBacklogged() == false);
}
} // namespace
