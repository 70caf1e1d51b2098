// The path camera: ticks along its knots by their speed, crossings of whole
// knot numbers reported to script, targets, the sliding window of 20 knots
// under absolute numbers, and its ghost update with a peer's bad values.
#include <cmath>
#include <string>

#include "cameraTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/pathCamera.h"
#include "net/netConnection.h"

namespace
{
using cameraTest::HandGhost;
using cameraTest::near;

// Ticks one path camera by hand and checks its place, its state and what it reports to script or
// packs for a ghost. SetUp stands the camera at the origin, and straightKnots then replaces its
// chain with knots whose x equals their number, so a path position can be compared directly with a
// world x. Positions are absolute knot numbers counted from getNodeBase, which moves when knots
// are dropped or added at the front. The network tests feed a ghost object from a stream, either
// packed by the camera or written field by field in the same order.
class PathCameraTest : public cameraTest::CameraTest
{
protected:
   void SetUp() override
   {
      CameraTest::SetUp();
      data = makeBlock<PathCameraData>("PathTestData");
      // The numbers passed to onNode end up in the script variable that nodes() reads.
      cameraTest::logNodes("PathTestData");
      // The transform is set before registration because the first knot is made from the place
      // where the camera stands.
      camera = new PathCamera;
      Matrix4F origin;
      camera->setTransform(origin);
      camera->setDataBlock(data);
      ASSERT_TRUE(camera->registerObject());
      Sim::getRootGroup()->addObject(camera);
   }
   /// Knots 1 .. count - 1 along x, a unit apart, at speed (knot 0 from the camera's place).
   void straightKnots(S32 count, F32 speed)
   {
      // Knot 0 of every chain made here stands at the origin.
      camera->setPathPosition(F32(camera->getNodeBase()));
      // Reset leaves one knot at the camera's present place, so the move to the first knot has to
      // come before it. Otherwise a second call in the same test would start its chain wherever
      // the last tick ended.
      camera->reset(speed);
      // Starts at 1 because reset has already left knot 0: a count of 6 gives knots 0 to 5.
      for (S32 i = 1; i < count; i++)
         camera->pushBack(new CameraSpline::Knot({F32(i), 0, 0}, QuaternionF(), speed, CameraSpline::Knot::Normal,
                                                 CameraSpline::Knot::Linear));
   }
   std::string nodes() { return Con::getVariable("nodes"); }

