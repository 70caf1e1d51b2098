// The camera spline: Catmull-Rom and straight segments, kinks, rotations
// spread by arc length over PositionOnly runs, and moving along the arc by
// time and distance through the time map.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "../console/consoleTestSupport.h"
#include "console/console.h"
#include "game/cameraSpline.h"
#include "math/mQuat.h"

namespace
{
using Knot = CameraSpline::Knot;

// Builds short chains of knots and checks what the spline returns along them. The whole part of a
// parameter picks the segment and the fraction the place within it, so 1.5 lies between the second
// and third knots. Knots are made with new and handed to the chain, and one that is taken out
// again is deleted by the caller. Distances and times are looked up in a map of samples; tests
// that inspect the map build it first, as a changed chain keeps its old samples until a build.
QuaternionF aboutZ(F32 degrees)
{
   QuaternionF q;
   // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives 0.785 radians, and
   // z and w are both about 0.707.
   const F32 half = degrees * 3.14159265f / 360.0f;
   q.z = std::sin(half);
   q.w = std::cos(half);
   return q;
}

/// Knots along x at the given positions, all of one type and path.
void fill(CameraSpline& spline, std::initializer_list<F32> xs, Knot::Path path = Knot::Spline,
          Knot::Type type = Knot::Normal, F32 speed = 1)
{
   // Appends to whatever the chain already holds, so a test can mix calls with single knots of
   // another type.
   for (F32 x : xs)
      spline.pushBack(new Knot({x, 0, 0}, QuaternionF(), speed, type, path));
}

// Tests that look at positions only pass true, which leaves out the rotation work.
Knot at(CameraSpline& spline, F32 t, bool skipRotation = false)
{
   Knot knot;
   spline.value(t, &knot, skipRotation);
   return knot;
}

class CameraSplineTest : public consoleTest::ConsoleTest
{
protected:
   void TearDown() override
   {
      // The epsilon is a console variable, so a value set by one test must not last into the next.
      Con::setVariable("$CameraSpline::epsilon", "");
      ConsoleTest::TearDown();
   }
};

TEST_F(CameraSplineTest, SegmentsAreCatmullRomWithDoubledEndsOrStraight)
{
   // With points 0, 0, 1, 1 the Catmull-Rom formula shrinks to (t + 3t² - 2t³) / 2. At 0.25 that
   // is (0.25 + 0.1875 - 0.03125) / 2 = 0.203125, while a straight segment gives 0.25.
   struct Case
   {
      Knot::Path path;
      F32 t;
      F32 x;
   } cases[] = {
      // Two Spline knots: the curve through 0 and 1 with its ends doubled.
      {Knot::Spline, 0.25f, 0.203125f},
      {Knot::Spline, 0.5f, 0.5f},
      {Knot::Spline, 0.75f, 0.796875f},
      {Knot::Linear, 0.25f, 0.25f},
      {Knot::Linear, 0.75f, 0.75f},
   };
   for (const Case& c : cases)
   {
      CameraSpline spline;
      fill(spline, {0, 1}, c.path);
      EXPECT_NEAR(at(spline, c.t, true).position.x, c.x, 1e-6f) << c.t;
   }
}

TEST_F(CameraSplineTest, AKinkMakesBothNeighbouringSegmentsStopLookingPastIt)
{
   CameraSpline kinked, plain, left, right;
   // Knot 1 of the chain 0, 1, 5, 6 becomes the kink; the plain chain has the same positions
   // without it.
   fill(kinked, {0});
   kinked.pushBack(new Knot({1, 0, 0}, QuaternionF(), 1, Knot::Kink));
   fill(kinked, {5, 6});
   fill(plain, {0, 1, 5, 6});
   // The segments beside the kink are those of the chains cut at it.
   fill(left, {0, 1});
   fill(right, {1, 5, 6});
   for (F32 f : {0.25f, 0.5f, 0.8f})
   {
      EXPECT_NEAR(at(kinked, f, true).position.x, at(left, f, true).position.x, 1e-6f);
      EXPECT_NEAR(at(kinked, 1 + f, true).position.x, at(right, f, true).position.x, 1e-6f);
      EXPECT_NEAR(at(kinked, 2 + f, true).position.x, at(plain, 2 + f, true).position.x, 1e-6f)
         << "the segment after next looks past the kink's neighbour as before";
   }
   // At 0.5 the plain chain looks ahead to the knot at 5 and gives 0.25, the kinked one gives 0.5.
   EXPECT_GT(std::fabs(at(kinked, 0.5f, true).position.x - at(plain, 0.5f, true).position.x), 0.01f);
}

TEST_F(CameraSplineTest, APositionOnlyRunSweepsRotationAndSpeedByArcLength)
{
   CameraSpline spline;
   // The middle knots carry rotations and speeds that fit no even sweep, so using them would show.
   // Only the two Normal ends count: at t = 1.5 the share is one half, giving a turn of 45 degrees
   // and a speed of 2.5.
   spline.pushBack(new Knot({0, 0, 0}, aboutZ(0), 1, Knot::Normal, Knot::Linear));
   spline.pushBack(new Knot({1, 0, 0}, aboutZ(45), 9, Knot::PositionOnly, Knot::Linear));
   spline.pushBack(new Knot({2, 0, 0}, aboutZ(60), 9, Knot::PositionOnly, Knot::Linear));
   spline.pushBack(new Knot({3, 0, 0}, aboutZ(90), 4, Knot::Normal, Knot::Linear));
   for (F32 t : {0.0f, 0.6f, 1.5f, 2.4f, 3.0f})
   {
      const Knot knot = at(spline, t);
      // Equal spacing on straight segments: the share of the arc is t / 3.
      const F32 u = t / 3;
      QuaternionF expected;
      expected.slerp(aboutZ(0), aboutZ(90), u);
      EXPECT_NEAR(knot.rotation.z, expected.z, 1e-4f) << t;
      EXPECT_NEAR(knot.rotation.w, expected.w, 1e-4f) << t;
      EXPECT_NEAR(knot.speed, 1 + 3 * u, 1e-4f) << t;
   }
}

TEST_F(CameraSplineTest, TheLastParameterIsTheLastKnot)
{
   CameraSpline spline;
   spline.pushBack(new Knot({0, 0, 0}, aboutZ(0), 2));
   spline.pushBack(new Knot({4, 1, 0}, aboutZ(30), 3));
   spline.pushBack(new Knot({7, 5, 2}, aboutZ(80), 6));
   // With three knots the last parameter is 2, where no segment begins.
   const Knot last = at(spline, 2);
   EXPECT_EQ(last.position.x, 7.0f);
   EXPECT_EQ(last.position.y, 5.0f);
   EXPECT_EQ(last.position.z, 2.0f);
   EXPECT_NEAR(last.rotation.z, aboutZ(80).z, 1e-6f);
   EXPECT_EQ(last.speed, 6.0f);
   // Outside the chain (or not a number) the ends hold.
   EXPECT_EQ(at(spline, 9).position.x, 7.0f);
   EXPECT_EQ(at(spline, -3).position.x, 0.0f);
   // A parameter that is not a number gives the first knot, as one below zero does.
   EXPECT_EQ(at(spline, std::nanf("")).position.x, 0.0f);
}

TEST_F(CameraSplineTest, AdvancingByTimeMovesSpeedTimesTimeAlongTheArc)
{
   for (Knot::Path path : {Knot::Linear, Knot::Spline})
   {
      CameraSpline spline;
      spline.pushBack(new Knot({0, 0, 0}, QuaternionF(), 10, Knot::Normal, path));
      spline.pushBack(new Knot({10, 0, 0}, QuaternionF(), 10, Knot::Normal, path));
      spline.pushBack(new Knot({10, 10, 0}, QuaternionF(), 10, Knot::Normal, path));
      // Speed is in units a second and time in milliseconds: 10 units a second for 32 ms is 0.32,
      // hence the factor 0.01. A negative time moves back by the same length.
      for (S32 ms : {32, -32})
      {
         const F32 t = 0.8f;
         const F32 moved = spline.advanceTime(t, ms);
         EXPECT_NEAR(spline.getDistance(moved) - spline.getDistance(t), F32(ms) * 0.01f, 1e-3f) << ms;
         EXPECT_EQ(moved > t, ms > 0);
      }
      const F32 there = spline.advanceDist(0.5f, 1.5f);
      EXPECT_NEAR(spline.getDistance(there) - spline.getDistance(0.5f), 1.5f, 1e-3f);
   }
   CameraSpline straight;
   // The single segment is 10 long, so 0.32 units are 0.032 of the parameter.
   fill(straight, {0, 10}, Knot::Linear, Knot::Normal, 10);
   EXPECT_NEAR(straight.advanceTime(0.5f, 32), 0.532f, 1e-5f);
   EXPECT_NEAR(straight.advanceTime(0.5f, -32), 0.468f, 1e-5f);
}

TEST_F(CameraSplineTest, CoincidingKnotsGiveTheLaterTimeInsteadOfDividingByZero)
{
   CameraSpline spline;
   // The first two knots share a place, so the map holds two entries at distance 0 and
   // interpolating between them would divide by zero.
   fill(spline, {0, 0, 5}, Knot::Linear);
   spline.buildTimeMap();
   const auto& map = spline.getTimeMap();
   ASSERT_GE(map.size(), 3u);
   EXPECT_EQ(map[1].distance, 0.0f);
   const F32 t = spline.getTime(0);
   EXPECT_TRUE(std::isfinite(t));
   EXPECT_EQ(t, map[1].t);
   // Half of the 5 units from knot 1 to knot 2, so halfway through the second segment.
   EXPECT_NEAR(spline.getTime(2.5f), 1.5f, 1e-5f);
}

TEST_F(CameraSplineTest, OneKnotIsThatKnotEverywhere)
{
   CameraSpline spline;
   spline.pushBack(new Knot({3, 4, 5}, aboutZ(20), 7));
   const Knot knot = at(spline, 0);
   EXPECT_EQ(knot.position.y, 4.0f);
   EXPECT_EQ(knot.speed, 7.0f);
   spline.buildTimeMap();
   // Even a single knot gives a start and an end entry, both at parameter 0 and distance 0.
   ASSERT_EQ(spline.getTimeMap().size(), 2u);
   for (const CameraSpline::TimeMapEntry& entry : spline.getTimeMap())
      EXPECT_TRUE(entry.t == 0 && entry.distance == 0);
   EXPECT_EQ(spline.getDistance(0), 0.0f);
   EXPECT_EQ(spline.getTime(3), 0.0f);
   // Half a second at speed 7 moves nowhere, as there is no arc to move along.
   EXPECT_EQ(spline.advanceTime(0, 500), 0.0f);
}

TEST_F(CameraSplineTest, TheTimeMapKeepsKnotsAndBendsAndFollowsEpsilonAtTheNextBuild)
{
   CameraSpline spline;
   // The last knot turns back from 3 to 2, so the path has a bend to sample.
   fill(spline, {0, 1, 3, 2});
   spline.buildTimeMap();
   const size_t loose = spline.getTimeMap().size();
   for (F32 knot : {1.0f, 2.0f, 3.0f})
   {
      bool found = false;
      for (const CameraSpline::TimeMapEntry& entry : spline.getTimeMap())
         found = found || std::fabs(entry.t - knot) < 1e-4f;
      EXPECT_TRUE(found) << "knot " << knot << " is sampled";
   }
   // Epsilon 0: only the knots and the end pass; it counts from the next build.
   Con::setVariable("$CameraSpline::epsilon", "0");
   // The chain has not changed since the last build, so the map is kept and the new epsilon has no
   // effect yet.
   spline.buildTimeMap();
   EXPECT_EQ(spline.getTimeMap().size(), loose);
   // The added knot marks the chain as changed. The next build then uses epsilon 0 and keeps one
   // entry for each of the five knots.
   fill(spline, {1});
   spline.buildTimeMap();
   EXPECT_EQ(spline.getTimeMap().size(), 5u);
   EXPECT_LT(spline.getTimeMap().size(), loose + 20);
}

TEST_F(CameraSplineTest, TheChainLinksAndUnlinks)
{
   CameraSpline spline;
   fill(spline, {1, 2});
   spline.pushFront(new Knot({0, 0, 0}, QuaternionF(), 1));
   EXPECT_EQ(spline.size(), 3);
   EXPECT_EQ(spline.front()->position.x, 0.0f);
   // The chain is a ring: the last knot links back to the first, so code that walks it must stop
   // by count or by meeting the front again.
   EXPECT_EQ(spline.back()->next, spline.front());
   Knot* middle = spline.getKnot(1);
   // removeKnot only unlinks the knot and hands it back, and deleting it is left to the caller.
   delete spline.removeKnot(spline.front());
   EXPECT_EQ(spline.front(), middle);
   EXPECT_TRUE(spline.isDirty());
   // Two knots remain, at indexes 0 and 1, and an index past them gives null.
   EXPECT_EQ(spline.getKnot(2), nullptr);

   // Copies into the records held: the first stays, one more is made, then fewer.
   spline.buildTimeMap();
   // The build has just cleared the changed mark, so the check after setKnots shows that setKnots
   // sets it again.
   Knot* held = spline.front();
   const Knot copies[3] = {Knot({5, 0, 0}, aboutZ(10), 2, Knot::Kink, Knot::Linear), Knot({6, 0, 0}, QuaternionF(), 3),
                           Knot({7, 0, 0}, QuaternionF(), 4)};
   // The values are copied, since the array lives on the stack and the chain could not own its
   // elements. The chain held two records, so one more is made.
   spline.setKnots(copies, 3);
   EXPECT_EQ(spline.front(), held);
   EXPECT_EQ(spline.size(), 3);
   EXPECT_TRUE(spline.isDirty());
   EXPECT_EQ(spline.front()->type, Knot::Kink);
   EXPECT_EQ(spline.back()->speed, 4.0f);
   EXPECT_EQ(spline.back()->next, spline.front());
   spline.setKnots(copies + 1, 1);
   EXPECT_EQ(spline.size(), 1);
   EXPECT_EQ(spline.front()->position.x, 6.0f);
   // A single knot links to itself, which keeps the ring whole.
   EXPECT_EQ(spline.front()->next, spline.front());

   spline.removeAll();
   EXPECT_TRUE(spline.isEmpty());
   EXPECT_EQ(spline.front(), nullptr);
}
} // namespace
