// Point and vector records: plain fields, a few value operations.
//
// A point is a column vector (transformed as M x p, see mMatrix.h). Every
// type keeps its fields in the order x, y, z, w with no padding, so streams
// and packets may copy them as raw words.
#pragma once

#include <cmath>

#include "platform/types.h"

class Point2I
{
public:
   S32 x = 0;
   S32 y = 0;

   bool operator==(const Point2I& o) const { return x == o.x && y == o.y; }
   Point2I operator+(const Point2I& o) const { return {x + o.x, y + o.y}; }
   Point2I operator-(const Point2I& o) const { return {x - o.x, y - o.y}; }
};

class Point2F
{
public:
   F32 x = 0;
   F32 y = 0;

   bool operator==(const Point2F& o) const { return x == o.x && y == o.y; }
   Point2F operator+(const Point2F& o) const { return {x + o.x, y + o.y}; }
   Point2F operator-(const Point2F& o) const { return {x - o.x, y - o.y}; }
   Point2F operator*(F32 s) const { return {x * s, y * s}; }
   F32 lenSquared() const { return x * x + y * y; }
   F32 len() const { return std::sqrt(lenSquared()); }
};

class Point2D
{
public:
   F64 x = 0;
   F64 y = 0;

   bool operator==(const Point2D& o) const { return x == o.x && y == o.y; }
   F64 lenSquared() const { return x * x + y * y; }
   F64 len() const { return std::sqrt(lenSquared()); }
};

class Point3F
{
public:
   F32 x = 0;
   F32 y = 0;
   F32 z = 0;

   bool operator==(const Point3F& o) const { return x == o.x && y == o.y && z == o.z; }
   Point3F operator+(const Point3F& o) const { return {x + o.x, y + o.y, z + o.z}; }
   Point3F operator-(const Point3F& o) const { return {x - o.x, y - o.y, z - o.z}; }
   Point3F operator-() const { return {-x, -y, -z}; }
   Point3F operator*(F32 s) const { return {x * s, y * s, z * s}; }
   Point3F& operator+=(const Point3F& o) { x += o.x; y += o.y; z += o.z; return *this; }
   /// Component i: 0 x, 1 y, 2 z.
   F32 operator[](U32 i) const { return i == 0 ? x : (i == 1 ? y : z); }
   F32& operator[](U32 i) { return i == 0 ? x : (i == 1 ? y : z); }
   F32 lenSquared() const { return x * x + y * y + z * z; }
   F32 len() const { return std::sqrt(lenSquared()); }
   Point3F operator/(F32 s) const { return {x / s, y / s, z / s}; }
   /// Unit length; a zero vector stays zero.
   void normalize()
   {
      const F32 l = len();
      if (l > 0)
         *this = *this / l;
   }
};

class Point3D
{
public:
   F64 x = 0;
   F64 y = 0;
   F64 z = 0;

   bool operator==(const Point3D& o) const { return x == o.x && y == o.y && z == o.z; }
   F64 lenSquared() const { return x * x + y * y + z * z; }
   F64 len() const { return std::sqrt(lenSquared()); }
};

class Point4F
{
public:
   F32 x = 0;
   F32 y = 0;
   F32 z = 0;
   F32 w = 0;

   bool operator==(const Point4F& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

inline F32 mDot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// Whether every one of count floats is finite (values read from a peer are checked so).
inline bool mAllFinite(const F32* values, U32 count)
{
   for (U32 i = 0; i < count; i++)
      if (!std::isfinite(values[i]))
         return false;
   return true;
}
inline Point3F mCross(const Point3F& a, const Point3F& b)
{
   return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