   PathCameraData* data = nullptr;
   PathCamera* camera = nullptr;
};

// Registration supplies the first knot, with speed 1, from the camera's place. The Ghostable flag
// follows the editor: set on wake, cleared on sleep.
TEST_F(PathCameraTest, ANewCameraHasOneKnotWhereItStandsAndIsNotGhosted)
{
   PathCamera* fresh = makeCamera<PathCamera>(data);
   EXPECT_EQ(fresh->getNodeCount(), 1);
   EXPECT_TRUE(near(fresh->getSpline().front()->position, {0, 0, 700}));
   EXPECT_EQ(fresh->getSpline().front()->speed, 1.0f);
   EXPECT_FALSE(fresh->getNetFlags() & NetObject::Ghostable);
   fresh->onEditorWake();
   EXPECT_TRUE(fresh->getNetFlags() & NetObject::Ghostable);
   fresh->onEditorSleep();
   EXPECT_FALSE(fresh->getNetFlags() & NetObject::Ghostable);
   // Any other data block is refused.
   PathCamera* wrong = new PathCamera;
   // Registration fails with this block, so the object stays the test's own to delete.
   wrong->setDataBlock(makeBlock<CameraData>());
   EXPECT_FALSE(wrong->registerObject());
   delete wrong;
}

TEST_F(PathCameraTest, CrossingAWholeKnotNumberCallsOnNode)
{
   struct Case
   {
      F32 from;
      S32 state;
      F32 step;
      // The expected content of the nodes variable after one tick; empty when no knot is crossed.
      const char* called;
   } cases[] = {
      {2.9f, PathCamera::Forward, 0.3f, "3"},
      {3.2f, PathCamera::Backward, 0.25f, "2"},
      {0.5f, PathCamera::Forward, 0.4f, ""},
      {4.5f, PathCamera::Stop, 0.4f, ""},
   };
   for (const Case& c : cases)
   {
      // One tick (32 ms) covers step at step / 0.032 m/s.
      straightKnots(6, c.step / 0.032f);
      // Position and state are set after straightKnots, since its reset puts the camera back at 0
      // and in the Forward state.
      camera->setPathPosition(c.from);
      camera->setState(c.state);
      Con::setVariable("nodes", "");
      camera->processTick(nullptr);
      EXPECT_EQ(nodes(), c.called) << c.from;
      const F32 moved = c.state == PathCamera::Stop ? 0 : (c.state == PathCamera::Forward ? c.step : -c.step);
      EXPECT_NEAR(camera->getPathPosition(), c.from + moved, 1e-4f) << c.from;
      // The delta points from the new position back to the old one, so a forward step of 0.3 gives
      // -0.3. Interpolation uses it to draw places before the tick's end.
      EXPECT_NEAR(camera->getPositionDelta(), -moved, 1e-4f);
      // Past the first (curved) segment the straight knots put it at x = position.
      if (c.from >= 1)
         EXPECT_TRUE(near(camera->getPosition(), {c.from + moved, 0, 0}, 1e-3f)) << "placed on the spline";
   }
}

// The speed makes a tick cover 0.3 of a knot. A target equal to the present position stops the
// camera at once and is not kept.
TEST_F(PathCameraTest, TargetsStopTheCameraExactlyOnThem)
{
   straightKnots(6, 0.3f / 0.032f);
   camera->setPathPosition(2.9f);
   camera->setTarget(2.9f);
   EXPECT_EQ(camera->getState(), PathCamera::Stop);
   EXPECT_FALSE(camera->isTargetSet());

   camera->setTarget(3.1f);
   EXPECT_EQ(camera->getState(), PathCamera::Forward);
   EXPECT_TRUE(camera->isTargetSet());
   // A full step would reach 3.2; the tick is cut short at 3.1, and arriving both stops the camera
   // and clears the target.
   camera->processTick(nullptr);
   EXPECT_EQ(camera->getPathPosition(), 3.1f);
   EXPECT_EQ(camera->getState(), PathCamera::Stop);
   EXPECT_FALSE(camera->isTargetSet());

   camera->setTarget(2.0f);
   EXPECT_EQ(camera->getState(), PathCamera::Backward);
   // The way from 3.1 to 2.0 takes four ticks. The remaining ones run in the Stop state and must
   // not move the camera.
   for (int tick = 0; tick < 10; tick++)
      camera->processTick(nullptr);
   EXPECT_EQ(camera->getPathPosition(), 2.0f);

   // Without a target the ends of the window hold.
   camera->setState(PathCamera::Backward);
   for (int tick = 0; tick < 20; tick++)
      camera->processTick(nullptr);
   EXPECT_EQ(camera->getPathPosition(), 0.0f);
   // Positions outside the window are clamped to it: 40 becomes 5, the last of six knots, and a
   // NaN goes to the first knot.
   camera->setPathPosition(40);
   EXPECT_EQ(camera->getPathPosition(), 5.0f);
   camera->setPathPosition(std::nanf(""));
   EXPECT_EQ(camera->getPathPosition(), 0.0f);
}

// A push onto a full window drops the knot at the other end. The base shifts with the front, so
// the remaining knots keep their numbers, and a position that has fallen outside is clamped to the
// nearest end.
TEST_F(PathCameraTest, TheWindowSlidesAtTwentyKnotsUnderAbsoluteNumbers)
{
   straightKnots(20, 1);
   ASSERT_EQ(camera->getNodeCount(), 20);
   camera->setPathPosition(0.5f);
   // Clears the dirty bits left by the set-up, so that the mask checked below comes from the push
   // alone.
   NetObject::collapseDirtyList();
   camera->pushBack(new CameraSpline::Knot({20, 0, 0}, QuaternionF(), 1));
   EXPECT_EQ(camera->getNodeCount(), 20);
   EXPECT_EQ(camera->getNodeBase(), 1);
   EXPECT_EQ(camera->getPathPosition(), 1.0f) << "raised to the new first knot";
   EXPECT_EQ(camera->getSpline().front()->position.x, 1.0f);
   EXPECT_EQ(camera->getDirtyMaskBits() & PathCamera::PositionMask, U32(PathCamera::PositionMask));

   camera->setPathPosition(20.5f);
   EXPECT_EQ(camera->getPathPosition(), 20.0f) << "the last knot is number 20";
   // Dropping the last knot leaves numbers 0 to 19, which lowers the position from 20 to 19.
   camera->pushFront(new CameraSpline::Knot({0, 0, 0}, QuaternionF(), 1));
   EXPECT_EQ(camera->getNodeBase(), 0);
   EXPECT_EQ(camera->getNodeCount(), 20);
   EXPECT_EQ(camera->getSpline().back()->position.x, 19.0f) << "the last knot went";
   EXPECT_EQ(camera->getPathPosition(), 19.0f);

   // popFront raises the base as the push does, so the place stays put.
   camera->setPathPosition(5.5f);
   const Point3F place = camera->getPosition();
   NetObject::collapseDirtyList();
   camera->popFront();
   EXPECT_EQ(camera->getNodeCount(), 19);
   EXPECT_EQ(camera->getNodeBase(), 1);
   EXPECT_EQ(camera->getDirtyMaskBits() & PathCamera::KnotWindowMask, U32(PathCamera::KnotWindowMask));
   // A stopped tick works out the place again without advancing. If the base had not risen with
   // the pop, position 5.5 would now lie at x = 6.5.
   camera->setState(PathCamera::Stop);
   camera->processTick(nullptr);
   EXPECT_TRUE(near(camera->getPosition(), place, 1e-4f));
   // Eighteen pops bring 19 knots down to one, and the other twelve change nothing: the chain is
   // never emptied.
   for (int pop = 0; pop < 30; pop++)
      camera->popFront();
   EXPECT_EQ(camera->getNodeCount(), 1);
   EXPECT_EQ(camera->getPathPosition(), 19.0f) << "raised to the one knot left";
}

// An argument of 0 keeps the speed the knots had, here 3, while a call with no argument gives 1.
// The knot left over stands at the camera's place, x = 2.5, not at an old knot.
TEST_F(PathCameraTest, ResetKeepsOneKnotWithItsSpeedOrTheGivenOne)
{
   straightKnots(4, 3);
   camera->setPathPosition(2.5f);
   Con::executef(camera, 2, "reset", "0");
   EXPECT_EQ(camera->getNodeCount(), 1);
   EXPECT_EQ(camera->getNodeBase(), 0);
   EXPECT_EQ(camera->getPathPosition(), 0.0f);
   EXPECT_EQ(camera->getSpline().front()->speed, 3.0f);
   EXPECT_TRUE(near(camera->getSpline().front()->position, {2.5f, 0, 0}, 1e-4f));
   EXPECT_EQ(camera->getState(), PathCamera::Forward);
   Con::executef(camera, 1, "reset");
   EXPECT_EQ(camera->getSpline().front()->speed, 1.0f);
}

TEST_F(PathCameraTest, ScriptKnotsAndStates)
{
   struct Case
   {
      const char* text;
      S32 state;
   } states[] = {{"FORWARD", PathCamera::Forward}, {"Backward", PathCamera::Backward}, {"stop", PathCamera::Stop},
                 {"sideways", PathCamera::Stop}};
   for (const Case& c : states)
   {
      Con::executef(camera, 2, "setState", c.text);
      EXPECT_EQ(camera->getState(), c.state) << c.text;
   }
   // The first text holds position, axis and angle. Half a turn about z gives a rotation z of
   // sin(pi / 2) = 1.
   Con::executef(camera, 5, "pushBack", "1 2 3 0 0 1 3.1415927", "7", "position only", "LINEAR");
   Con::executef(camera, 5, "pushFront", "-1 0 0 0 0 2 1", "2", "Kink", "anything");
   const CameraSpline::Knot* back = camera->getSpline().back();
   EXPECT_TRUE(near(back->position, {1, 2, 3}));
   EXPECT_NEAR(back->rotation.z, 1.0f, 1e-6f);
   EXPECT_EQ(back->speed, 7.0f);
   EXPECT_EQ(back->type, CameraSpline::Knot::PositionOnly);
   EXPECT_EQ(back->path, CameraSpline::Knot::Linear);
   const CameraSpline::Knot* front = camera->getSpline().front();
   EXPECT_EQ(front->type, CameraSpline::Knot::Kink);
   EXPECT_EQ(front->path, CameraSpline::Knot::Spline);
   EXPECT_NEAR(front->rotation.z, 2 * std::sin(0.5f), 1e-6f) << "the axis is not normalised";
   // The base may go below zero: a push in front of knot 0 makes knot -1.
   EXPECT_EQ(camera->getNodeBase(), -1);
   EXPECT_EQ(camera->getNodeCount(), 3);
}

TEST_F(PathCameraTest, TheGhostUpdateCarriesEveryPartAndHasItsLength)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   straightKnots(20, 2);
   // The 21st knot pushes out knot 0, so the ghost has to receive a base other than 0.
   camera->pushBack(new CameraSpline::Knot({20, 1, 0}, QuaternionF(), 5, CameraSpline::Knot::Kink));
   camera->setPathPosition(7.25f);
   camera->setTarget(12);
   HandGhost<PathCamera> ghost;
   EXPECT_EQ(cameraTest::sendUpdate(pair, camera, &ghost, 0xFFFFFFFF), "");
   EXPECT_EQ(ghost.getState(), PathCamera::Forward);
   EXPECT_EQ(ghost.getPathPosition(), 7.25f);
   // A received position is a jump, not a step, so there is no delta to interpolate over.
   EXPECT_EQ(ghost.getPositionDelta(), 0.0f);
   EXPECT_TRUE(ghost.isTargetSet());
   EXPECT_EQ(ghost.getTarget(), 12.0f);
   EXPECT_EQ(ghost.getNodeBase(), 1);
   EXPECT_EQ(ghost.getNodeCount(), 20);
   EXPECT_EQ(ghost.getSpline().size(), 20);
   EXPECT_EQ(ghost.getSpline().back()->type, CameraSpline::Knot::Kink);
   EXPECT_EQ(ghost.getSpline().back()->speed, 5.0f);

