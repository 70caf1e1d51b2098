// Quaternions and angle-axis rotations: conversions, composition, slerp.
#include "math/mathTestHelpers.h"

namespace
{
::testing::AssertionResult quatNear(const QuaternionF& a, const QuaternionF& b, F32 tolerance = 1e-5f)
{
   // Signs count here: q and its negation describe the same rotation but compare as different, so
   // callers must expect the sign the code produces. A NaN component fails every comparison and so
   // reports a failure.
   if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
       std::fabs(a.w - b.w) <= tolerance)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                        << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// The axis is taken by value, so normalising it changes only this copy and callers can pass any
// non-zero axis, such as {1, 2, 3}.
QuaternionF fromAngleAxis(Point3F axis, F32 angle)
{
   MathRoutines::normalize3F(axis);
   QuaternionF q;
   q.fromAngleAxis(AngleAxisF{axis, angle});
   return q;
}

// Rotations that reach every branch of fromMatrix: a positive trace, and
// near half turns about each axis (largest diagonal element x, y or z).
const struct
{
   const char* what;
   // Not unit length; fromAngleAxis above normalises it.
   Point3F axis;
   // In radians, and kept between 0 and pi. The half-angle cosine is then positive (for 3.0 it is
   // cos(1.5), about 0.07), which fixes the sign of w for the round trip.
   F32 angle;
} kRotations[] = {
   {"small", {1, 2, 3}, 0.4f},
   {"half turn about x", {1, 0.1f, 0.1f}, 3.0f},
   {"half turn about y", {0.1f, 1, 0.2f}, 3.0f},
   {"half turn about z", {0.2f, 0.1f, 1}, 3.0f},
   {"quarter turn", {0, 0, 1}, M_HALFPI_F},
};
} // namespace

