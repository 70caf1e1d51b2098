/*
 * Wraps the world helpers in a test fixture: SetUp starts a world with empty process lists, and
 * TearDown ends it. copyUpdate carries one object's update straight into another, without running
 * frames.
 */
#include "gameTestSupport.h"

#include "core/bitStream.h"

namespace gameTest
{
void GameTest::SetUp()
{
   startGameWorld();
   gServerProcessList.reset();
   gClientProcessList.reset();
}

void GameTest::TearDown()
{
   stopGameWorld();
   // The process lists outlive the world, so a pause left by one test must not reach the next.
   ProcessList::resume();
}

TestGameData* GameTest::makeData(const char* name)
{
   TestGameData* data = makeTestData(name);
   EXPECT_TRUE(data && data->isProperlyAdded());
   return data;
}

TestShape* GameTest::makeShape(TestGameData* data, const Point3F& position)
{
   TestShape* shape = makeTestShape(data, position);
   EXPECT_TRUE(shape->isProperlyAdded());
   return shape;
}

bool GameTest::connect() { return connectGamePair(client, server); }

void GameTest::frames(int count, U32 ms) { runFrames(count, ms); }

S32 GameTest::copyUpdate(NetObject* object, NetObject* ghost, U32 mask)
{
   if (!mUpdatePair.client)
      mUpdatePair = testSupport::makeLocalPair();
   EXPECT_NE(mUpdatePair.client, nullptr);
   if (!mUpdatePair.client)
      return 0;
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(mUpdatePair.server, mask, &out);
   // A second stream starts at bit 0 of the same buffer; unwritten bytes read as zero.
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(mUpdatePair.client, &in);
   return out.getBitPosition();
}
} // namespace gameTest
