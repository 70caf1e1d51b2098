// Scalar helpers and the math routine table.
//
// MathRoutines holds one pointer per speed-critical routine; every caller
// goes through the pointer, so start-up can swap in a processor-specific
// version without a test at any call site. The pointers start out as the
// portable routines, so the table works before start-up has run.
#pragma once

#include <cmath>

#include "math/mConstants.h"
#include "math/mPoint.h"

class Matrix4F;
class PlaneF;

inline F32 mDegToRad(F32 degrees) { return F32(degrees * M_DEG_TO_RAD_D); }
inline F32 mRadToDeg(F32 radians) { return F32(radians / M_DEG_TO_RAD_D); }

struct MathRoutines
{
   /// (a x b) / c with a 64-bit intermediate product, truncated toward zero
   /// and cut to 32 bits; 0 when c is 0.
   static S32 (*mulDivSigned)(S32 a, S32 b, S32 c);
   static U32 (*mulDivUnsigned)(U32 a, U32 b, U32 c);
   /// Catmull-Rom spline through p1 (t = 0) and p2 (t = 1).
   static F32 (*catmullRom)(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);

   /// Scaled to length 1 (to the given length for the "To" forms). Only
   /// normalize3F guards a zero vector: it becomes (0, 0, 1); the others
   /// give non-finite values for it.
   static void (*normalize2F)(Point2F& p);
   static void (*normalize2D)(Point2D& p);
   static void (*normalize2FTo)(Point2F& p, F32 length);
   static void (*normalize2DTo)(Point2D& p, F64 length);
   static void (*normalize3F)(Point3F& p);
   static void (*normalize3FTo)(Point3F& p, F32 length);
   static void (*normalize3D)(Point3D& p);

   /// out = (1 - t) a + t b; out may be a or b.
   static void (*lerp3F)(const Point3F& a, const Point3F& b, F32 t, Point3F& out);
   static void (*lerp3D)(const Point3D& a, const Point3D& b, F64 t, Point3D& out);

   /// results[i] = ref . (the Point3F at first + i x strideBytes).
   static void (*bulkDot3F)(const Point3F& ref, const void* first, U32 count, U32 strideBytes, F32* results);
   /// results[i] = ref . (the Point3F at base + strideBytes x indices[i]).
   static void (*bulkDotIndexed3F)(const Point3F& ref, const void* base, U32 count, U32 strideBytes,
                                   const U32* indices, F32* results);

   /// The rotation matrix of the quaternion (x, y, z, w), no translation.
   static void (*quaternionToMatrix)(F32 x, F32 y, F32 z, F32 w, Matrix4F& out);
   /// The rotation matrix of Euler angles (radians), no translation.
   static void (*eulerToMatrix)(const Point3F& angles, Matrix4F& out);
   /// eulerToMatrix, then position as the translation.
   static void (*eulerPointToMatrix)(const Point3F& angles, const Point3F& position, Matrix4F& out);
   static void (*setIdentity)(Matrix4F& m);
   /// Inverse of an affine matrix; a singular 3x3 part gives non-finite values.
   static void (*invertAffine)(Matrix4F& m);
   /// Inverse of a rotation plus translation: transposed 3x3, translation -R^T t.
   static void (*invertRigid)(Matrix4F& m);
   static void (*transpose)(Matrix4F& m);
   /// Columns 0, 1, 2 times scale x, y, z; the translation column is untouched.
   static void (*scaleColumns)(Matrix4F& m, const Point3F& scale);
   /// Rebuilds columns 0 to 2 as an orthonormal frame keeping column 0's direction.
   static void (*orthonormalize)(Matrix4F& m);
   /// Determinant of the upper-left 3x3.
   static F32 (*determinant3x3)(const Matrix4F& m);
   /// out = a x b; out may be a or b.
   static void (*multiplyMatrices)(const Matrix4F& a, const Matrix4F& b, Matrix4F& out);
   /// out = m x p.
   static void (*multiplyPoint4F)(const Matrix4F& m, const Point4F& p, Point4F& out);
   /// The plane moved by m x diag(scale.x, scale.y, scale.z, 1).
   static void (*transformPlaneScaled)(const Matrix4F& m, const Point3F& scale, const PlaneF& plane, PlaneF& out);
   /// min, max become the axis-aligned box bounding the transformed box.
   static void (*transformBox)(const Matrix4F& m, Point3F& min, Point3F& max);

   // ---- installers (math start-up) ----------------------------------------
   /// Every entry to its portable version.
   static void installPlain();
   /// The mul-div entries to their processor-specific 64-bit versions.
   /// False (nothing changed) when this build has none.
   static bool installMulDiv64();
   /// The matrix product to its SSE version; false when this build has none.
   static bool installSSE();
};

/// The processor's identification (CPUID): the 12-character vendor text
/// (bounded to vendorSize - 1 characters and terminated), the signature
/// (family and model bits, mask 0xFF0) and the feature word (leaf 1 EDX,
/// with the 3DNow! bit 31 of extended leaf 0x80000001 ORed in). Writes
/// nothing on a processor without identification.
void probeProcessor(char* vendor, U32 vendorSize, U32& signature, U32& features);