TEST(QuaternionFTest, EdgeCases)
{
   QuaternionF zero{0, 0, 0, 0};
   EXPECT_EQ(zero.normalize(), (QuaternionF{0, 0, 0, 1}));

   // The matrix starts filled with 2, so an element that toMatrix leaves unwritten shows up. The
   // zero tolerance demands an exact identity, even for the x of 1e-10.
   for (const QuaternionF& nearIdentity : {QuaternionF{0, 0, 0, 1}, QuaternionF{1e-10f, 0, 0, 1}})
   {
      Matrix4F m = matrixFromRows({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
      nearIdentity.toMatrix(m);
      EXPECT_TRUE(matrixNear(m, Matrix4F{}, 0)) << nearIdentity.x;
   }

   QuaternionF q;
   EXPECT_EQ(q.fromMatrix(Matrix4F{}), (QuaternionF{0, 0, 0, 1}));

   const QuaternionF unit = fromAngleAxis({1, 2, 3}, 0.7f);
   QuaternionF inverse = unit;
   inverse.inverse();
   EXPECT_TRUE(quatNear(inverse, {-unit.x, -unit.y, -unit.z, unit.w}));
   // The inverse divides the conjugate by the squared length: w = 2 / 4 = 0.5. A zero quaternion
   // has no such quotient and stays zero.
   QuaternionF two{0, 0, 0, 2};
   EXPECT_EQ(two.inverse(), (QuaternionF{0, 0, 0, 0.5f}));
   QuaternionF none{0, 0, 0, 0};
   EXPECT_EQ(none.inverse(), (QuaternionF{0, 0, 0, 0}));

   // Starts with another axis and a non-zero angle, so the checks prove that both are overwritten.
   // With no rotation the axis falls back to x.
   AngleAxisF aa{{0, 1, 0}, 5};
   aa.fromQuaternion(QuaternionF{0, 0, 0, 1});
   EXPECT_EQ(aa.angle, 0);
   EXPECT_EQ(aa.axis, (Point3F{1, 0, 0}));
   // Not normalised, |w| > 1: no rotation rather than a non-finite axis.
   aa.fromQuaternion(QuaternionF{0, 0, 0, 2});
   EXPECT_EQ(aa.angle, 0);
   EXPECT_EQ(aa.axis, (Point3F{1, 0, 0}));
}

TEST(QuaternionFTest, MatrixRoundTrips)
{
   for (const auto& r : kRotations)
   {
      SCOPED_TRACE(r.what);
      const QuaternionF q = fromAngleAxis(r.axis, r.angle);
      Matrix4F m;
      q.toMatrix(m);
      QuaternionF back;
      back.fromMatrix(m);
      EXPECT_TRUE(quatNear(back, q, 1e-4f));

      // The axis is checked indirectly, through the matrix rebuilt from it.
      AngleAxisF aa;
      aa.fromMatrix(m);
      Matrix4F again;
      aa.toMatrix(again);
      EXPECT_TRUE(matrixNear(again, m, 1e-4f));
      EXPECT_NEAR(aa.angle, r.angle, 1e-4);
   }
}

TEST(QuaternionFTest, RotatePointMatchesTheMatrix)
{
   // A quaternion holds the sine and cosine of half the angle, so 45 degrees here makes a quarter
   // turn. It takes +x to -y, which pins the direction of rotation.
   const F32 s45 = std::sin(M_PI_F / 4), c45 = std::cos(M_PI_F / 4);
   EXPECT_TRUE(pointNear(QuaternionF{0, 0, s45, c45}.rotatePoint({1, 0, 0}), {0, -1, 0}));

   for (const auto& r : kRotations)
   {
      const QuaternionF q = fromAngleAxis(r.axis, r.angle);
      Matrix4F m;
      q.toMatrix(m);
      const Point3F p{0.5f, -2, 3};
      EXPECT_TRUE(pointNear(q.rotatePoint(p), m.mulVector(p), 1e-4f)) << r.what;
   }
}

TEST(QuaternionFTest, MultiplyComposesFirstThenSecond)
{
   const QuaternionF a = fromAngleAxis({1, 0, 0}, 0.9f);
   const QuaternionF b = fromAngleAxis({0, 1, 1}, -1.3f);
   QuaternionF ab;
   // The left operand is applied first, matching the nested call below where a turns the point
   // before b does.
   ab.multiply(a, b);
   const Point3F p{1, 2, 3};
   EXPECT_TRUE(pointNear(ab.rotatePoint(p), b.rotatePoint(a.rotatePoint(p)), 1e-4f));

   // The result may overwrite an operand.
   QuaternionF inPlace = a;
   inPlace.multiply(inPlace, b);
   EXPECT_TRUE(quatNear(inPlace, ab));
}

TEST(QuaternionFTest, FromEulerOfOneAxisIsTheNegatedTurn)
{
   const struct
   {
      Point3F angles, axis;
      F32 angle;
   } cases[] = {{{0.7f, 0, 0}, {1, 0, 0}, 0.7f}, {{0, -1.1f, 0}, {0, 1, 0}, -1.1f}, {{0, 0, 2.5f}, {0, 0, 1}, 2.5f}};
   for (const auto& c : cases)
   {
      QuaternionF q;
      q.fromEuler(c.angles);
      // An Euler angle of 0.7 about x must equal an angle-axis turn of -0.7 about x.
      EXPECT_TRUE(quatNear(q, fromAngleAxis(c.axis, -c.angle))) << c.angle;
   }
}

TEST(QuaternionFTest, Slerp)
{
   const QuaternionF a = fromAngleAxis({0, 0, 1}, 0.2f);
   const QuaternionF b = fromAngleAxis({0, 0, 1}, 1.4f);
   const QuaternionF minusA{-a.x, -a.y, -a.z, -a.w};
   QuaternionF q;

   EXPECT_TRUE(quatNear(q.slerp(a, a, 0.3f), a));
   // minusA is the same rotation as a, with a dot product of -1, so there must be no travel
   // between them.
   EXPECT_TRUE(quatNear(q.slerp(a, minusA, 0.3f), a));
   EXPECT_TRUE(quatNear(q.slerp(a, b, 0), a));
   EXPECT_TRUE(quatNear(q.slerp(a, b, 1), b));
   // Both ends turn about z, so the angle interpolates linearly: 0.2 + 0.25 * (1.4 - 0.2) = 0.5.
   EXPECT_TRUE(quatNear(q.slerp(a, b, 0.25f), fromAngleAxis({0, 0, 1}, 0.5f)));
   // The shorter arc: b given with the opposite sign interpolates the same way.
   EXPECT_TRUE(quatNear(q.slerp(a, QuaternionF{-b.x, -b.y, -b.z, -b.w}, 0.25f), fromAngleAxis({0, 0, 1}, 0.5f)));
}

TEST(QuaternionFTest, InverseSlerpUndoesSlerp)
{
   const QuaternionF a = fromAngleAxis({1, 1, 0}, 0.3f);
   // The second b is only 0.0001 radians from a, which covers nearly coincident quaternions.
   for (const QuaternionF& b : {fromAngleAxis({0, 1, 2}, 1.2f), fromAngleAxis({1, 1, 0}, 0.3001f)})
      for (F32 t : {0.25f, 0.5f, 0.8f})
      {
         // Only defined while a and q stay within a quarter turn (in
         // quaternion space) of each other; slerp takes the shorter arc.
         if (std::acos(std::fabs(a.dot(b))) / t >= M_HALFPI_F)
            continue;
         QuaternionF q, back;
         // Finds the end point q that slerp from a passes through b at t, so q lies 1/t times as
         // far from a as b does. The first b is about 0.57 from a: t = 0.25 would need 2.27,
         // beyond a quarter turn, and is skipped, while t = 0.5 needs 1.14 and runs.
         q.inverseSlerp(a, b, t);
         back.slerp(a, q, t);
         EXPECT_TRUE(quatNear(back, b, 1e-4f)) << t;
      }
}
