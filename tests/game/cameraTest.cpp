// The scripted camera: placement (roll dropped, ghosts ignore it), looking
// at an object, and riding a path of the path manager in whole
// milliseconds per frame, to its end or around a loop; paths that cannot
// be used are reported and resolved again.
#include <cmath>
#include <cstdio>

#include "cameraTestSupport.h"
#include "console/console.h"
#include "math/mMathFn.h"
#include "sim/pathManager.h"

namespace
{
using cameraTest::near;

// Each test gets a registered server camera on its own data block, following nothing yet. follow()
// puts it at the start of a path; from there a test adds time itself with advancePath(), or lets
// frames() do it.
class CameraPathTest : public cameraTest::CameraTest
{
protected:
   void SetUp() override
   {
      CameraTest::SetUp();
      data = makeBlock<CameraData>("IntroData");
      camera = makeCamera<Camera>(data);
   }
   /// Three markers, 1500 ms apart: 3000 ms in all.
   Path* threeMarkers(bool looping)
   {
      // Each time runs from a marker to the next, so the last marker's 0 adds nothing: 1500 + 1500
      // + 0 = 3000 ms. A looping path has the same total, with no time for the way back to the
      // start.
      return makePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {1500, 1500, 0}, looping);
   }
   void follow(Path* path)
   {
      // The follow mode takes the path's object id, not the path manager's index that getPathId()
      // returns. It has to be set before the snap, which resolves the path it names.
      camera->setFollowMode(S32(path->getId()));
      camera->snapToPathPosition();
   }

   CameraData* data = nullptr;
   Camera* camera = nullptr;
};

TEST_F(CameraPathTest, ANewCameraStandsStillAboveTheOrigin)
{
   EXPECT_TRUE(near(camera->getPosition(), {0, 0, 100}));
   EXPECT_EQ(camera->getMode(), Camera::StationaryMode);
   EXPECT_TRUE(camera->hasReachedEndOfPath());
   EXPECT_TRUE(camera->getType() & CameraShape::CameraObjectType);
   EXPECT_TRUE(camera->getNetFlags() & NetObject::ScopeAlways);
   EXPECT_EQ(Con::getFloatVariable("$Camera::movementSpeed"), 40.0f);
}

TEST_F(CameraPathTest, FramesAddTheirWholeMilliseconds)
{
   follow(threeMarkers(false));
   // The cases run on one camera in this order, so its time builds up. Fractions are dropped and
   // not carried over: 0.4 ms adds 0, and the 16.7 ms after it add 16, where a kept remainder
   // would make 17. Negative and NaN frames add nothing.
   struct Case
   {
      F32 seconds;
      U32 added;
   } cases[] = {{0.0004f, 0}, {0.0167f, 16}, {0.032f, 32}, {0.0f, 0}, {-0.5f, 0}, {std::nanf(""), 0}};
   for (const Case& c : cases)
   {
      const U32 before = camera->getPathTime();
      camera->advancePath(c.seconds);
      EXPECT_EQ(camera->getPathTime() - before, c.added) << c.seconds;
   }
   camera->setPathPaused(true);
   camera->advancePath(0.5f);
   // 0 + 16 + 32 = 48 ms from the cases above; the 500 ms given while paused are not added.
   EXPECT_EQ(camera->getPathTime(), 48u) << "a paused camera keeps its time";
}

TEST_F(CameraPathTest, TheEndOfAPathAndTheWayRoundALoop)
{
   // Each case runs 301 frames of 10 ms, 3010 ms on a path of 3000. The plain path stops at 3000
   // on its last marker; the loop wraps to 10 ms, which is 10 units * 10 / 1500 = 10 / 150 along
   // its first leg.
   struct Case
   {
      bool looping;
      U32 time;
      bool ended;
      Point3F position;
   } cases[] = {
      {false, 3000, true, {10, 10, 0}},
      {true, 10, false, {10.0f / 150.0f, 0, 0}},
   };
   for (const Case& c : cases)
   {
      follow(threeMarkers(c.looping));
      // The second case starts on a camera that ended the first one, so this also checks that
      // following a new path clears the ended state.
      EXPECT_FALSE(camera->hasReachedEndOfPath());
      EXPECT_TRUE(near(camera->getPosition(), {0, 0, 0})) << "snapped to the start";
      for (int frame = 0; frame < 301; frame++)
         camera->advancePath(0.01f);
      EXPECT_EQ(camera->getPathTime(), c.time) << c.looping;
      EXPECT_EQ(camera->hasReachedEndOfPath(), c.ended) << c.looping;
      EXPECT_TRUE(near(camera->getPosition(), c.position, 1e-3f)) << c.looping;
   }
}

TEST_F(CameraPathTest, TheCameraFacesAlongThePath)
{
   follow(threeMarkers(false));
   // Markers carry no rotation: the path's forward is +y.
   EXPECT_TRUE(near(camera->getTransform().getColumn3(1), {0, 1, 0}));
   camera->advancePath(1.0f);
   EXPECT_TRUE(near(camera->getPathPositionPoint(), {10.0f * 1000 / 1500, 0, 0}, 1e-3f));
}

