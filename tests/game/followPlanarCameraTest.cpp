// The tracking cameras: the follow camera's offsets and extents with the
// facing it keeps against the box, the planar camera's plane, their data
// blocks, and who moves their ghosts: the local ghost drives the follow
// camera; the planar camera's controlling client runs its own tick from
// the control data while a client over UDP (no server object) takes the
// ghost update.
#include <cmath>

#include "cameraTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/followCamera.h"
#include "game/planarCamera.h"
#include "net/netInterface.h"
#include "platform/platform.h"

namespace
{
using cameraTest::HandGhost;
using cameraTest::near;
using gameTest::TestShape;

// The default ray (0, 1, 1) needs both angles: the camera looks back along it, so it pitches down
// by this one and turns half round by the next.
constexpr F32 QuarterPi = 0.78539816f;
constexpr F32 Pi = 3.1415927f;

/// A data block's packed form read back into a fresh block.
template <class D> void roundTrip(D& from, D& to)
{
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   from.packData(&out);
   BitStream in(buffer, sizeof(buffer));
   to.unpackData(&in);
   // Equal positions show that the reader consumed exactly the bits the writer made; a field
   // packed but not unpacked would shift whatever follows it.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
}

void moveTo(TestShape* shape, const Point3F& position)
{
   Matrix4F placement;
   placement.setPosition(position);
   shape->setTransform(placement);
   shape->setMaskBits(TestShape::StateMask);
}

class FollowCameraTest : public cameraTest::CameraTest
{
protected:
   // setTrackingObject also puts the camera after its target in the processing order, which the
   // tests read back with getProcessAfter.
   FollowCamera* makeFollow(FollowCameraData* data, TestShape* target)
   {
      FollowCamera* camera = makeCamera<FollowCamera>(data);
      camera->setTrackingObject(target);
      return camera;
   }
};

// The expected place is the target plus the default ray: (10, 20, 0) + (0, 1, 1) = (10, 21, 1).
// The facing points from the look point to the camera, so the view runs the opposite way.
TEST_F(FollowCameraTest, TheDefaultsStandOneBackAndOneUpLookingDown)
{
   TestShape* target = makeTarget({10, 20, 0});
   FollowCamera* camera = makeFollow(makeBlock<FollowCameraData>(), target);
   EXPECT_EQ(camera->getProcessAfter(), target);
   camera->updateFollow();
   EXPECT_TRUE(near(camera->getPosition(), {10, 21, 1}));
   EXPECT_TRUE(near(camera->getRotation(), {QuarterPi, 0, Pi}, 1e-5f));
   const Point3F forward = camera->getTransform().getColumn3(1);
   EXPECT_TRUE(near(forward, {0, -0.70710678f, -0.70710678f}, 1e-5f)) << "45 degrees down along -y";
   EXPECT_TRUE(camera->isFacingAcquired());
   EXPECT_TRUE(near(camera->getFacing(), {0, 1, 1}));
}

// The camera wants to stand at target + targetOffset + ray and is then held inside the extents.
// Target y 20 asks for y 24 and gets 22. The direction from the look point would now be (0, 2, 2),
// yet the facing stays (0, 4, 2), so the view does not tilt while the box presses.
TEST_F(FollowCameraTest, AgainstTheBoxItSlidesAndKeepsItsFacing)
{
   FollowCameraData* data = makeBlock<FollowCameraData>();
   data->targetOffset = {0, 0, 1};
   data->ray = {0, 4, 2};
   data->hasExtents = true;
   data->maxExtent = {1000, 22, 1000};
   TestShape* target = makeTarget({0, 10, 0});
   FollowCamera* camera = makeFollow(data, target);
   // One camera goes through the rows in order, since the facing is carried from step to step. The
   // first row has to be free of the box: the facing that the pressed rows keep is taken there.
   struct Step
   {
      Point3F target;
      Point3F camera;
      Point3F facing;
   } steps[] = {
      {{0, 10, 0}, {0, 14, 3}, {0, 4, 2}},  // free: faces the look point
      {{0, 20, 0}, {0, 22, 3}, {0, 4, 2}},  // pressed: slides, keeps the facing
      {{5, 21, 0}, {5, 22, 3}, {0, 4, 2}},  // along the face
      {{5, 12, 0}, {5, 16, 3}, {0, 4, 2}},  // free again
      {{0, 0, 0}, {0, 4, 3}, {0, 4, 2}},
   };
   for (const Step& s : steps)
   {
      moveTo(target, s.target);
      camera->updateFollow();
      EXPECT_TRUE(near(camera->getPosition(), s.camera)) << s.target.y;
      EXPECT_TRUE(near(camera->getFacing(), s.facing)) << s.target.y;
      // The view runs along the facing (reversed) in every case.
      Point3F view = camera->getTransform().getColumn3(1);
      Point3F expected = s.facing * (-1.0f / s.facing.len());
      EXPECT_TRUE(near(view, expected, 1e-3f)) << s.target.y;
   }
   // Pressed hard, the minimum wins where the box crosses.
   data->minExtent = {-1000, 30, -1000};
   // The last row left the target at the origin, so the wanted y is 4. No y satisfies both maximum
   // 22 and minimum 30; the result 30 shows that the minimum is applied after the maximum.
   camera->updateFollow();
   EXPECT_EQ(camera->getPosition().y, 30.0f);
}

// Keeping a facing needs an earlier one. Here the very first update is pressed: y 21 is cut to
// 20.5, and with nothing acquired the camera takes (0, 20.5, 1) - (0, 20, 0) = (0, 0.5, 1).
TEST_F(FollowCameraTest, AFreshCameraTakesTheClampedDirectionAndALoadedFacingIsKept)
{
   FollowCameraData* data = makeBlock<FollowCameraData>();
   data->hasExtents = true;
   data->maxExtent = {1000, 20.5f, 1000};
   TestShape* target = makeTarget({0, 20, 0});
   FollowCamera* fresh = makeFollow(data, target);
   fresh->updateFollow();
   EXPECT_TRUE(near(fresh->getPosition(), {0, 20.5f, 1}));
   EXPECT_TRUE(near(fresh->getFacing(), {0, 0.5f, 1})) << "the clamped direction itself";

   FollowCamera* loaded = makeFollow(data, target);
   Con::executef(loaded, 2, "setFacingDirection", "1 0 0");
   // Setting a direction leaves it unacquired; forceAcquiredOnLoad is the second step that makes
   // the pressed update treat it as a facing to keep.
   EXPECT_FALSE(loaded->isFacingAcquired());
   Con::executef(loaded, 1, "forceAcquiredOnLoad");
   loaded->updateFollow();
   EXPECT_TRUE(near(loaded->getFacing(), {1, 0, 0}));
   EXPECT_STREQ(Con::executef(loaded, 1, "getFacingDirection"), "1 0 0");
   EXPECT_TRUE(near(loaded->getTransform().getColumn3(1), {-1, 0, 0}, 1e-5f));
}

// A deleted target must leave neither a tracking pointer nor a process-after link behind, as both
// would point at freed memory. An update without a target keeps the last place.
TEST_F(FollowCameraTest, DeletingOrMisnamingTheTrackedObjectStopsTheCamera)
{
   TestShape* target = makeTarget({1, 1, 0});
   FollowCamera* camera = makeFollow(makeBlock<FollowCameraData>(), target);
   camera->updateFollow();
   const Point3F place = camera->getPosition();
   target->deleteObject();
   EXPECT_EQ(camera->getTrackingObject(), nullptr);
   EXPECT_EQ(camera->getProcessAfter(), nullptr);
   camera->updateFollow();
   EXPECT_TRUE(near(camera->getPosition(), place));

   TestShape* other = makeTarget({2, 2, 0});
   Con::executef(camera, 2, "setTrackingObject", other->getIdString());
   EXPECT_EQ(camera->getTrackingObject(), other);
   // The id finds a live object of the wrong kind. The old target is let go, so a bad name does
   // not leave the previous object being followed.
   Con::executef(camera, 2, "setTrackingObject", camera->getDataBlock()->getIdString());
   EXPECT_EQ(camera->getTrackingObject(), nullptr) << "a data block is no game object";
   EXPECT_EQ(camera->getProcessAfter(), nullptr);
}

TEST_F(FollowCameraTest, TheDataBlockTravelsWithItsExtentsOnlyWhenUsed)
{
   for (bool extents : {false, true})
   {
      FollowCameraData from, to;
      from.targetOffset = {1, 2, 3};
      from.ray = {4, 5, 6};
      from.hasExtents = extents;
      from.minExtent = {-7, -8, -9};
      from.maxExtent = {7, 8, 9};
      roundTrip(from, to);
      EXPECT_TRUE(near(to.targetOffset, {1, 2, 3}));
      EXPECT_TRUE(near(to.ray, {4, 5, 6}));
      EXPECT_EQ(to.hasExtents, extents);
      // Without the extents flag the maximum is not sent, so the fresh block keeps its default of
      // 1000.
      EXPECT_TRUE(near(to.maxExtent, extents ? Point3F{7, 8, 9} : Point3F{1000, 1000, 1000}));
   }
   FollowCameraData bad;
   bad.ray = {0, std::nanf(""), 1};
   char error[256] = "";
   EXPECT_FALSE(bad.preload(false, error, sizeof(error)));
   EXPECT_STRNE(error, "");
}

TEST_F(FollowCameraTest, TheLocalGhostDrivesTheServerCameraAndSharesALoadedFacing)
{
   TestShape* target = makeTarget({10, 20, 0});
   FollowCamera* camera = makeFollow(makeBlock<FollowCameraData>(), target);
   ASSERT_TRUE(startGhosting());
   FollowCamera* ghost = ghostOf(camera);
   ASSERT_NE(ghost, nullptr);
   frames(2);
   EXPECT_TRUE(near(camera->getPosition(), {10, 21, 1}));
   EXPECT_TRUE(near(ghost->getPosition(), {10, 21, 1}));
   moveTo(target, {0, 0, 0});
   frames(1);
   EXPECT_TRUE(near(ghost->getPosition(), {0, 1, 1}));

   // No frame runs between these calls and the checks on the ghost, so the facing reaches the
   // local ghost directly and not through a later update.
   camera->setFacing({0, 2, 0});
   camera->forceAcquiredOnLoad();
   EXPECT_TRUE(ghost->isFacingAcquired());
   EXPECT_TRUE(near(ghost->getFacing(), {0, 2, 0}));
}

// ---- the planar camera ---------------------------------------------------------------------

class PlanarCameraTest : public cameraTest::CameraTest
{
protected:
   void SetUp() override
   {
      CameraTest::SetUp();
      data = makeBlock<PlanarCameraData>("PlanarData");
   }
   PlanarCamera* makePlanar(TestShape* target)
   {
      PlanarCamera* camera = makeCamera<PlanarCamera>(data);
      camera->setTrackingObject(target);
      return camera;
   }
   PlanarCameraData* data = nullptr;
};

// The default plane has normal (0, 0, -1) and d 10, which is z = 10. From (3, -2, 4) the ray (0,
// 1, 1) reaches it after 6 steps, at (3, 4, 10). From z 20 it would take -10 steps, behind the
// look point, and a ray of (0, 0, 0.001) would need 10000.
TEST_F(PlanarCameraTest, TheCameraStandsWhereTheRayMeetsThePlane)
{
   struct Case
   {
      const char* what;
      Point3F ray;
      Point3F target;
      bool placed;
      Point3F camera;
   } cases[] = {
      {"the defaults", {0, 1, 1}, {0, 0, 0}, true, {0, 10, 10}},
      {"further along", {0, 1, 1}, {3, -2, 4}, true, {3, 4, 10}},
      {"above the plane, ray up: behind the look point", {0, 1, 1}, {0, 0, 20}, false, {}},
      {"parallel to the plane", {1, 0, 0}, {0, 0, 0}, false, {}},
      {"beyond the ray's length", {0, 0, 0.001f}, {0, 0, 0}, false, {}},
   };
   for (const Case& c : cases)
   {
      data->ray = c.ray;
      TestShape* target = makeTarget(c.target);
      PlanarCamera* camera = makePlanar(target);
      camera->setPosition({-5, -5, -5}, {0, 0, 0});
      // Making and placing the camera may raise mask bits of their own. They are cleared here so
      // that the placement bit read below can come from the tick alone.
      NetObject::collapseDirtyList();
      camera->processTick(nullptr);
      const Point3F expected = c.placed ? c.camera : Point3F{-5, -5, -5};
      EXPECT_TRUE(near(camera->getPosition(), expected, 1e-3f)) << c.what;
      EXPECT_EQ((camera->getDirtyMaskBits() & PlanarCamera::PlacementMask) != 0, c.placed) << c.what;
      if (c.placed)
         EXPECT_TRUE(near(camera->getRotation(), {QuarterPi, 0, Pi}, 1e-4f)) << c.what;
   }
}

// A tick that finds no place must still leave the interpolation state whole: the tick place stays
// and the delta is zero, so drawing part way through the tick does not move the camera.
TEST_F(PlanarCameraTest, AGhostTickWithoutAPlanePointStaysStill)
{
   TestShape* target = makeTarget({0, 0, 20});
   HandGhost<PlanarCamera> ghost;
   ghost.setDataBlock(data);
   ghost.setTrackingObject(target);
   ghost.setPosition({1, 2, 3}, {0.1f, 0, 0.2f});
   ghost.processTick(nullptr);
   EXPECT_TRUE(near(ghost.getPositionAtTick(), {1, 2, 3}));
   EXPECT_TRUE(near(ghost.getPositionDelta(), {0, 0, 0}));
   ghost.interpolateTick(0.7f);
   EXPECT_TRUE(near(ghost.getPosition(), {1, 2, 3}));

   // With a plane point: drawn between the two tick places.
   moveTo(target, {0, 0, 0});
   ghost.processTick(nullptr);
   EXPECT_TRUE(near(ghost.getPositionAtTick(), {0, 10, 10}, 1e-3f));
   // Half way between the old tick place (1, 2, 3) and the new one (0, 10, 10) is (0.5, 6, 6.5).
   ghost.interpolateTick(0.5f);
   EXPECT_TRUE(near(ghost.getPosition(), {0.5f, 6, 6.5f}, 1e-3f));
   ghost.setTrackingObject(nullptr);
}

TEST_F(PlanarCameraTest, ControlDataAndGhostUpdatesAreCheckedAsAPeersInput)
{
   TestShape* target = makeTarget({0, 0, 0});
   PlanarCamera* camera = makePlanar(target);
   camera->processTick(nullptr);
   ASSERT_TRUE(startGhosting());
   TestShape* targetGhost = ghostOf(target);
   ASSERT_NE(targetGhost, nullptr);

   // Control data: the place and the tracked object's ghost.
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // The writer is given the server end of the connection and the reader the client end: the
   // tracked object crosses as a ghost index of that connection, so the target's ghost has to
   // exist by now.
   camera->writePacketData(server, &out);
   HandGhost<PlanarCamera> ghost;
   ghost.setDataBlock(data);
   BitStream in(buffer, sizeof(buffer));
   ghost.readPacketData(client, &in);
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(near(ghost.getPosition(), {0, 10, 10}, 1e-4f));
   EXPECT_TRUE(near(ghost.getRotation(), {QuarterPi, 0, Pi}, 1e-4f));
   EXPECT_EQ(ghost.getTrackingObject(), targetGhost);

   // A non-finite place is dropped; an index of no game object detaches.
   const S32 dataIndex = server->getGhostIndex(camera);
   U8 bad[256] = {};
   BitStream badOut(bad, sizeof(bad));
   // The base class writes its own part, so that the reader's ShapeBase part lines up. The five
   // floats, the flag and the index after it are the camera's part, written by hand.
   camera->ShapeBase::writePacketData(server, &badOut);
   for (F32 value : {1.0f, std::nanf(""), 3.0f, 0.0f, 0.0f})
      badOut.write(value);
   badOut.writeFlag(true);
   badOut.writeInt(4000, NetConnection::GhostIdBitSize);
   BitStream badIn(bad, sizeof(bad));
   ghost.readPacketData(client, &badIn);
   // The NaN is in y, yet x 1 and z 3 are dropped with it: the place is taken whole or not at all.
   EXPECT_TRUE(near(ghost.getPosition(), {0, 10, 10}, 1e-4f));
   EXPECT_EQ(ghost.getTrackingObject(), nullptr);
   ASSERT_GE(dataIndex, 0);

   // The ghost update: nothing for the controlling client, the place for others.
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   HandGhost<PlanarCamera> other;
   EXPECT_EQ(cameraTest::sendUpdate(pair, camera, &other, 0xFFFFFFFF), "");
   EXPECT_TRUE(near(other.getPosition(), {0, 10, 10}, 1e-4f));
   // The update sets the tick place as well as the drawn one; otherwise the next interpolation
   // would start from the old place.
   EXPECT_TRUE(near(other.getPositionAtTick(), {0, 10, 10}, 1e-4f));
   const testSupport::LocalPair game{client, server};
   camera->setControllingClient(server);
   // Subtracting an update with an empty mask cancels the bits common to both. A difference of 0
   // means the placement bit adds nothing for the controlling client; once the client is released
   // it adds five 32-bit floats, as many as the control data holds.
   EXPECT_EQ(cameraTest::updateBits(game, camera, PlanarCamera::PlacementMask) -
                cameraTest::updateBits(game, camera, 0),
             0) << "the controlling client's update stops at its flag";
   camera->setControllingClient(nullptr);
   EXPECT_EQ(cameraTest::updateBits(game, camera, PlanarCamera::PlacementMask) -
                cameraTest::updateBits(game, camera, 0),
             5 * 32);
}

TEST_F(PlanarCameraTest, TheControllingClientTicksFromControlDataAnotherTakesTheGhostUpdate)
{
   TestShape* target = makeTarget({0, 0, 0});
   PlanarCamera* camera = makePlanar(target);
   cameraTest::UdpClient udp;
   ASSERT_TRUE(udp.start());
   udp.server()->activateGhosting();
   ASSERT_TRUE(startGhosting());
   server->setCameraObject(camera);
   // Each turn moves the clock on by 32 ms, runs a game frame and then pumps the UDP side, so the
   // packets follow that frame's changes.
   auto run = [&](int count) {
      for (int i = 0; i < count; i++)
      {
         Platform::advanceTime(32);
         frames(1);
         udp.pass();
      }
   };
   run(30);
   PlanarCamera* local = ghostOf(camera);
   const S32 udpIndex = udp.server()->getGhostIndex(camera);
   ASSERT_NE(local, nullptr);
   ASSERT_GE(udpIndex, 0);
   // Ghost indices belong to one connection, so the number taken at the server end of the UDP
   // connection is resolved at its client end.
   PlanarCamera* remote = dynamic_cast<PlanarCamera*>(udp.client()->resolveGhost(U32(udpIndex)));
   ASSERT_NE(remote, nullptr);
   EXPECT_EQ(remote->getServerObject(), nullptr) << "over UDP there is no server object";
   EXPECT_EQ(local->getTrackingObject(), ghostOf(target)) << "the control data named the tracked ghost";
   // With no tracked object the remote ghost has nothing to compute a place from, so the places
   // checked below must come from the ghost update.
   EXPECT_EQ(remote->getTrackingObject(), nullptr);
   EXPECT_TRUE(near(local->getPosition(), {0, 10, 10}, 1e-3f));
   EXPECT_TRUE(near(remote->getPosition(), {0, 10, 10}, 1e-3f));

   moveTo(target, {2, 5, 0});
   run(30);
   EXPECT_TRUE(near(camera->getPosition(), {2, 15, 10}, 1e-3f));
   EXPECT_TRUE(near(local->getPosition(), {2, 15, 10}, 1e-3f)) << "its own tick on the tracked ghost";
   EXPECT_TRUE(near(remote->getPosition(), {2, 15, 10}, 1e-3f)) << "the ghost update";
}

TEST_F(PlanarCameraTest, TheDataBlockTravelsAndRefusesNonFiniteValues)
{
   PlanarCameraData from, to;
   from.targetOffset = {1, 2, 3};
   from.ray = {0, -1, 2};
   from.plane.set({0, 0, 1}, -4);
   roundTrip(from, to);
   EXPECT_TRUE(near(to.ray, {0, -1, 2}));
   EXPECT_TRUE(near(to.plane.getNormal(), {0, 0, 1}));
   EXPECT_EQ(to.plane.d, -4.0f);
   PlanarCameraData defaults;
   EXPECT_TRUE(near(defaults.plane.getNormal(), {0, 0, -1}));
   EXPECT_EQ(defaults.plane.d, 10.0f);
   to.plane.d = INFINITY;
   char error[256] = "";
   EXPECT_FALSE(to.preload(false, error, sizeof(error)));
}
} // namespace
namespace
{
// The camera object is ghosted always (by event), the control object by
// scope: the game data names neither before the client has made it.
TEST_F(FollowCameraTest, AConnectionsCameraBesideItsControlObjectReachesTheClient)
{
   TestShape* control = makeShape(makeData(), {0, 0, 0});
   FollowCamera* camera = makeFollow(makeBlock<FollowCameraData>(), control);
   ASSERT_TRUE(connect());
   server->transmitDataBlocks(1);
   // Both objects are named before ghosting starts, when neither has a ghost on the client, so the
   // server has to hold their names back until the client can resolve them.
   server->setControlObject(control);
   server->setCameraObject(camera);
   server->activateGhosting();
   // This pointer turns null when the connection object is deleted, so a dropped client ends the
   // loop instead of leaving a dangling pointer.
   SimObjectPtr<GameConnection> alive = client;
   for (int frame = 0; frame < 20 && !alive.isNull(); frame++)
   {
      frames(1);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "") << "frame " << frame;
   }
   ASSERT_FALSE(alive.isNull());
   ASSERT_NE(ghostOf(camera), nullptr);
   EXPECT_EQ(client->getControlObject(), ghostOf(control));
   EXPECT_EQ(client->getCameraObject(), ghostOf(camera));
   EXPECT_TRUE(near(ghostOf(camera)->getPosition(), {0, 1, 1}));
}
} // namespace
