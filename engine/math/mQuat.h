// Rotations as quaternions and as angle-axis pairs.
//
// Quaternions need not be normalised; the operations that normalise say so.
// Matrices for both forms come from MathRoutines::quaternionToMatrix.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"

class AngleAxisF;

class QuaternionF
{
public:
   F32 x = 0;
   F32 y = 0;
   F32 z = 0;
   F32 w = 1;

   bool operator==(const QuaternionF& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
   /// 4-component dot product.
   F32 dot(const QuaternionF& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

   /// (axis sin(a/2), cos(a/2)).
   QuaternionF& fromAngleAxis(const AngleAxisF& aa);
   /// From Euler angles (x, y, z) in radians.
   QuaternionF& fromEuler(const Point3F& angles);
   /// From the rotation part of a matrix.
   QuaternionF& fromMatrix(const Matrix4F& mat);
   /// The rotation matrix; the identity for a (near) zero vector part.
   void toMatrix(Matrix4F& out) const;
   /// In place: the conjugate scaled by 1/|q|^2 (a zero quaternion is only conjugated).
   QuaternionF& inverse();
   /// In place: divided by its length; a zero quaternion becomes (0, 0, 0, 1).
   QuaternionF& normalize();
   /// this = a x b; this may be a or b.
   QuaternionF& multiply(const QuaternionF& a, const QuaternionF& b);
   /// p turned by this rotation: the vector part of q^-1 x (p, 0) x q.
   Point3F rotatePoint(const Point3F& p) const;
   /// this = interpolation from a (t = 0) to b (t = 1) on the shorter arc; not normalised.
   QuaternionF& slerp(const QuaternionF& a, const QuaternionF& b, F32 t);
   /// this = the q for which slerp(a, q, t) gives b; t must not be 0.
   QuaternionF& inverseSlerp(const QuaternionF& a, const QuaternionF& b, F32 t);
};

class AngleAxisF
{
public:
   Point3F axis{1, 0, 0};
   F32 angle = 0;

   /// Angle 0 and axis (1, 0, 0) for the identity.
   AngleAxisF& fromQuaternion(const QuaternionF& q);
   AngleAxisF& fromMatrix(const Matrix4F& mat);
   /// The rotation matrix; the identity for a (near) zero rotation.
   void toMatrix(Matrix4F& out) const;
};
