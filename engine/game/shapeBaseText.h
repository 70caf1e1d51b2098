// Text helpers shared by the shape base's source files: numbers as script
// arguments, vectors and transforms read from and written to script text.
#pragma once

#include <cstdio>

#include "math/mMatrix.h"
#include "math/mPoint.h"

namespace ShapeBaseText
{
/// A decimal integer as a callback argument.
struct Int
{
   char text[16];
   explicit Int(S32 value) { std::snprintf(text, sizeof(text), "%d", value); }
   operator const char*() const { return text; }
};

/// "%g" of a float as a callback argument.
struct Float
{
   char text[32];
   explicit Float(F32 value) { std::snprintf(text, sizeof(text), "%g", value); }
   operator const char*() const { return text; }
};

/// "%g %g %g" of a vector as a callback argument.
struct Vector
{
   char text[256];
   explicit Vector(const Point3F& v) { std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z); }
   operator const char*() const { return text; }
};

/// "%g %g %g" into a vector; missing components keep value's.
inline Point3F scanVector(const char* text, Point3F value = {})
{
   std::sscanf(text, "%g %g %g", &value.x, &value.y, &value.z);
   return value;
}

/// A vector as "%g %g %g" in a console return buffer.
const char* returnVector(const Point3F& v);
/// A transform as its position and rotation axis and angle, "%g" x 7, in a
/// console return buffer of 200 characters.
const char* returnTransform(const Matrix4F& matrix);
} // namespace ShapeBaseText