   // The camera's own part: state 1 + 3, position 1 + 32, target 1 + 1 + 32,
   // knots 1 + 64 + 20 x (8 x 32 + 2 + 1), the controlling flag 1.
   const U32 mask = PathCamera::KnotWindowMask;
   // The ShapeBase part is packed by itself and its length subtracted, leaving the camera's own
   // 5317 bits.
   U8 buffer[4096] = {};
   BitStream base(buffer, sizeof(buffer));
   camera->ShapeBase::packUpdate(pair.server, mask, &base);
   EXPECT_EQ(cameraTest::updateBits(pair, camera, mask) - base.getBitPosition(), 4 + 33 + 34 + 65 + 20 * 259 + 1);
}

// The count must lie in 1 to 20. A count outside it sets the connection error, and the ghost keeps
// the three knots it had.
TEST_F(PathCameraTest, APeersBadKnotCountIsRefusedAndTheSplineKept)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   HandGhost<PathCamera> ghost;
   straightKnots(3, 2);
   ASSERT_EQ(cameraTest::sendUpdate(pair, camera, &ghost, 0xFFFFFFFF), "");
   for (S32 count : {0, 21, -1})
   {
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      camera->ShapeBase::packUpdate(pair.server, PathCamera::KnotWindowMask, &out);
      // The three false flags skip state, position and target; the true one opens the knot block,
      // which begins with base and count.
      out.writeFlag(false);
      out.writeFlag(false);
      out.writeFlag(false);
      out.writeFlag(true);
      out.write(S32(0));
      out.write(count);
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearLastError();
      ghost.unpackUpdate(pair.client, &in);
      EXPECT_STRNE(NetConnection::getErrorBuffer(), "") << count;
      EXPECT_EQ(ghost.getNodeCount(), 3) << count;
      EXPECT_EQ(ghost.getSpline().size(), 3) << count;
      NetConnection::clearLastError();
   }
}

