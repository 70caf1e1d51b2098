// The fly camera: moves fly it along its axes or change its orbit distance,
// pitch stops at about 80 degrees, and the orbited object's deletion
// returns it to fly mode.
#include <cmath>

#include "cameraTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/flyCamera.h"
#include "game/moveManager.h"

namespace
{
using cameraTest::HandGhost;
using cameraTest::near;

// Each test gets a new camera. Moves go straight to processTick, so one call is one tick of
// movement.
class FlyCameraTest : public cameraTest::CameraTest
{
protected:
   void SetUp() override
   {
      CameraTest::SetUp();
      camera = makeCamera<FlyCamera>(makeBlock<FlyCameraData>());
   }
   static Move move(F32 x, F32 y, F32 z, F32 yaw = 0, F32 pitch = 0, bool trigger = false)
   {
      Move m;
      m.x = x;
      m.y = y;
      m.z = z;
      m.yaw = yaw;
      m.pitch = pitch;
      // This trigger is the one that doubles the flying speed.
      m.trigger[1] = trigger;
      return m;
   }
   /// A target whose object box reaches corner.
   gameTest::TestShape* targetWithBox(const Point3F& position, const Point3F& corner)
   {
      gameTest::TestShape* target = makeTarget(position);
      // The box is symmetric about the target's position, so the corner alone fixes its size.
      target->setObjBox({-corner, corner});
      return target;
   }

