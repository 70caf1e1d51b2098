// The plain Matrix4F operations and the scaled plane transform.
#include "math/mMatrix.h"

#include <cmath>

#include "math/mMathFn.h"
#include "math/mQuat.h"

// Implements the matrix work that needs no processor-specific version: transforming points, the
// general inverse, projections, and moving planes under a scaled matrix. Products, affine inverses
// and column scaling go through the MathRoutines pointers, so they follow whatever start-up
// installed. Planes take a two-step path: ScaledPlaneTransform::set prepares an inverse transpose
// once, then transform uses it for the normal and mScaledPlaneDistance for the distance.
Point3F Matrix4F::mulPoint(const Point3F& p) const
{
   return mulVector(p) + getPosition();
}

// Elements 3, 7 and 11 and the bottom row are not read, so no w is computed and no perspective
// divide happens.
Point3F Matrix4F::mulVector(const Point3F& v) const
{
   return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
           m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

bool Matrix4F::invertGeneral()
{
   // Adjugate by cofactors; inv is the transposed cofactor matrix.
   F32 inv[16];
   // Each result element reads nine elements of m, so the results gather in inv and m stays intact
   // until the determinant has passed.
   inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
            m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
   inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
            m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
   inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
            m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
   inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
             m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
   inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
            m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
   inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
            m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
   inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
            m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
   inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
             m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
   inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
            m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
   inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
            m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
   inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
             m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
   inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
             m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
   inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
            m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
   inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
            m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
   inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
             m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
   inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
             m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

   // Expansion along row 0, reusing the cofactors already in column 0 of inv.
   const F32 det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
   // The limit is absolute, so it also depends on scale: a uniform scale of 0.02 (determinant
   // 0.000008) is refused, 0.03 (0.000027) is inverted.
   if (std::fabs(det) < 0.00001f)
      return false;
   const F32 invDet = 1.0f / det;
   for (U32 i = 0; i < 16; i++)
      m[i] = inv[i] * invDet;
   return true;
}

// out must be a different matrix: in place, the first writes would overwrite elements still to be
// read.
void Matrix4F::transposeTo(Matrix4F& out) const
{
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         out(c, r) = (*this)(r, c);
}

// The view looks down -z. With near 1 and far 3, m[10] is -1 and m[11] is -2, so z = -1 maps to -1
// and z = -3 to 1. Opposite sides must differ, or the divisions fail.
void Matrix4F::makeOrthographic(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist)
{
   *this = Matrix4F{};
   m[0] = 2 / (right - left);
   m[5] = 2 / (top - bottom);
   m[10] = 2 / (nearDist - farDist);
   m[3] = (right + left) / (left - right);
   m[7] = (top + bottom) / (bottom - top);
   m[11] = (farDist + nearDist) / (nearDist - farDist);
   m[15] = 1;
}

void Matrix4F::makeFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist)
{
   // Cleared to zero rather than identity, because m[15] has to be 0 here.
   for (F32& e : m)
      e = 0;
   m[0] = 2 * nearDist / (right - left);
   m[2] = (right + left) / (right - left);
   m[5] = 2 * nearDist / (top - bottom);
   m[6] = (top + bottom) / (top - bottom);
   m[10] = (nearDist + farDist) / (nearDist - farDist);
   m[11] = 2 * nearDist * farDist / (nearDist - farDist);
   // Makes w equal to -z, the divisor for perspective. With near 1 and far 3, z = -3 gives 6 - 3 =
   // 3 over w = 3, which is depth 1. The matrix is not affine, so mulPoint and invertAffine do not
   // suit it.
   m[14] = -1;
}

void Matrix4F::makePerspective(F32 fovDegrees, F32 aspect, F32 nearDist, F32 farDist, bool aspectIsWidth)
{
   // For 90 degrees, near 1 and aspect 2 this is 1; the window becomes 4 wide and 2 high with
   // aspectIsWidth, else 2 wide and 1 high.
   F32 halfHeight = nearDist * std::tan(F32(fovDegrees * M_DEG_TO_RAD_D / 2.0));
   F32 halfWidth = halfHeight;
   if (aspectIsWidth)
      halfWidth = aspect * halfHeight;
   else
      halfHeight = halfHeight / aspect;
   makeFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, nearDist, farDist);
}

void Matrix4F::mulScale(const Point3F& scale)
{
   // Right-multiplying by a diagonal matrix scales the columns.
   MathRoutines::scaleColumns(*this, scale);
}

void Matrix4F::mulRotation(const AngleAxisF& rotation)
{
   Matrix4F turn;
   rotation.toMatrix(turn);
   // The rotation is the right factor, so it acts on a point before the existing transform.
   MathRoutines::multiplyMatrices(*this, turn, *this);
}

// The normal of plane must have length 1, otherwise -d n is not on the plane. Example: normal (0,
// 0, 1) and d = -2 give the point (0, 0, 2); scale z = 3 under an identity m moves it to (0, 0,
// 6), and the result is -6.
F32 mScaledPlaneDistance(const Matrix4F& m, const Point3F& scale, const PlaneF& plane, const Point3F& newNormal)
{
   const Point3F onPlane = plane.getNormal() * -plane.d;
   const Point3F moved = m.mulPoint({onPlane.x * scale.x, onPlane.y * scale.y, onPlane.z * scale.z});
   return -mDot(newNormal, moved);
}

// ---- ScaledPlaneTransform ---------------------------------------------------

void ScaledPlaneTransform::set(const Matrix4F& m, const Point3F& s)
{
   matrix = m;
   scale = s;
   Matrix4F scaling;
   scaling.m[0] = s.x;
   scaling.m[5] = s.y;
   scaling.m[10] = s.z;
   MathRoutines::multiplyMatrices(m, scaling, inverseTranspose);
   // Invert before transposing: invertAffine needs the bottom row 0, 0, 0, 1, and the transpose
   // moves translation terms into it. A zero scale component makes the product singular.
   MathRoutines::invertAffine(inverseTranspose);
   MathRoutines::transpose(inverseTranspose);
}

void ScaledPlaneTransform::transform(const PlaneF& plane, PlaneF& out) const
{
   // The inverse transpose keeps the normal perpendicular under uneven scale. With scale (2, 1,
   // 1), direction (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched edge (2,
   // -1, 0).
   Point3F normal = inverseTranspose.mulVector(plane.getNormal());
   MathRoutines::normalize3F(normal);
   // The distance belongs to the normalized normal, so it is computed last.
   out.set(normal, mScaledPlaneDistance(matrix, scale, plane, normal));
}

ScaledPlaneTransform ScaledPlaneTransform::identity()
{
   // Built once, on the first call; callers receive a copy.
   static const ScaledPlaneTransform shared = [] {
      ScaledPlaneTransform t;
      t.set(Matrix4F{}, Point3F{1, 1, 1});
      return t;
   }();
   return shared;
}
