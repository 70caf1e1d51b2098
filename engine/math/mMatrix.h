// 4x4 float matrix, row-major: element (row r, column c) is m[4r + c].
//
// Points are column vectors, transformed as M x p; the translation is
// column 3 (elements 3, 7, 11) and an affine matrix has the bottom row
// 0, 0, 0, 1. A x B is the ordinary row-by-column product. The speed-critical
// operations are in the routine table (mMathFn.h); the members here are the
// plain operations built on it.
#pragma once

#include "math/mPlane.h"
#include "math/mPoint.h"

class AngleAxisF;

class Matrix4F
{
public:
   F32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

   static constexpr U32 idx(U32 row, U32 col) { return row * 4 + col; }
   F32 operator()(U32 row, U32 col) const { return m[idx(row, col)]; }
   F32& operator()(U32 row, U32 col) { return m[idx(row, col)]; }

   Point3F getColumn3(U32 col) const { return {m[col], m[4 + col], m[8 + col]}; }
   void setColumn3(U32 col, const Point3F& v) { m[col] = v.x; m[4 + col] = v.y; m[8 + col] = v.z; }
   Point3F getPosition() const { return getColumn3(3); }
   void setPosition(const Point3F& p) { setColumn3(3, p); }

   /// M x p for a point: the translation is added.
   Point3F mulPoint(const Point3F& p) const;
   /// M x v for a direction: the 3x3 part only.
   Point3F mulVector(const Point3F& v) const;

   /// General inverse by cofactors. Returns false and leaves the matrix
   /// unchanged when |determinant| < 0.00001.
   bool invertGeneral();
   void transposeTo(Matrix4F& out) const;
   void makeOrthographic(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist);
   void makeFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearDist, F32 farDist);
   /// fovDegrees is the vertical field of view when aspectIsWidth is set
   /// (half-width = aspect x half-height), else the horizontal one.
   void makePerspective(F32 fovDegrees, F32 aspect, F32 nearDist, F32 farDist, bool aspectIsWidth);
   /// M = M x diag(scale.x, scale.y, scale.z, 1).
   void mulScale(const Point3F& scale);
   /// M = M x (the rotation of the angle-axis).
   void mulRotation(const AngleAxisF& rotation);
};

/// The plane distance for newNormal through plane's point (-d n) after that
/// point is scaled component-wise by scale and moved by m (translation
/// included): the second half of every scaled plane transform.
F32 mScaledPlaneDistance(const Matrix4F& m, const Point3F& scale, const PlaneF& plane, const Point3F& newNormal);

/// A transform for planes under a scaled matrix: keeps M, the scale S and
/// the inverse of the transpose of M x diag(S), so many planes can be moved
/// for the price of one inversion.
class ScaledPlaneTransform
{
public:
   Matrix4F matrix;
   Point3F scale{1, 1, 1};
   Matrix4F inverseTranspose;

   void set(const Matrix4F& m, const Point3F& s);
   void transform(const PlaneF& plane, PlaneF& out) const;
   /// The identity transform (identity matrix, unit scale).
   static ScaledPlaneTransform identity();
};
