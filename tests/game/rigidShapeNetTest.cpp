// Rigid shapes between server and client: the ghost update and the control
// packet, refused body values, prediction, the warp of a correction, the
// render interpolation and the third-person camera.
#include <algorithm>
#include <cmath>

#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "net/netConnection.h"
#include "rigidShapeTestSupport.h"
#include "sim/simBase.h"

namespace
{
using namespace rigidShapeTest;
using worldObjectTest::GhostOf;

/// A client copy whose prediction state a test may set.
class ProbeShape : public RigidShape
{
public:
   // The flag is set by hand because a probe is neither registered nor ghosted over a connection;
   // with it the shape counts as a client copy.
   ProbeShape() { mNetFlags = IsGhost; }
   RigidShapeDelta& delta() { return mDelta; }
   void warp(F32 speedBefore) { setUpWarp(speedBefore); }
};

// Adds a client copy to the server world of RigidShapeTest. Most tests pass state through bit
// streams by hand; the last one lets a connected pair run.
class RigidShapeNetTest : public RigidShapeTest
{
protected:
   /// A registered client copy of crate made from its whole update.
   RigidShape* ghostFrom(RigidShape* crate)
   {
      // The update is unpacked before registerObject(), so registration already finds the state it
      // carried. The caller ends the returned ghost with deleteObject().
      GhostOf<RigidShape>* ghost = new GhostOf<RigidShape>;
      copyUpdate(crate, ghost, 0xFFFFFFFF);
      EXPECT_TRUE(ghost->registerObject()) << console.joined();
      return ghost;
   }
};

// The impulse of 2 on a mass of 2 gives a speed of 1 along x. Applied 0.25 above the centre, it
// also leaves an angular momentum of 0.25 x 2 = 0.5 about y, so both kinds of motion have
// something to carry.
TEST_F(RigidShapeNetTest, TheGhostUpdateCarriesTheBodyAndTheFrozenFlag)
{
   RigidShape* crate = makeCrate({1, 2, 10});
   ASSERT_NE(crate, nullptr);
   crate->applyImpulse({1, 2, 10.25f}, {2, 0, 0});
   eval("$made.freezeSim(true);");
   RigidShape* ghost = ghostFrom(crate);
   // The position may lose about a hundredth of a unit on its way through the stream, whereas the
   // angular momentum below has to arrive exactly.
   EXPECT_NEAR((ghost->getPosition() - Point3F{1, 2, 10}).len(), 0, 0.011f);
   EXPECT_NEAR(ghost->getVelocity().x, crate->getVelocity().x, 1e-5f);
   EXPECT_EQ(ghost->getRigid().angularMomentum, crate->getRigid().angularMomentum);
   EXPECT_TRUE(ghost->isFrozen());
   // Unpacking a position block counts as news and refills the whole prediction allowance.
   EXPECT_EQ(ghost->getPredictionTicks(), RigidShape::PredictionTicks);
   ghost->deleteObject();
}

// Sends the same crate down both routes into one ghost. The update has to leave the body untouched
// first, so that the later match can come from the control packet alone.
TEST_F(RigidShapeNetTest, TheControllingClientGetsTheBodyOnlyInTheControlPacket)
{
   ASSERT_TRUE(connect());
   RigidShape* crate = makeCrate({0, 0, 10});
   ASSERT_NE(crate, nullptr);
   crate->applyImpulse({0, 0, 10}, {0, 4, 0});
   // Control must be set before packing: packUpdate() compares the receiving connection with the
   // controlling one to decide whether the position block goes out.
   crate->setControllingClient(server);
   GhostOf<RigidShape>* ghost = new GhostOf<RigidShape>;
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   crate->packUpdate(server, RigidShape::PositionMask, &out);
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(client, &in);
   EXPECT_EQ(ghost->getVelocity(), (Point3F{0, 0, 0})) << "the position block goes to the others only";
   // No position block means no news, so the allowance stays at its initial 0.
   EXPECT_EQ(ghost->getPredictionTicks(), 0);

   U8 packet[2048] = {};
   BitStream control(packet, sizeof(packet));
   crate->writePacketData(server, &control);
   BitStream read(packet, sizeof(packet));
   ghost->readPacketData(client, &read);
   EXPECT_EQ(NetConnection::getErrorBuffer()[0], 0) << NetConnection::getErrorBuffer();
   // Exact equality, not a tolerance: the controlling client goes on simulating from these values,
   // and a rounded body would drift from the server's.
   EXPECT_EQ(ghost->getRigid().linearMomentum, crate->getRigid().linearMomentum);
   EXPECT_EQ(ghost->getRigid().origin, crate->getRigid().origin);
   // The crate lets go of the connection before the test ends. The ghost was not registered, so it
   // takes a plain delete instead of deleteObject().
   crate->setControllingClient(nullptr);
   delete ghost;
}

// Builds the control packet float by float, since a real crate would not write such values, and
// reads it into a fresh probe for each case. The error buffer tells whether the packet was
// refused.
TEST_F(RigidShapeNetTest, BadBodyValuesRefuseTheUpdateAndAZeroQuaternionIsTheIdentity)
{
   struct Case
   {
      const char* name;
      F32 value; ///< written into the first orientation float and, with all, every float
      bool all;
      bool refused;
   };
   const Case cases[] = {
      {"NaN", std::nanf(""), false, true},
      {"infinity", INFINITY, false, true},
      {"too large to simulate", 1e30f, false, true},
      {"a zero quaternion", 0, true, false},
   };
   RigidShape* crate = makeCrate({0, 0, 10});
   ASSERT_NE(crate, nullptr);
   for (const Case& c : cases)
   {
      // The body part is laid out in the order the reader expects: three floats, the four of the
      // orientation, six more, then three flags. Any change to the packet's layout has to be made
      // here as well.
      U8 packet[256] = {};
      BitStream out(packet, sizeof(packet));
      for (U32 i = 0; i < 3; i++)
         out.write(0.0f);
      for (U32 i = 0; i < 4; i++)
         out.write(c.all || i == 0 ? c.value : 0.0f);
      // The first letter of the case name selects the row: 't' matches just "too large to
      // simulate", which puts 1e30 into these six floats too. Renaming a case can change what it
      // tests.
      for (U32 i = 0; i < 6; i++)
         out.write(c.name[0] == 't' ? c.value : 0.0f);
      out.writeFlag(false);
      out.writeFlag(true);
      out.writeFlag(false);
      // The shape base's control data goes first.
      U8 whole[512] = {};
      BitStream stream(whole, sizeof(whole));
      stream.write(0.0f);
      stream.write(0.0f);
      // The copy is counted in bits because the flags leave the body part off a byte boundary: 13
      // floats and 3 flags make 13 x 32 + 3 = 419 bits.
      stream.writeBits(out.getBitPosition(), packet);
      // The error buffer is shared, so an earlier refusal would otherwise be taken for this case's
      // result. It is cleared again after the checks to leave nothing for later tests.
      NetConnection::clearLastError();
      BitStream in(whole, sizeof(whole));
      ProbeShape probe;
      probe.readPacketData(nullptr, &in);
      EXPECT_EQ(NetConnection::getErrorBuffer()[0] != 0, c.refused) << c.name;
      if (!c.refused)
         EXPECT_EQ(probe.getRigid().orientation, (QuaternionF{0, 0, 0, 1})) << c.name;
      NetConnection::clearLastError();
   }
}

// Checks the number of warp ticks and that the warp is continuous at both ends: it starts where
// the shape was drawn and finishes at the corrected origin.
TEST_F(RigidShapeNetTest, ACorrectionWarpsOverAtMostThreeTicks)
{
   struct Case
   {
      const char* name;
      F32 delta;
      F32 speed;  ///< both the old and the new speed
      F32 offset; ///< how far the correction moves the shape
      S32 warpTicks;
   };
   // At 10 units a second a 32 ms tick covers 0.32 units. The offsets 0.1, 0.5 and 2 are therefore
   // about 0.31, 1.56 and 6.25 ticks of travel: below the delta of 0.5, between it and 3, and past
   // 3. With both speeds 0 there is no travel to divide by, and the warp takes its full length.
   const Case cases[] = {
      {"both speeds 0", 0.5f, 0, 0, 3},
      {"both speeds 0 at delta 1", 1, 0, 0.3f, 4},
      {"both speeds 0 at delta 0", 0, 0, 0.3f, 3},
      {"q within delta", 0.5f, 10, 0.1f, 0},
      {"q between delta and 3", 0.5f, 10, 0.5f, 2},
      {"q past 3", 0.5f, 10, 2, 3},
   };
   for (const Case& c : cases)
   {
      ProbeShape probe;
      RigidShapeDelta& delta = probe.delta();
      // The old state is a shape drawn at the origin and standing still, so whatever moves after
      // warp() comes from the correction.
      delta.dt = c.delta;
      delta.pos = {0, 0, 0};
      delta.posVec = {0, 0, 0};
      RigidBody& body = probe.getRigid();
      body.origin = {c.offset, 0, 0};
      body.linearMomentum = {0, c.speed, 0};
      // The velocity is derived from the momentum, so this has to run before warp() reads the new
      // speed. The momentum equals c.speed in units of speed for a body of mass 1.
      body.updateVelocities();
      probe.warp(c.speed);
      EXPECT_EQ(delta.warpTicks, c.warpTicks) << c.name;
      EXPECT_EQ(delta.warpCount, 0) << c.name;
      // The shape is drawn where it was at the current delta: no jump.
      const Point3F drawn = delta.pos + delta.posVec * c.delta;
      // The body has already jumped to the offset, but pos and posVec must still combine to the
      // old place, the origin, at the current delta.
      EXPECT_NEAR(drawn.len(), 0, 1e-4f) << c.name;
      if (c.warpTicks)
      {
         // The warp's steps end at the corrected position.
         const Point3F end = delta.pos + delta.warpOffset * F32(c.warpTicks);
         EXPECT_NEAR(end.x, c.offset, 1e-4f) << c.name;
      }
   }
}

// The crate starts 50 up, so nothing is touched during the 40 ticks. Gravity then changes the
// vertical velocity in each predicted tick, which makes an unchanged velocity the sign of a
// stopped ghost.
TEST_F(RigidShapeNetTest, AGhostPredictsThirtyTicksAfterNewsThenStops)
{
   RigidShape* crate = makeCrate({0, 0, 50});
   ASSERT_NE(crate, nullptr);
   RigidShape* ghost = ghostFrom(crate);
   ASSERT_EQ(ghost->getPredictionTicks(), RigidShape::PredictionTicks);
   int moved = 0;
   for (int tick = 0; tick < 40; tick++)
   {
      const F32 before = ghost->getRigid().linearVelocity.z;
      ghost->processTick(nullptr);
      // The comparison adds 1 for a tick that changed the velocity and 0 otherwise. The loop runs
      // 10 ticks past the allowance, so a ghost that failed to stop would count up to 40.
      moved += ghost->getRigid().linearVelocity.z != before;
   }
   EXPECT_EQ(moved, RigidShape::PredictionTicks) << "the 31st tick without news stops the ghost";
   EXPECT_EQ(ghost->getPredictionTicks(), 0);
   ghost->deleteObject();
}

// After a tick posVec leads from the new position back to the old one. Delta is the part of the
// tick still to go: 1 draws the start, 0.5 the middle and 0 the end.
TEST_F(RigidShapeNetTest, TheRenderTransformInterpolatesBetweenTicks)
{
   RigidShape* crate = makeCrate({0, 0, 50});
   ASSERT_NE(crate, nullptr);
   RigidShape* ghost = ghostFrom(crate);
   ghost->processTick(nullptr);
   const Point3F start = ghost->getPosition() + ghost->getDelta().posVec;
   for (F32 delta : {1.0f, 0.5f, 0.0f})
   {
      ghost->interpolateTick(delta);
      const Point3F expected = ghost->getPosition() + (start - ghost->getPosition()) * delta;
      EXPECT_NEAR((ghost->getRenderPosition() - expected).len(), 0, 1e-4f) << delta;
   }
   ghost->deleteObject();
}

// RigidCrate has camera distances 1 and 5, so fraction 1 lies 5 - 1 = 4 units behind the eye along
// -y. The crate is frozen to keep the eye in place between the queries.
TEST_F(RigidShapeNetTest, TheCameraPullsBackFromTheEyeAndStopsAtAWall)
{
   RigidShape* crate = makeCrate({0, 0, 5});
   ASSERT_NE(crate, nullptr);
   eval("$made.freezeSim(true);");
   Matrix4F eye;
   crate->getRenderEyeTransform(&eye);
   F32 zero = 0, one = 1;
   Matrix4F camera;
   crate->getCameraTransform(&zero, &camera);
   EXPECT_EQ(camera.getPosition(), eye.getPosition()) << "fraction 0 is the eye";
   crate->getCameraTransform(&one, &camera);
   EXPECT_NEAR((camera.getPosition() - Point3F{0, -4, 5}).len(), 0, 1e-4f) << "max - min behind the eye";

   // A target 2 units behind: the camera stops 0.1 of the ray in front of it.
   ASSERT_NE(makeStatic("StrawTarget", {0, -2.2f, 4}), nullptr);
   crate->getCameraTransform(&one, &camera);
   // The target is centred at y -2.2 and 0.4 deep, so its near face is at -2, halfway along the 4
   // unit ray. The camera stops at 0.5 - 0.1 = 0.4 of the ray, y -1.6. The target reaches from z 4
   // to 6 and so covers the ray at height 5.
   const F32 hitT = 2.0f / 4.0f;
   EXPECT_NEAR(camera.getPosition().y, -4 * (hitT - 0.1f), 1e-3f);
}

// Runs the same rolled pose on two blocks that differ in cameraRoll alone, so a difference in the
// camera can come from nothing else.
TEST_F(RigidShapeNetTest, WithoutCameraRollTheCameraStaysLevelAsTheShapeRolls)
{
   eval("datablock RigidShapeData(LevelCrate : RigidCrate) { cameraRoll = false; };");
   ASSERT_TRUE(preloadBlock("LevelCrate"));
   for (const char* data : {"RigidCrate", "LevelCrate"})
   {
      RigidShape* crate = makeCrate({0, 0, 5}, data);
      ASSERT_NE(crate, nullptr);
      // Rolled a little about its forward axis.
      Matrix4F rolled;
      // A quaternion holds half the angle, so sin and cos of 0.2 make a roll of 0.4 radians about
      // y.
      MathRoutines::quaternionToMatrix(0, std::sin(0.2f), 0, std::cos(0.2f), rolled);
      rolled.setPosition({0, 0, 5});
      crate->setTransform(rolled);
      crate->setRenderTransform(rolled);
      F32 one = 1;
      Matrix4F camera;
      crate->getCameraTransform(&one, &camera);
      // Column 0 is the camera's sideways axis; the camera is level when that axis has no height.
      // The roll would give it a z of about sin 0.4 = 0.39 in size. The first letter of the
      // block's name tells which result is expected.
      const bool level = std::fabs(camera.getColumn3(0).z) < 1e-5f;
      EXPECT_EQ(level, data[0] == 'L') << data;
      crate->deleteObject();
   }
}
// Runs the connected pair frame by frame and compares the two drawn positions. The crate is held
// frozen until its ghost exists, so the client sees the fall from its beginning.
TEST_F(RigidShapeNetTest, OnTheLocalPairTheClientCrateFollowsTheServerWhileItFalls)
{
   ASSERT_NE(makeStatic("StonePlinth", {0, 0, 0}), nullptr);
   RigidShape* crate = makeCrate({0.1f, 0.1f, RestHeight + 2});
   ASSERT_NE(crate, nullptr);
   eval("$made.freezeSim(true);");
   ASSERT_NE(ghostOf(crate), nullptr);
   RigidShape* ghost = dynamic_cast<RigidShape*>(ghostOf(crate));
   ASSERT_NE(ghost, nullptr);
   eval("$made.freezeSim(false);");
   F32 worst = 0;
   int fallingFrames = 0;
   for (int frame = 0; frame < 60; frame++)
   {
      frames(1);
      // Counted so that the test cannot pass with two crates that merely stand still together.
      if (crate->getVelocity().z < -0.5f)
         fallingFrames++;
      worst = std::max(worst, (ghost->getRenderPosition() - crate->getRenderPosition()).len());
   }
   EXPECT_GT(fallingFrames, 10);
   EXPECT_LT(worst, 0.05f) << "the client's crate is drawn where the server's is";
}
} // namespace
