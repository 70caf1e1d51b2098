// The portable versions of the math routine table, and the table itself.
#include "math/mMathFn.h"

#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "platform/platform.h"

namespace
{
// The product is formed in 64 bits, so 100000 * 100000 / 50000 gives 200000 although the product
// exceeds 32 bits. Division truncates towards zero, and a zero divisor gives 0. The quotient
// itself must fit 32 bits.
S32 plainMulDivSigned(S32 a, S32 b, S32 c)
{
   if (c == 0)
      return 0;
   return S32(S64(a) * S64(b) / S64(c));
}

U32 plainMulDivUnsigned(U32 a, U32 b, U32 c)
{
   if (c == 0)
      return 0;
   return U32(U64(a) * U64(b) / U64(c));
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes. Evenly
// spaced values 0, 1, 2, 3 give 1.5 at t = 0.5. t is not clamped.
F32 plainCatmullRom(F32 t, F32 p0, F32 p1, F32 p2, F32 p3)
{
   return 0.5f * (2.0f * p1 +
                  t * (p2 - p0 + t * (t * (3.0f * (p1 - p2) + p3 - p0) + 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)));
}

// Scales a 2- or 3-component point of either precision to the given length
// (one reciprocal, then multiplies).
template <class Point, class Real>
void scale2To(Point& p, Real length)
{
   // Scaling (3, 4) to length 10 gives a factor of 10 / 5 = 2 and so (6, 8). The point must not be
   // zero, since its length is the divisor.
   const Real factor = length / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

template <class Point, class Real>
void scale3To(Point& p, Real length)
{
   const Real factor = length / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
   p.x *= factor;
   p.y *= factor;
   p.z *= factor;
}

void plainNormalize2FTo(Point2F& p, F32 length)
{
   scale2To(p, length);
}

void plainNormalize2F(Point2F& p)
{
   scale2To(p, 1.0f);
}

void plainNormalize2DTo(Point2D& p, F64 length)
{
   scale2To(p, length);
}

void plainNormalize2D(Point2D& p)
{
   scale2To(p, 1.0);
}

void plainNormalize3FTo(Point3F& p, F32 length)
{
   scale3To(p, length);
}

void plainNormalize3F(Point3F& p)
{
   // A zero vector becomes the unit z axis instead of dividing by zero. The test is on the squared
   // length, so components so small that their squares underflow to 0 take this path too.
   // plainNormalize3FTo and plainNormalize3D have no such test.
   if (p.x * p.x + p.y * p.y + p.z * p.z == 0.0f)
   {
      p = {0, 0, 1};
      return;
   }
   scale3To(p, 1.0f);
}

void plainNormalize3D(Point3D& p)
{
   scale3To(p, 1.0);
}

// t = 0 gives a and t = 1 gives b; values outside that range extrapolate. The result is built
// before it is assigned, so out may be a or b.
void plainLerp3F(const Point3F& a, const Point3F& b, F32 t, Point3F& out)
{
   const F32 s = 1.0f - t;
   out = {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

void plainLerp3D(const Point3D& a, const Point3D& b, F64 t, Point3D& out)
{
   const F64 s = 1.0 - t;
   out = {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

// The vectors may sit at any byte offset inside the caller's records, so
// they are copied out rather than read through a cast pointer.
F32 dotAt(const Point3F& ref, const U8* at)
{
   Point3F v;
   dMemcpy(&v, at, sizeof(v));
   return mDot(ref, v);
}

void plainBulkDot3F(const Point3F& ref, const void* first, U32 count, U32 strideBytes, F32* results)
{
   const U8* at = static_cast<const U8*>(first);
   // The stride counts bytes from one vector to the next, not floats. The index is widened before
   // multiplying so that the offset is not computed in 32 bits where dsize_t is wider.
   for (U32 i = 0; i < count; i++)
      results[i] = dotAt(ref, at + dsize_t(i) * strideBytes);
}

void plainBulkDotIndexed3F(const Point3F& ref, const void* base, U32 count, U32 strideBytes, const U32* indices,
                           F32* results)
{
   const U8* at = static_cast<const U8*>(base);
   // Results are packed in the order of the index list: results[i] belongs to the record
   // indices[i], and an index may repeat.
   for (U32 i = 0; i < count; i++)
      results[i] = dotAt(ref, at + dsize_t(indices[i]) * strideBytes);
}

void plainSetIdentity(Matrix4F& m)
{
   static const Matrix4F identity;
   m = identity;
}

// Expects a unit quaternion; other lengths do not give a pure rotation. The sign convention
// matters: for x = y = 0 and z = w = 0.7071, m[1] is 1 and m[4] is -1, so a column vector along +x
// turns to -y.
void plainQuaternionToMatrix(F32 x, F32 y, F32 z, F32 w, Matrix4F& out)
{
   const F32 xx = x * x, yy = y * y, zz = z * z;
   const F32 xy = x * y, xz = x * z, yz = y * z;
   const F32 wx = w * x, wy = w * y, wz = w * z;
   F32* m = out.m;
   m[0] = 1 - 2 * (yy + zz);
   m[1] = 2 * (xy + wz);
   m[2] = 2 * (xz - wy);
   m[3] = 0;
   m[4] = 2 * (xy - wz);
   m[5] = 1 - 2 * (xx + zz);
   m[6] = 2 * (yz + wx);
   m[7] = 0;
   m[8] = 2 * (xz + wy);
   m[9] = 2 * (yz - wx);
   m[10] = 1 - 2 * (xx + yy);
   m[11] = 0;
   m[12] = m[13] = m[14] = 0;
   m[15] = 1;
}

// Equals Ry * Rx * Rz, so a column vector is turned about z first, then x, then y. The signs match
// plainQuaternionToMatrix: a z angle of 90 degrees also takes +x to -y.
void plainEulerToMatrix(const Point3F& e, Matrix4F& out)
{
   if (e.x == 0 && e.y == 0 && e.z == 0)
   {
      MathRoutines::setIdentity(out);
      return;
   }
   const F32 sx = std::sin(e.x), cx = std::cos(e.x);
   const F32 sy = std::sin(e.y), cy = std::cos(e.y);
   const F32 sz = std::sin(e.z), cz = std::cos(e.z);
   F32* m = out.m;
   m[0] = cy * cz - sy * sz * sx;
   m[1] = sy * cz * sx + cy * sz;
   m[2] = -cx * sy;
   m[3] = 0;
   m[4] = -cx * sz;
   m[5] = cx * cz;
   m[6] = sx;
   m[7] = 0;
   m[8] = cy * sz * sx + sy * cz;
   m[9] = sy * sz - sx * cy * cz;
   m[10] = cx * cy;
   m[11] = 0;
   m[12] = m[13] = m[14] = 0;
   m[15] = 1;
}

void plainEulerPointToMatrix(const Point3F& angles, const Point3F& position, Matrix4F& out)
{
   // This must come first, because it clears the translation that the next line sets.
   MathRoutines::eulerToMatrix(angles, out);
   out.setPosition(position);
}

// Expands along the first row of the upper-left 3x3 part; the translation and bottom row play no
// role. A diagonal of 2, 3, 4 gives 24.
F32 plainDeterminant3x3(const Matrix4F& mat)
{
   const F32* m = mat.m;
   return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
          m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// The 3x3 part becomes its cofactor inverse and the translation becomes minus that inverse times
// the old translation. A uniform scale of 2 with translation (4, 0, 0) becomes 0.5 with (-2, 0,
// 0). The determinant must not be zero, and the bottom row is left alone, so it must be 0 0 0 1.
void plainInvertAffine(Matrix4F& mat)
{
   F32* m = mat.m;
   const F32 invDet = 1.0f / MathRoutines::determinant3x3(mat);
   F32 r[9];
   r[0] = (m[5] * m[10] - m[6] * m[9]) * invDet;
   r[1] = (m[2] * m[9] - m[1] * m[10]) * invDet;
   r[2] = (m[1] * m[6] - m[2] * m[5]) * invDet;
   r[3] = (m[6] * m[8] - m[4] * m[10]) * invDet;
   r[4] = (m[0] * m[10] - m[2] * m[8]) * invDet;
   r[5] = (m[2] * m[4] - m[0] * m[6]) * invDet;
   r[6] = (m[4] * m[9] - m[5] * m[8]) * invDet;
   r[7] = (m[1] * m[8] - m[0] * m[9]) * invDet;
   r[8] = (m[0] * m[5] - m[1] * m[4]) * invDet;
   // Saved before the loop, which overwrites the translation column row by row while later rows
   // still need all of it.
   const Point3F t = mat.getPosition();
   for (U32 row = 0; row < 3; row++)
   {
      const F32* inv = r + 3 * row;
      m[4 * row + 0] = inv[0];
      m[4 * row + 1] = inv[1];
      m[4 * row + 2] = inv[2];
      m[4 * row + 3] = -(inv[0] * t.x + inv[1] * t.y + inv[2] * t.z);
   }
}

void swapElements(Matrix4F& mat, U32 a, U32 b)
{
   const F32 keep = mat.m[a];
   mat.m[a] = mat.m[b];
   mat.m[b] = keep;
}

void transpose3x3(Matrix4F& mat)
{
   swapElements(mat, 1, 4);
   swapElements(mat, 2, 8);
   swapElements(mat, 6, 9);
}

// Valid only for a rotation plus translation, where the transpose is the inverse; a matrix with
// scale needs plainInvertAffine.
void plainInvertRigid(Matrix4F& mat)
{
   transpose3x3(mat);
   // After the transpose the 3x3 part is R^T, so mulVector gives R^T t.
   mat.setPosition(-mat.mulVector(mat.getPosition()));
}

void plainTranspose(Matrix4F& mat)
{
   transpose3x3(mat);
   swapElements(mat, 3, 12);
   swapElements(mat, 7, 13);
   swapElements(mat, 11, 14);
}

// Multiplies by the scale on the right, so points are scaled before the matrix moves them; the
// translation column stays as it is.
void plainScaleColumns(Matrix4F& mat, const Point3F& scale)
{
   for (U32 row = 0; row < 4; row++)
   {
      mat(row, 0) *= scale.x;
      mat(row, 1) *= scale.y;
      mat(row, 2) *= scale.z;
   }
}

void plainOrthonormalize(Matrix4F& mat)
{
   // The first column keeps its direction, the third becomes perpendicular to the first two, and
   // the second is rebuilt from those. The first two columns must not be parallel, or the cross
   // products vanish and no perpendicular axes result.
   Point3F x = mat.getColumn3(0);
   Point3F z = mCross(x, mat.getColumn3(1));
   Point3F y = mCross(z, x);
   MathRoutines::normalize3F(x);
   MathRoutines::normalize3F(y);
   MathRoutines::normalize3F(z);
   mat.setColumn3(0, x);
   mat.setColumn3(1, y);
   mat.setColumn3(2, z);
}

void plainMultiplyMatrices(const Matrix4F& a, const Matrix4F& b, Matrix4F& out)
{
   // Collected in a local so that out may be the same matrix as a or b.
   Matrix4F product;
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         product(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
   out = product;
}

void plainMultiplyPoint4F(const Matrix4F& m, const Point4F& p, Point4F& out)
{
   F32 result[4];
   for (U32 r = 0; r < 4; r++)
      result[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3) * p.w;
   out = {result[0], result[1], result[2], result[3]};
}

void plainTransformPlaneScaled(const Matrix4F& m, const Point3F& scale, const PlaneF& plane, PlaneF& out)
{
   // The inverse-transpose of the rigid part keeps R as its 3x3 part; the
   // inverse scale then applies to the normal component-wise.
   const Point3F n = plane.getNormal();
   // Dividing by the scale keeps the normal perpendicular to the stretched plane, so no component
   // of scale may be 0. With an identity matrix and scale (2, 1, 1), normal (0.707, 0.707, 0)
   // becomes about (0.447, 0.894, 0).
   Point3F normal = m.mulVector({n.x / scale.x, n.y / scale.y, n.z / scale.z});
   MathRoutines::normalize3F(normal);

   out.set(normal, mScaledPlaneDistance(m, scale, plane, normal));
}

// Finds the box around the transformed box without visiting its eight corners: starting at the
// translation, each matrix element adds its smaller product to min and its larger to max. An
// element of -1 over the range 2 to 5 adds -5 to min and -2 to max.
void plainTransformBox(const Matrix4F& m, Point3F& min, Point3F& max)
{
   const Point3F oldMin = min, oldMax = max;
   min = max = m.getPosition();
   for (U32 i = 0; i < 3; i++)
      for (U32 j = 0; j < 3; j++)
      {
         const F32 a = m(i, j) * oldMin[j];
         const F32 b = m(i, j) * oldMax[j];
         min[i] += a < b ? a : b;
         max[i] += a < b ? b : a;
      }
}
} // namespace

// Every entry of the table with its portable version; the one list both
// initialises the table and backs installPlain.
#define MATH_PLAIN_ROUTINES(X) \
   X(mulDivSigned, plainMulDivSigned) \
   X(mulDivUnsigned, plainMulDivUnsigned) \
   X(catmullRom, plainCatmullRom) \
   X(normalize2F, plainNormalize2F) \
   X(normalize2D, plainNormalize2D) \
   X(normalize2FTo, plainNormalize2FTo) \
   X(normalize2DTo, plainNormalize2DTo) \
   X(normalize3F, plainNormalize3F) \
   X(normalize3FTo, plainNormalize3FTo) \
   X(normalize3D, plainNormalize3D) \
   X(lerp3F, plainLerp3F) \
   X(lerp3D, plainLerp3D) \
   X(bulkDot3F, plainBulkDot3F) \
   X(bulkDotIndexed3F, plainBulkDotIndexed3F) \
   X(quaternionToMatrix, plainQuaternionToMatrix) \
   X(eulerToMatrix, plainEulerToMatrix) \
   X(eulerPointToMatrix, plainEulerPointToMatrix) \
   X(setIdentity, plainSetIdentity) \
   X(invertAffine, plainInvertAffine) \
   X(invertRigid, plainInvertRigid) \
   X(transpose, plainTranspose) \
   X(scaleColumns, plainScaleColumns) \
   X(orthonormalize, plainOrthonormalize) \
   X(determinant3x3, plainDeterminant3x3) \
   X(multiplyMatrices, plainMultiplyMatrices) \
   X(multiplyPoint4F, plainMultiplyPoint4F) \
   X(transformPlaneScaled, plainTransformPlaneScaled) \
   X(transformBox, plainTransformBox)

// Each pointer starts out as its portable routine through constant initialisation, so calls work
// even from static constructors, before any install step runs.
#define MATH_DEFINE_ENTRY(entry, plain) decltype(MathRoutines::entry) MathRoutines::entry = plain;
MATH_PLAIN_ROUTINES(MATH_DEFINE_ENTRY)
#undef MATH_DEFINE_ENTRY

void MathRoutines::installPlain()
{
// Assigns every entry again, which replaces whatever versions were installed before;
// processor-specific ones must therefore be installed afterwards.
#define MATH_INSTALL_ENTRY(entry, plain) entry = plain;
   MATH_PLAIN_ROUTINES(MATH_INSTALL_ENTRY)
#undef MATH_INSTALL_ENTRY
}