TEST_F(CameraPathTest, ASecondSnapFreezesThePathAtItsStart)
{
   for (bool looping : {false, true})
   {
      // Each case needs a path of its own, because the second snap leaves the manager's total for
      // the path at 0.
      Path* path = threeMarkers(looping);
      follow(path);
      const U32 id = U32(path->getPathId());
      EXPECT_EQ(gPathManager->getPathTotalTime(id), 3000u) << "the first snap resolves and keeps the time";
      camera->advancePath(1.0f);
      camera->snapToPathPosition();
      EXPECT_EQ(gPathManager->getPathTotalTime(id), 0u);
      camera->advancePath(1.0f);
      const Matrix4F& placement = camera->getTransform();
      // Placing the camera on a path of zero length in time could divide by zero, so every element
      // of the matrix is checked for NaN and infinity, not just the position.
      for (F32 value : placement.m)
         EXPECT_TRUE(std::isfinite(value));
      // A loop of no time holds at the start; a plain path has ended there.
      EXPECT_EQ(camera->getPathTime(), 0u) << looping;
      EXPECT_EQ(camera->hasReachedEndOfPath(), !looping);
      EXPECT_TRUE(near(camera->getPosition(), {0, 0, 0})) << looping;
   }
}

TEST_F(CameraPathTest, AMissingPathIsReportedAndTheCameraStays)
{
   camera->setPosition({1, 2, 3}, {0, 0, 0});
   camera->setFollowMode(999999);
   camera->snapToPathPosition();
   EXPECT_TRUE(console.mentions("Unable to retrieve path 999999 for dynamic object"));
   camera->advancePath(0.1f);
   EXPECT_TRUE(camera->hasReachedEndOfPath());
   EXPECT_TRUE(near(camera->getPosition(), {1, 2, 3}));
   // One report comes from the snap and one from advancePath(), since both evaluate the path.
   EXPECT_EQ(console.count("Unable to retrieve path"), 2u) << "reported at every evaluation";

   // An object that is not a path.
   camera->setFollowMode(S32(data->getId()));
   camera->advancePath(0.1f);
   // The count runs on from the two above: an object of another class is reported with the same
   // message as a missing one.
   EXPECT_EQ(console.count("Unable to retrieve path"), 3u);
}

TEST_F(CameraPathTest, AnInvalidPathIsResolvedAgainNotReused)
{
   // A path the manager has no record of, then one whose record is empty.
   Path* unrecorded = new Path;
   ASSERT_TRUE(unrecorded->registerObject());
   Sim::getRootGroup()->addObject(unrecorded);
   camera->setPosition({4, 4, 4}, {0, 0, 0});
   camera->setFollowMode(S32(unrecorded->getId()));
   camera->advancePath(0.1f);
   EXPECT_TRUE(console.mentions("Invalid PATH!!!"));
   // Dropping the index is what makes the next evaluation look the path up again through the
   // follow mode, which still names it.
   EXPECT_EQ(camera->getPathIndex(), Camera::NoPath);
   EXPECT_TRUE(camera->hasReachedEndOfPath());
   EXPECT_TRUE(near(camera->getPosition(), {4, 4, 4}));

   // Once markers make the path usable, the next evaluation resolves it.
   for (F32 x : {0.0f, 8.0f})
   {
      Marker* marker = new Marker;
      Matrix4F placement;
      placement.setPosition({x, 0, 0});
      marker->setTransform(placement);
      marker->mSmoothingType = Marker::SmoothingTypeLinear;
      ASSERT_TRUE(marker->registerObject());
      unrecorded->addObject(marker);
   }
   unrecorded->updatePath();
   // The call that resolves the path places the camera at its start, not 100 ms along it.
   camera->advancePath(0.1f);
   EXPECT_EQ(camera->getPathIndex(), unrecorded->getPathId());
   EXPECT_FALSE(camera->hasReachedEndOfPath());
   EXPECT_TRUE(near(camera->getPosition(), {0, 0, 0})) << "the resolve starts at the beginning";

   // Paths cleared under the camera: its index is rejected, not used.
   console.clear();
   // Only the manager's records go; the Path object and its markers stay, so the camera is left
   // with an index that no longer has a record. The console was cleared first because the same
   // message was already logged above.
   gPathManager->clearPaths();
   camera->advancePath(0.1f);
   EXPECT_TRUE(console.mentions("Invalid PATH!!!"));
   EXPECT_EQ(camera->getPathIndex(), Camera::NoPath);
}

/// (rotation about z by yaw) x (rotation about x by pitch) x (rotation about y by roll).
Matrix4F rolledMatrix(F32 pitch, F32 roll, F32 yaw)
{
   Matrix4F z, x, y, zx, out;
   MathRoutines::eulerToMatrix({0, 0, yaw}, z);
   MathRoutines::eulerToMatrix({pitch, 0, 0}, x);
   MathRoutines::eulerToMatrix({0, roll, 0}, y);
   MathRoutines::multiplyMatrices(z, x, zx);
   // Roll is the rightmost factor and turns about y, so it leaves column 1, the forward axis, as
   // it was. That is why a placement can drop the roll and still keep the facing.
   MathRoutines::multiplyMatrices(zx, y, out);
   return out;
}