// Unlike a bad count, these values raise no connection error: the update is read to its end and
// the bad parts are left out. The good update sent first gives the ghost a known position, 1.5, to
// keep.
TEST_F(PathCameraTest, APeersNonFiniteValuesAreDroppedAndAnUnknownStateStops)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   HandGhost<PathCamera> ghost;
   straightKnots(3, 2);
   camera->setPathPosition(1.5f);
   ASSERT_EQ(cameraTest::sendUpdate(pair, camera, &ghost, 0xFFFFFFFF), "");
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   camera->ShapeBase::packUpdate(pair.server, PathCamera::KnotWindowMask, &out);
   out.writeFlag(true);
   // The state field is 3 bits wide, so 7 fits in it but names no state.
   out.writeInt(7, PathCamera::StateBits);
   out.writeFlag(true);
   out.write(std::nanf(""));
   out.writeFlag(true);
   out.writeFlag(true);
   out.write(INFINITY);
   out.writeFlag(true);
   out.write(S32(4));
   out.write(S32(1));
   // One knot as eight floats: three for position, four for rotation, one for speed. The NaN is
   // the position's z.
   for (F32 value : {1.0f, 2.0f, std::nanf(""), 0.0f, 0.0f, 0.0f, 1.0f, 1.0f})
      out.write(value);
   out.writeInt(0, PathCamera::KnotTypeBits);
   out.writeInt(0, PathCamera::KnotPathBits);
   out.writeFlag(false);
   BitStream in(buffer, sizeof(buffer));
   NetConnection::clearLastError();
   ghost.unpackUpdate(pair.client, &in);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
   EXPECT_EQ(ghost.getState(), PathCamera::Stop);
   EXPECT_EQ(ghost.getPathPosition(), 1.5f);
   EXPECT_FALSE(ghost.isTargetSet());
   EXPECT_EQ(ghost.getNodeBase(), 0) << "the knot block with a NaN is dropped";
   EXPECT_EQ(ghost.getNodeCount(), 3);
}

// The tick goes from 2.0 to 2.3, so half a tick draws the camera at 2.15, while its own position
// stays at 2.3.
TEST_F(PathCameraTest, TheGhostIsDrawnBetweenItsTicks)
{
   straightKnots(6, 0.3f / 0.032f);
   camera->setPathPosition(2.0f);
   camera->processTick(nullptr);
   camera->interpolateTick(0.5f);
   EXPECT_TRUE(near(camera->getRenderTransform().getPosition(), {2.15f, 0, 0}, 1e-3f));
   EXPECT_TRUE(near(camera->getPosition(), {2.3f, 0, 0}, 1e-3f));
   Matrix4F view;
   camera->getCameraTransform(nullptr, &view);
   EXPECT_TRUE(near(view.getPosition(), {2.15f, 0, 0}, 1e-3f)) << "the view is the drawn place";
}
} // namespace