   FlyCamera* camera = nullptr;
};

TEST_F(FlyCameraTest, PitchStopsAtEightyDegreesAndYawRunsOn)
{
   // Eight ticks add up to 4 radians of pitch, far beyond the stop at about 1.4, and 8 of yaw,
   // more than the 6.28 of a full turn.
   const Move turn = move(0, 0, 0, 1.0f, 0.5f);
   for (int tick = 0; tick < 8; tick++)
      camera->processTick(&turn);
   EXPECT_NEAR(camera->getRotation().x, FlyCamera::MaxPitch, 1e-6f);
   EXPECT_NEAR(camera->getRotation().z, 8.0f, 1e-5f) << "past 2 pi, unwrapped";
   const Move down = move(0, 0, 0, 0, -0.9f);
   for (int tick = 0; tick < 8; tick++)
      camera->processTick(&down);
   EXPECT_NEAR(camera->getRotation().x, -FlyCamera::MaxPitch, 1e-6f);
   camera->processTick(nullptr);
   EXPECT_NEAR(camera->getRotation().x, -FlyCamera::MaxPitch, 1e-6f) << "no move, no change";
}

TEST_F(FlyCameraTest, AFullForwardMoveFliesOneTickAtTheMovementSpeed)
{
   // A full move covers 1.28 in a tick of 32 ms, which is 40 units a second, and the trigger
   // doubles it.
   struct Case
   {
      bool trigger;
      F32 distance;
   } cases[] = {{false, 1.28f}, {true, 2.56f}};
   for (const Case& c : cases)
   {
      camera->setPosition({0, 0, 0}, {0, 0, 0});
      const Move forward = move(0, 1, 0, 0, 0, c.trigger);
      camera->processTick(&forward);
      EXPECT_TRUE(near(camera->getPosition(), {0, c.distance, 0}, 1e-5f)) << c.trigger;
   }
   // Along its own axes: a yaw of a quarter turns forward to +x and the side to -y.
   camera->setPosition({0, 0, 0}, {0, 0, 1.5707964f});
   // Forward and side together each get the full 1.28; a diagonal move is not scaled down to the
   // speed of one axis.
   const Move sideways = move(1, 1, 0);
   camera->processTick(&sideways);
   EXPECT_TRUE(near(camera->getPosition(), {1.28f, -1.28f, 0}, 1e-4f));
}

TEST_F(FlyCameraTest, OrbitDistanceStartsFromTheBoxAndStepsDownToTheMinimum)
{
   gameTest::TestShape* small = targetWithBox({0, 0, 0}, {2, 2, 1});
   camera->setPosition({0, -10, 0}, {0, 0, 0});
   camera->setOrbitMode(small, 1);
   EXPECT_EQ(camera->getMode(), FlyCamera::OrbitMode);
   // The distance is 1.5 times the length of the box's corner: (2, 2, 1) has length 3 and gives
   // 4.5, and (6, 6, 3) below has length 9 and gives 13.5.
   EXPECT_NEAR(camera->getOrbitDistance(), 4.5f, 1e-5f);
   EXPECT_TRUE(near(camera->getTransform().getColumn3(1), {0, 1, 0}, 1e-5f)) << "turned to the point";
   // The camera has to tick after its target, or it would orbit the place the target had a tick
   // earlier.
   EXPECT_EQ(camera->getProcessAfter(), small);

   gameTest::TestShape* large = targetWithBox({0, 0, 0}, {6, 6, 3});
   camera->setOrbitMode(large, 5);
   // Each forward tick takes off 1.28. The sixth leaves 5.82; the seventh would leave 4.54, so the
   // distance is held at the minimum of 5.
   const F32 expected[] = {13.5f - 1.28f, 13.5f - 2.56f, 13.5f - 3.84f, 13.5f - 5.12f, 13.5f - 6.4f, 13.5f - 7.68f,
                           5, 5};
   const Move forward = move(0, 1, 0);
   for (F32 distance : expected)
   {
      camera->processTick(&forward);
      EXPECT_NEAR(camera->getOrbitDistance(), distance, 1e-4f);
      EXPECT_NEAR((camera->getPosition() - camera->getOrbitPoint()).len(), distance, 1e-3f);
      // Column 1 is the camera's forward axis, so going the orbit distance along it must end at
      // the orbit point.
      EXPECT_TRUE(near(camera->getPosition() + camera->getTransform().getColumn3(1) * distance,
                       camera->getOrbitPoint(), 1e-3f))
         << "looking at the orbit point";
   }
   const Move back = move(0, -1, 0);
   for (int tick = 0; tick < 100; tick++)
      camera->processTick(&back);
   // 100 ticks of 1.28 add 128 to the minimum it started from.
   EXPECT_NEAR(camera->getOrbitDistance(), 5 + 128.0f, 1e-2f) << "no upper bound";
}

TEST_F(FlyCameraTest, DeletingTheOrbitedObjectReturnsToFlyMode)
{
   gameTest::TestShape* target = targetWithBox({3, 3, 0}, {1, 1, 1});
   camera->setOrbitMode(target, 1);
   target->deleteObject();
   EXPECT_EQ(camera->getMode(), FlyCamera::FlyMode);
   EXPECT_EQ(camera->getOrbitObject(), nullptr);
   // The order of processing has to be dropped along with the target, or the camera would keep a
   // pointer to a deleted object.
   EXPECT_EQ(camera->getProcessAfter(), nullptr);

   // The number counts the method name and its two arguments. A failed lookup is reported and
   // leaves the mode alone.
   Con::executef(camera, 3, "setOrbitMode", "NoSuchObject", "2");
   EXPECT_TRUE(console.mentions("Cannot orbit non-existing object."));
   EXPECT_EQ(camera->getMode(), FlyCamera::FlyMode);

   gameTest::TestShape* other = targetWithBox({0, 0, 0}, {1, 1, 1});
   Con::executef(camera, 3, "setOrbitMode", other->getIdString(), "2");
   EXPECT_EQ(camera->getMode(), FlyCamera::OrbitMode);
   Con::executef(camera, 1, "setFlyMode");
   EXPECT_EQ(camera->getMode(), FlyCamera::FlyMode);
   EXPECT_EQ(camera->getOrbitObject(), nullptr);
}

TEST_F(FlyCameraTest, TheControlDataIsOneSetBitAndARemoteGhostKeepsItsPlace)
{
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   camera->writePacketData(nullptr, &out);
   EXPECT_EQ(out.getBitPosition(), 1);
   EXPECT_EQ(buffer[0] & 1, 1);
   BitStream in(buffer, sizeof(buffer));
   camera->readPacketData(nullptr, &in);
   // The reader must take exactly the bit that was written, or whatever follows in the packet
   // would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), 1);

   // Without a server object between ticks the ghost stays where its ticks put it.
   HandGhost<FlyCamera> ghost;
   ghost.setPosition({1, 2, 3}, {0.2f, 0, 0.4f});
   ghost.interpolateTick(0.5f);
   EXPECT_TRUE(near(ghost.getPosition(), {1, 2, 3}));
   // Mode changes are the server's.
   ghost.setOrbitMode(camera, 1);
   EXPECT_EQ(ghost.getMode(), FlyCamera::FlyMode);
}

TEST_F(FlyCameraTest, TheLocalGhostTakesItsServerObjectsPlaceBetweenTicks)
{
   ASSERT_TRUE(startGhosting());
   FlyCamera* ghost = ghostOf(camera);
   ASSERT_NE(ghost, nullptr);
   camera->setPosition({7, 8, 9}, {0.3f, 0, 1.0f});
   // The ghost takes the server object's place whole: a quarter of a tick does not blend it a
   // quarter of the way.
   ghost->interpolateTick(0.25f);
   EXPECT_TRUE(near(ghost->getPosition(), {7, 8, 9}));
   EXPECT_TRUE(near(ghost->getRotation(), {0.3f, 0, 1.0f}, 1e-5f));
}
} // namespace