TEST_F(CameraPathTest, PlacementDropsRollAndReadsPitchFromTheForwardAxis)
{
   // Pitches stay within half a turn's half and yaws within plus or minus pi, so each facing has
   // just one pair of angles to compare with.
   struct Case
   {
      F32 pitch, roll, yaw;
   } cases[] = {{0.3f, 0.7f, 1.1f}, {-0.4f, -1.2f, -2.0f}, {0, 0.5f, 3.0f}};
   for (const Case& c : cases)
   {
      Matrix4F input = rolledMatrix(c.pitch, c.roll, c.yaw);
      input.setPosition({5, 6, 7});
      camera->setTransform(input);
      EXPECT_TRUE(near(camera->getPosition(), {5, 6, 7}));
      EXPECT_TRUE(near(camera->getRotation(), {c.pitch, 0, c.yaw}, 1e-4f));
      EXPECT_TRUE(near(camera->getTransform().getColumn3(1), input.getColumn3(1), 1e-4f)) << "the facing is kept";
      // Column 0 is the camera's right axis; without roll it lies level, so its z is 0.
      EXPECT_NEAR(camera->getTransform().getColumn3(0).z, 0.0f, 1e-5f) << "no roll";
   }
   // Straight down and straight up.
   for (F32 z : {-1.0f, 1.0f})
   {
      Matrix4F input;
      input.setColumn3(1, {0, 0, z});
      // With x as the right axis, an up of -z along y keeps the frame right-handed both ways:
      // looking down, up is +y; looking up, it is -y.
      input.setColumn3(2, {0, -z, 0});
      camera->setTransform(input);
      // Positive pitch looks down: a forward z of -1 gives +pi/2, and +1 gives -pi/2.
      EXPECT_NEAR(camera->getRotation().x, -z * 1.5707964f, 1e-6f);
   }
}

TEST_F(CameraPathTest, LookingAtAnObjectFromAlongItsForwardAxis)
{
   gameTest::TestShape* target = makeTarget({3, 4, 0});
   camera->setFollowMode(0);
   camera->lookAt(target, 5, 2);
   EXPECT_EQ(camera->getMode(), Camera::StationaryMode);
   // The unrotated target faces +y, so 5 ahead of it and 2 above it is (3, 4 + 5, 0 + 2).
   EXPECT_TRUE(near(camera->getPosition(), {3, 9, 2}));
   // Level, facing back along -y at the object's height point.
   EXPECT_TRUE(near(camera->getTransform().getColumn3(1), {0, -1, 0}, 1e-5f));

   Con::executef(camera, 4, "setLookAtPlayer", "NoSuchThing", "5", "2");
   EXPECT_TRUE(console.mentions("Cannot find non-existing object."));
   // Held by value, because a reference could follow later changes of the camera and the
   // comparison below would then pass whatever happened.
   const Matrix4F before = camera->getTransform();
   Con::executef(camera, 2, "setFacingDirection", "1 0 0");
   Con::executef(camera, 1, "forceAcquiredOnLoad");
   EXPECT_TRUE(near(camera->getTransform().getColumn3(1), before.getColumn3(1)));
   Point3F facing;
   std::sscanf(Con::executef(camera, 1, "getFacingDirection"), "%g %g %g", &facing.x, &facing.y, &facing.z);
   // Still the facing from lookAt(): neither the failed look nor the two calls after it turned the
   // camera.
   EXPECT_TRUE(near(facing, {0, -1, 0}, 1e-5f));
}

TEST_F(CameraPathTest, TheLocalGhostDrivesTheServerCameraAndTakesItsPlace)
{
   Path* path = threeMarkers(false);
   ASSERT_TRUE(startGhosting());
   Camera* ghost = ghostOf(camera);
   ASSERT_NE(ghost, nullptr);
   // Both ends of the local pair live in this process, so the ghost can reach its server object
   // directly.
   EXPECT_EQ(ghost->getServerObject(), camera);

   // The ghost ignores placement of its own.
   Matrix4F elsewhere;
   elsewhere.setPosition({50, 50, 50});
   ghost->setTransform(elsewhere);
   EXPECT_FALSE(near(ghost->getPosition(), {50, 50, 50}));
   ghost->setFollowMode(S32(path->getId()));
   EXPECT_EQ(ghost->getMode(), Camera::StationaryMode);

   follow(path);
   // No advancePath() here: the camera moves only because the frames run. 301 frames of 10 ms pass
   // the path's 3000 ms, so both copies should rest on the last marker.
   frames(301, 10);
   EXPECT_TRUE(camera->hasReachedEndOfPath());
   EXPECT_TRUE(near(camera->getPosition(), {10, 10, 0}));
   EXPECT_TRUE(near(ghost->getPosition(), {10, 10, 0}));
   EXPECT_STREQ(Con::executef(camera, 1, "reachedEndOfPath"), "1");
}
} // namespace
