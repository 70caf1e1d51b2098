// Quaternion and angle-axis conversions, composition and interpolation.
#include "math/mQuat.h"

#include <cmath>

#include "math/mMathFn.h"

namespace
{
// Below this squared length of the vector part a rotation is the identity.
constexpr F32 IdentityVectorLimit = 1e-19f;
// Above this cosine two orientations are treated as parallel (plain lerp).
constexpr F32 ParallelCosine = 0.99999f;

// The result is not normalized; its length depends on the weights and the angle between a and b.
QuaternionF weightedSum(const QuaternionF& a, F32 wa, const QuaternionF& b, F32 wb)
{
   return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

/// The cosine between a and b folded onto the shorter arc; sign is -1 when it was folded.
F32 shorterArcCosine(const QuaternionF& a, const QuaternionF& b, F32& sign)
{
   const F32 c = a.dot(b);
   sign = c < 0 ? -1.0f : 1.0f;
   return c * sign;
}

// Covers the vector part only; an index above 1 gives z.
F32& component(QuaternionF& q, U32 i)
{
   return i == 0 ? q.x : (i == 1 ? q.y : q.z);
}
} // namespace

// The axis must have length 1 for a unit result. A quarter turn about z gives (0, 0, 0.7071,
// 0.7071).
QuaternionF& QuaternionF::fromAngleAxis(const AngleAxisF& aa)
{
   const F32 s = std::sin(aa.angle * 0.5f);
   x = aa.axis.x * s;
   y = aa.axis.y * s;
   z = aa.axis.z * s;
   w = std::cos(aa.angle * 0.5f);
   return *this;
}

QuaternionF& QuaternionF::fromEuler(const Point3F& angles)
{
   // The angles are negated to match the sign convention of fromMatrix and rotatePoint. The terms
   // below expand the product of the y, x and z turns, in that order, so rotatePoint applies y
   // first and z last.
   const F32 a = -angles.x * 0.5f, b = -angles.y * 0.5f, c = -angles.z * 0.5f;
   const F32 sa = std::sin(a), ca = std::cos(a);
   const F32 sb = std::sin(b), cb = std::cos(b);
   const F32 sc = std::sin(c), cc = std::cos(c);
   w = sa * sb * sc + ca * cb * cc;
   x = sa * cb * cc + sb * sc * ca;
   y = ca * sb * cc - sa * cb * sc;
   z = ca * cb * sc - sa * sb * cc;
   return *this;
}

// Expects a pure rotation in the upper 3x3; scale would distort the result.
QuaternionF& QuaternionF::fromMatrix(const Matrix4F& mat)
{
   const F32* m = mat.m;
   const F32 trace = m[0] + m[5] + m[10];
   if (trace > 0)
   {
      // For a rotation, trace + 1 is 4w squared, so s is 2w here and 1 / (4w) after the
      // reassignment. The identity has trace 3, giving s = 2 and w = 1.
      F32 s = std::sqrt(trace + 1);
      w = s * 0.5f;
      s = 0.5f / s;
      x = s * (m[6] - m[9]);
      y = s * (m[8] - m[2]);
      z = s * (m[1] - m[4]);
      return *this;
   }
   // Build from the largest diagonal element for precision.
   U32 i = m[5] > m[0] ? 1 : 0;
   if (m[10] > mat(i, i))
      i = 2;
   const U32 j = (i + 1) % 3;
   const U32 k = (j + 1) % 3;
   // The same scheme with component i in place of w. A half turn about x has diagonal 1, -1, -1,
   // so i = 0, s = 2, x = 1 and w = 0.
   F32 s = std::sqrt(mat(i, i) - mat(j, j) - mat(k, k) + 1);
   component(*this, i) = s * 0.5f;
   s = 0.5f / s;
   component(*this, j) = s * (mat(j, i) + mat(i, j));
   component(*this, k) = s * (mat(k, i) + mat(i, k));
   w = s * (mat(j, k) - mat(k, j));
   return *this;
}

void QuaternionF::toMatrix(Matrix4F& out) const
{
   // w is not considered, so an all-zero quaternion also gives the identity.
   if (x * x + y * y + z * z < IdentityVectorLimit)
      MathRoutines::setIdentity(out);
   else
      MathRoutines::quaternionToMatrix(x, y, z, w, out);
}

QuaternionF& QuaternionF::inverse()
{
   // n is the squared length, as a true inverse needs: w = 2 alone gives n = 4 and w = 0.5. A zero
   // quaternion skips the division and stays zero.
   const F32 n = dot(*this);
   const F32 f = (n == 1.0f || n == 0.0f) ? 1.0f : 1.0f / n;
   x = -x * f;
   y = -y * f;
   z = -z * f;
   w = w * f;
   return *this;
}

QuaternionF& QuaternionF::normalize()
{
   const F32 length = std::sqrt(dot(*this));
   if (length == 0)
   {
      *this = QuaternionF{0, 0, 0, 1};
      return *this;
   }
   const F32 f = 1.0f / length;
   x *= f;
   y *= f;
   z *= f;
   w *= f;
   return *this;
}

// Under rotatePoint the product turns by a first, then by b. It is built in a local because this
// object may be a or b, as in rotatePoint.
QuaternionF& QuaternionF::multiply(const QuaternionF& a, const QuaternionF& b)
{
   const QuaternionF product{a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y,
                             a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z,
                             a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x,
                             a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
   *this = product;
   return *this;
}

// Computes inverse x p x this, so a quarter turn about +z takes (1, 0, 0) to (0, -1, 0).
Point3F QuaternionF::rotatePoint(const Point3F& p) const
{
   QuaternionF inv = *this;
   inv.inverse();
   QuaternionF r;
   r.multiply(inv, QuaternionF{p.x, p.y, p.z, 0});
   r.multiply(r, *this);
   return {r.x, r.y, r.z};
}

QuaternionF& QuaternionF::slerp(const QuaternionF& a, const QuaternionF& b, F32 t)
{
   F32 sign;
   const F32 c = shorterArcCosine(a, b, sign);
   F32 wa = 1 - t, wb = sign * t;
   // Close to parallel, sinTheta nears 0, so the linear weights stay. The test also keeps a cosine
   // rounded above 1 away from the square root.
   if (c < ParallelCosine)
   {
      const F32 theta = std::atan2(std::sqrt(1 - c * c), c);
      const F32 sinTheta = std::sin(theta);
      wa = std::sin((1 - t) * theta) / sinTheta;
      wb = sign * std::sin(t * theta) / sinTheta;
   }
   *this = weightedSum(a, wa, b, wb);
   return *this;
}

// Extrapolates: finds the q for which slerp(a, q, t) gives b, by solving that sum for q. t must
// not be 0. For nearly parallel inputs and t = 0.25 the result is 4b - 3a.
QuaternionF& QuaternionF::inverseSlerp(const QuaternionF& a, const QuaternionF& b, F32 t)
{
   F32 sign;
   const F32 c = shorterArcCosine(a, b, sign);
   F32 wb = sign / t, wa = (1 - t) / t;
   if (c < ParallelCosine)
   {
      // The angle from a to b is only the fraction t of the full arc, hence the division.
      const F32 theta = std::atan2(std::sqrt(1 - c * c), c) / t;
      const F32 sinT = std::sin(t * theta);
      wb = sign * std::sin(theta) / sinT;
      wa = std::sin((1 - t) * theta) / sinT;
   }
   *this = weightedSum(b, wb, a, -wa);
   return *this;
}

// ---- AngleAxisF -------------------------------------------------------------

AngleAxisF& AngleAxisF::fromQuaternion(const QuaternionF& q)
{
   // A quaternion that is not normalised may have |w| > 1; it is taken as
   // no rotation rather than giving a non-finite axis.
   const F32 rest = 1 - q.w * q.w;
   const F32 root = rest > 0 ? std::sqrt(rest) : 0.0f;
   // root is not negative, so the angle lies between 0 and a full turn.
   angle = 2 * std::atan2(root, q.w);
   // Without rotation no axis is defined, so a fixed unit axis stands in and the division by zero
   // is avoided.
   if (root == 0)
      axis = {1, 0, 0};
   else
      axis = Point3F{q.x, q.y, q.z} * (1.0f / root);
   return *this;
}

AngleAxisF& AngleAxisF::fromMatrix(const Matrix4F& mat)
{
   QuaternionF q;
   q.fromMatrix(mat);
   return fromQuaternion(q);
}

void AngleAxisF::toMatrix(Matrix4F& out) const
{
   QuaternionF q;
   q.fromAngleAxis(*this);
   q.toMatrix(out);
}
