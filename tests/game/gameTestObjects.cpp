/*
 * Gives the game tests a shape and a data block whose inner state can be read from outside, and
 * builds the world they live in. startGameWorld must come before a block, shape or connection is
 * made, and stopGameWorld takes the world down again. On the server a move adds to a shape's
 * forward total and raises StateMask, so packUpdate sends the total and unpackUpdate stores it in
 * the ghost. The packet-data methods carry the same total on its own. runFrames steps both sides,
 * server first.
 */
#include "gameTestObjects.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/combat/levelStats.h"
#include "game/gameFunctions.h"
#include "game/moveManager.h"
#include "game/processList.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"
#include "sim/simDataBlock.h"
#include "ts/tsShapeInstance.h"
#include "support/testSupport.h"

namespace gameTest
{
IMPLEMENT_CO_DATABLOCK_V1(TestGameData);
IMPLEMENT_CO_NETOBJECT_V1(TestShape);
IMPLEMENT_CO_NETOBJECT_V1(LevelingShape);

void TestGameData::initPersistFields()
{
   Parent::initPersistFields();
   addField("speed", TypeS32, Offset(speed, TestGameData));
}

void TestGameData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The parent's fields go first and speed last. unpackData reads in this same order, so a field
   // added here needs its read at the same place there.
   stream->write(speed);
}

void TestGameData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&speed);
}

TestShape::TestShape() { mObjBox = {{-1, -1, -1}, {1, 1, 1}}; }

void TestShape::processTick(const Move* move)
{
   Parent::processTick(move);
   // Counts ticks without a move too. Three ticks of which one brings a move with y = 0.5 leave
   // ticks at 3, one entry in moves and forward at 0.5.
   ticks++;
   if (!move)
      return;
   moves.push_back(*move);
   forward += move->y;
   if (isServerObject())
      setMaskBits(StateMask);
}

U32 TestShape::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Only what the parent could not send is returned; StateMask is never added, so the state
   // counts as sent once written.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & StateMask))
   {
      stream->writeAffineTransform(getTransform());
      stream->write(forward);
   }
   return remaining;
}

void TestShape::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Matrix4F transform;
      stream->readAffineTransform(&transform);
      setTransform(transform);
      stream->read(&forward);
   }
}

void TestShape::writePacketData(GameConnection*, BitStream* stream) { stream->write(forward); }

void TestShape::readPacketData(GameConnection*, BitStream* stream) { stream->read(&forward); }

U32 TestShape::getPacketDataChecksum(GameConnection*)
{
   U32 bits;
   std::memcpy(&bits, &forward, sizeof(bits));
   // Works on the raw bits, so the smallest change of forward shows. Adding 1 makes a total of
   // zero give 1 rather than 0.
   return bits + 1;
}

void TestShape::explode()
{
   explosions++;
   Parent::explode();
}

void TestShape::onImageRecoil(U32 slot, S32 recoil)
{
   recoils++;
   lastRecoil = recoil;
   // Room for the longest values: 10 digits for a U32, 11 characters for a signed S32, and the
   // terminator.
   char slotText[16], recoilText[16];
   std::snprintf(slotText, sizeof(slotText), "%u", slot);
   std::snprintf(recoilText, sizeof(recoilText), "%d", recoil);
   scriptCallback("onImageRecoil", slotText, recoilText);
}

F32 TestShape::getDamageThreadPosition() const
{
   return mDamageThread ? mShapeInstance->getThreadPos(mDamageThread) : -1.0f;
}

F32 TestShape::getHulkThreadPosition() const
{
   return mHulkThread ? mShapeInstance->getThreadPos(mHulkThread) : -1.0f;
}

bool LevelingShape::checkLevelUp()
{
   ShapeBaseStats& s = getStats();
   // Cleared before the early return, so a call that grants no level leaves no flag from the last
   // one.
   s.statIncreaseFlags = 0;
   const LevelStats* row = getLevelStatObject();
   if (!row)
      row = getHighestLevelStatObject();
   // The level test stops a shape already at the highest row from levelling up again on each call.
   if (!row || s.xp < row->mXP || row->mLevel <= s.level)
      return false;
   // Taken before maxHitPoints is overwritten: from 100 to a row of 120 gives 20. A row with fewer
   // points gives a negative value and leaves the flag clear.
   s.hitPointIncrease = row->mHitPoints - s.maxHitPoints;
   s.level = row->mLevel;
   s.maxHitPoints = row->mHitPoints;
   s.combatRating = row->mCombat;
   s.magicRating = row->mMagic;
   s.toughness = row->mToughness;
   s.speed = row->mSpeed;
   if (s.hitPointIncrease > 0)
      s.statIncreaseFlags |= ShapeBaseStats::HitPointsIncreased;
   return true;
}

void startGameWorld()
{
   // The console, string table and move variables are set up once per process; what follows is
   // made anew for each world.
   static bool started = false;
   if (!started)
   {
      started = true;
      testSupport::startConsole();
      if (!NetStringTable::get())
         NetStringTable::create();
      MoveManager::init();
   }
   Sim::init();
   // Each world is a new session: data-block ids start again at the first
   // one, as after deleteDataBlocks, or repeated worlds run out of the range.
   SimDataBlock::resetCounters();
   createSceneGraphs();
   // The 3D view's field of view is the program's: each world starts at 90.
   resetGameCameraFov();
}

void stopGameWorld()
{
   // Starts from the head of the list each time, since deleting a connection changes the list.
   while (NetConnection* connection = NetConnection::getConnectionList())
      connection->deleteObject();
   Sim::shutdown();
   destroySceneGraphs();
   NetConnection::clearLastError();
}

TestGameData* makeTestData(const char* name)
{
   TestGameData* data = new TestGameData;
   if (name)
      data->assignName(name);
   // Data blocks take ids of their own range, as scripts give them.
   if (!data->assignId() || !data->registerObject())
   {
      // The simulation did not take the block, so it is still ours to delete.
      delete data;
      return nullptr;
   }
   return data;
}

TestShape* makeTestShape(TestGameData* data, const Point3F& position)
{
   TestShape* shape = new TestShape;
   shape->setDataBlock(data);
   Matrix4F placement;
   placement.setPosition(position);
   shape->setTransform(placement);
   // A refused shape is returned all the same, unregistered; callers tell by isProperlyAdded.
   if (shape->registerObject())
      Sim::getRootGroup()->addObject(shape);
   return shape;
}

bool connectGamePair(GameConnection*& client, GameConnection*& server)
{
   client = new GameConnection;
   if (!client->registerObject())
      return false;
   // connectLocal answers with an error text, and an empty one means success. On failure client
   // still points to the connection made here.
   if (client->connectLocal()[0])
      return false;
   server = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   return server != nullptr;
}

void runFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      gServerProcessList.advanceServerTime(ms);
      NetInterface::get()->processServer();
      Sim::advanceTime(ms);
      gClientProcessList.advanceClientTime(ms);
      NetInterface::get()->processClient();
   }
}

bool startLocalPair(testSupport::LocalPair& pair)
{
   gServerProcessList.reset();
   gClientProcessList.reset();
   pair = testSupport::makeLocalPair();
   return pair.client != nullptr;
}
} // namespace gameTest
