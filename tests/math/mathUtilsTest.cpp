// Orientations from a direction, yaw and pitch, angle wrapping and random ranges.
#include <cmath>

#include "math/mathTestHelpers.h"
#include "math/mathUtils.h"

TEST(MathUtilsTest, OrientationFromDirection)
{
   const struct
   {
      const char* what;
      Point3F d;
      Matrix4F expected;
   } cases[] = {
      {"forward", {0, 1, 0}, Matrix4F{}},
      {"straight up: fixed, column 1 is not d", {0, 0, 1}, Matrix4F{}},
      {"straight down", {0, 0, -1}, matrixFromRows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})},
      {"right", {1, 0, 0}, matrixFromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      // Too close to vertical for a side axis: (0, -1, 0) is used instead.
      {"almost up", {0.005f, 0, 1}, matrixFromRows({0, 0.005f, -1, 0, -1, 0, 0, 0, 0, 1, 0.005f, 0, 0, 0, 0, 1})},
      // The direction is kept as given; the side axis is normalised.
      {"long", {0, 2, 0}, matrixFromRows({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})},
   };
   for (const auto& c : cases)
      EXPECT_TRUE(matrixNear(orientationFromDirection(c.d), c.expected)) << c.what;

   // Any other direction: column 1 is d, the side axis is a unit vector across it.
   const Point3F d{0.3f, -0.5f, 0.8f};
   const Matrix4F m = orientationFromDirection(d);
   EXPECT_EQ(m.getColumn3(1), d);
   EXPECT_NEAR(m.getColumn3(0).len(), 1, 1e-6);
   EXPECT_NEAR(mDot(m.getColumn3(0), d), 0, 1e-6);
   EXPECT_TRUE(pointNear(m.getColumn3(2), mCross(m.getColumn3(0), d)));
}

TEST(MathUtilsTest, RandomizeDirectionStaysInItsCone)
{
   const Point3F directions[] = {{0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {-0.2f, 0.3f, -0.9f}};
   for (Point3F d : directions)
   {
      MathRoutines::normalize3F(d);
      for (U32 i = 0; i < 50; i++)
      {
         // Exactly 90 degrees of tilt: perpendicular to d.
         const Point3F across = randomizeDirection(d, 90, 90, 0, 360);
         EXPECT_NEAR(across.len(), 1, 1e-5);
         EXPECT_NEAR(mDot(across, d), 0, 1e-4) << d.x << " " << d.y << " " << d.z;
         // At most 10 degrees of tilt: inside the cone around d.
         const Point3F inCone = randomizeDirection(d, 0, 10, 0, 360);
         EXPECT_GE(mDot(inCone, d), std::cos(10 * M_DEG_TO_RAD_F) - 1e-5f);
      }
   }
}

TEST(MathUtilsTest, RandomizeDirectionDrawsTwiceFromItsOwnGenerator)
{
   // The negative seed goes through the signed Park-Miller step.
   EXPECT_EQ(MRandomLCG(DirectionRandomSeed).nextInt(), 1624390889);

   MRandomLCG expected = directionRandom;
   const MRandomLCG globalBefore = globalRandom;
   randomizeDirection({0, 1, 0}, 0, 45, 0, 360);
   expected.nextInt();
   expected.nextInt();
   EXPECT_EQ(directionRandom.getSeed(), expected.getSeed());
   EXPECT_EQ(globalRandom.getSeed(), globalBefore.getSeed());

   // Reseeding the global generator leaves it alone.
   const U32 oldSeed = getGlobalRandomSeed();
   setGlobalRandomSeed(42);
   EXPECT_EQ(directionRandom.getSeed(), expected.getSeed());
   setGlobalRandomSeed(oldSeed);
}

TEST(MathUtilsTest, YawAndPitch)
{
   const F32 pi = M_PI_F;
   const struct
   {
      Point3F v;
      F32 yaw, pitch;
   } cases[] = {
      {{0, 1, 0}, 0, 0},
      {{1, 0, 0}, pi / 2, 0},
      {{0, -1, 0}, pi, 0},
      {{-1, 0, 0}, 3 * pi / 2, 0},
      {{0, 0, -1}, 0, -pi / 2},
      {{0, 0, 1}, 0, pi / 2},
      // The horizontal extent is max(|x|, |y|) = 1, not sqrt(2).
      {{1, 1, 1}, pi / 4, pi / 4},
   };
   for (const auto& c : cases)
   {
      F32 yaw = -1, pitch = -1;
      getYawPitchFromVector(c.v, yaw, pitch);
      EXPECT_NEAR(yaw, c.yaw, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
      EXPECT_NEAR(pitch, c.pitch, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
   }

   const F32 r = std::sqrt(0.5f);
   const struct
   {
      F32 yaw, pitch;
      Point3F v;
   } back[] = {
      {0, 0, {0, 1, 0}}, {pi / 2, 0, {1, 0, 0}}, {0, pi / 2, {0, 0, 1}}, {pi, pi / 4, {0, -r, r}}, {3 * pi / 2, -pi / 4, {-r, 0, -r}},
   };
   for (const auto& c : back)
      EXPECT_TRUE(pointNear(getVectorFromYawPitch(c.yaw, c.pitch), c.v)) << c.yaw << " " << c.pitch;
}

TEST(MathUtilsTest, WrapDegrees180)
{
   const struct
   {
      F32 angle, wrapped;
   } cases[] = {{540, 180}, {-190, 170}, {180, 180}, {-180, -180}, {10, 10}, {725, 5}, {-540, -180}, {-1085, -5}};
   for (const auto& c : cases)
      EXPECT_FLOAT_EQ(wrapDegrees180(c.angle), c.wrapped) << c.angle;

   // Angles too large for repeated subtraction to change still end, in range.
   const F32 huge = wrapDegrees180(1e30f);
   EXPECT_GE(huge, -180);
   EXPECT_LE(huge, 180);
   EXPECT_TRUE(std::isnan(wrapDegrees180(INFINITY)));
}

TEST(MathUtilsTest, RandomRanges)
{
   for (U32 i = 0; i < 20; i++)
      EXPECT_EQ(randomIntInRange(3, 3), 3);

   bool sawMin = false, sawMax = false;
   for (U32 i = 0; i < 2000; i++)
   {
      const S32 v = randomIntInRange(-5, 5);
      ASSERT_GE(v, -5);
      ASSERT_LE(v, 5);
      sawMin |= v == -5;
      sawMax |= v == 5;
   }
   EXPECT_TRUE(sawMin && sawMax);

   // Each call is one draw of globalRandom; a modulus that wraps to 0 adds
   // the draw unreduced instead of dividing by zero.
   const struct
   {
      S32 min, max;
   } ranges[] = {{10, 20}, {-100, 100}, {5, 4}, {S32_MIN, S32_MAX}, {S32_MAX - 2, S32_MAX}};
   for (const auto& r : ranges)
   {
      MRandomLCG copy = globalRandom;
      const U32 draw = U32(copy.nextInt());
      const U32 modulus = U32(r.max) - U32(r.min) + 1;
      const S32 expected = S32(U32(r.min) + (modulus == 0 ? draw : draw % modulus));
      EXPECT_EQ(randomIntInRange(r.min, r.max), expected) << r.min << " " << r.max;
   }

   for (U32 i = 0; i < 100; i++)
   {
      const F32 f = randomFloatInRange(-2, 6);
      ASSERT_GE(f, -2);
      ASSERT_LT(f, 6);
   }
   MRandomLCG copy = globalRandom;
   EXPECT_FLOAT_EQ(randomFloatInRange(1, 3), 1 + copy.nextFloat() * 2);
}
