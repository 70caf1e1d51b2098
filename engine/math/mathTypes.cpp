// The math console types and the script functions on vector, transform and
// box texts. A transform text is "px py pz ax ay az angle": a position and
// an angle-axis rotation in radians.
#include "math/mathTypes.h"

#include <cstdarg>
#include <cstdlib>
#include <type_traits>

#include "console/stringStack.h"
#include "math/mMath.h"
#include "platform/platform.h"

namespace
{
constexpr F64 RadToDeg = 57.29577951308232;
constexpr F64 DegToRad = 0.017453292519943295;

F32 parseComponent(const char* text, F32) { return dAtof(text); }
S32 parseComponent(const char* text, S32) { return dAtoi(text); }

bool isScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// The scan of one " %d" or " %g" (value, and the bytes used) for the common
/// plain text: white space, then a sign, digits and (for floats) a fraction,
/// ending at white space or the text's end; false for any other text, which
/// the scan format reads. A float goes through strtof, as the scan's does.
template <typename T>
bool scanPlainComponent(const char* text, T* value, S32* used)
{
   const char* at = text;
   while (isScanSpace(*at))
      at++;
   const char* start = at;
   if (*at == '-' || *at == '+')
      at++;
   const char* digits = at;
   while (*at >= '0' && *at <= '9')
      at++;
   const U32 whole = U32(at - digits);
   U32 fraction = 0;
   if (!std::is_integral_v<T> && *at == '.')
   {
      const char* point = ++at;
      while (*at >= '0' && *at <= '9')
         at++;
      fraction = U32(at - point);
   }
   // Long runs could overflow an integer; the scan format says what they give.
   if ((whole == 0 && fraction == 0) || (std::is_integral_v<T> && whole > 9) || (*at && !isScanSpace(*at)))
      return false;
   if constexpr (std::is_integral_v<T>)
   {
      S32 magnitude = 0;
      for (const char* d = digits; d < at; d++)
         magnitude = magnitude * 10 + (*d - '0');
      *value = *start == '-' ? -magnitude : magnitude;
   }
   else
      *value = std::strtof(start, nullptr);
   *used = S32(at - text);
   return true;
}

/// Reads up to count numbers separated by white space, as a scan format of
/// count "%g" (or "%d") would: reading stops at the first that fails, and
/// the components not read keep their values. Returns the number read.
template <typename T>
U32 scanComponents(const char* text, T* components, U32 count)
{
   const char* format = std::is_integral_v<T> ? " %d%n" : " %g%n";
   for (U32 i = 0; i < count; ++i)
   {
      T value;
      S32 used = 0;
      if (!scanPlainComponent(text, &value, &used) && dSscanf(text, format, &value, &used) != 1)
         return i;
      components[i] = value;
      text += used;
   }
   return count;
}

/// The components as "%g" (or "%d") texts separated by spaces.
template <typename T>
const char* formatComponents(const T* components, U32 count)
{
   char* out = Con::getReturnBuffer(MathResultBufferSize);
   out[0] = 0;
   U32 length = 0;
   for (U32 i = 0; i < count && length < MathResultBufferSize; ++i)
   {
      const char* separator = i ? " " : "";
      const U32 room = MathResultBufferSize - length;
      const S32 written = std::is_integral_v<T> ? dSprintf(out + length, room, "%s%d", separator, S32(components[i]))
                                                : dSprintf(out + length, room, "%s%g", separator, F64(components[i]));
      if (written < 0)
         break;
      length += U32(written);
   }
   return out;
}

/// One text of count numbers, or count arguments of one number each;
/// any other count prints message and changes nothing.
template <typename T>
void setComponents(T* components, U32 count, S32 argc, const char** argv, const char* message)
{
   if (argc == 1)
      scanComponents(argv[0], components, count);
   else if (argc == S32(count))
      for (U32 i = 0; i < count; ++i)
         components[i] = parseComponent(argv[i], T());
   else
      Con::printf("%s", message);
}

// The value types are plain runs of components (mPoint.h), read as arrays.
template <typename T>
T* componentsOf(void* value)
{
   return static_cast<T*>(value);
}

/// Matrix elements of the upper-left 3x3, column by column.
constexpr U32 RotationByColumns[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
/// Matrix elements of column 3, the translation and m[15].
constexpr U32 PositionColumn[4] = {3, 7, 11, 15};

/// The rotation matrix of an angle-axis given in radians.
Matrix4F rotationMatrix(const Point3F& axis, F32 angle)
{
   AngleAxisF rotation;
   rotation.axis = axis;
   rotation.angle = angle;
   Matrix4F out;
   rotation.toMatrix(out);
   return out;
}

/// The rotation of m as an angle-axis with a unit axis.
AngleAxisF rotationOf(const Matrix4F& m)
{
   AngleAxisF rotation;
   rotation.fromMatrix(m);
   MathRoutines::normalize3F(rotation.axis);
   return rotation;
}

/// A transform text as a matrix: rotation from the angle-axis, translation from the position.
Matrix4F parseTransform(const char* text)
{
   F32 t[7] = {0, 0, 0, 0, 0, 0, 0};
   scanComponents(text, t, 7);
   Matrix4F m = rotationMatrix({t[3], t[4], t[5]}, t[6]);
   m.setPosition({t[0], t[1], t[2]});
   return m;
}

/// "x y z" read with "%g %g %g"; missing components are 0.
Point3F parseVector3F(const char* text)
{
   Point3F v;
   scanComponents(text, &v.x, 3);
   return v;
}

const char* formatVector(const Point3F& v) { return Con::getReturnBufferf(MathResultBufferSize, "%g %g %g", F64(v.x), F64(v.y), F64(v.z)); }
} // namespace


// ---- console types ---------------------------------------------------------

/// A type whose value is a run of count components, read and written as
/// one text or as one argument per component; the class name is the type's.
#define ComponentConsoleType(type, nativeType, component, count, message)                                            \
   ConsoleType(type, nativeType, #nativeType)                                                                         \
   ConsoleGetType(type) { return formatComponents(componentsOf<component>(dptr), count); }                          \
   ConsoleSetType(type) { setComponents(componentsOf<component>(dptr), count, argc, argv, message); }

ComponentConsoleType(TypePoint2I, Point2I, S32, 2, "Point2I must be set as { x, y } or \"x y\"")
ComponentConsoleType(TypePoint2F, Point2F, F32, 2, "Point2F must be set as { x, y } or \"x y\"")
ComponentConsoleType(TypePoint3F, Point3F, F32, 3, "Point3F must be set as { x, y, z } or \"x y z\"")
ComponentConsoleType(TypePoint4F, Point4F, F32, 4, "Point4F must be set as { x, y, z, w } or \"x y z w\"")
ComponentConsoleType(TypeRectI, RectI, S32, 4, "RectI must be set as { x, y, w, h } or \"x y w h\"")
ComponentConsoleType(TypeRectF, RectF, F32, 4, "RectF must be set as { x, y, w, h } or \"x y w h\"")

// The field is a whole matrix; the type's size is one element because only
// column 3 is touched.
ConsoleType(TypeMatrixPosition, F32, "MatrixPosition")
ConsoleGetType(TypeMatrixPosition)
{
   const F32* m = static_cast<Matrix4F*>(dptr)->m;
   F32 column[4];
   for (U32 i = 0; i < 4; ++i)
      column[i] = m[PositionColumn[i]];
   return formatComponents(column, column[3] == 1.0f ? 3 : 4);
}
ConsoleSetType(TypeMatrixPosition)
{
   F32* m = static_cast<Matrix4F*>(dptr)->m;
   if (argc == 1)
   {
      F32 column[4] = {0, 0, 0, 1};
      scanComponents(argv[0], column, 4);
      for (U32 i = 0; i < 4; ++i)
         m[PositionColumn[i]] = column[i];
   }
   else if (argc >= 2 && argc <= 4)
      for (S32 i = 0; i < argc; ++i)
         m[PositionColumn[i]] = F32(dAtoi(argv[i]));
   else
      Con::printf("Matrix position must be set as { x, y, z, w } or \"x y z w\"");
}

ConsoleType(TypeMatrixRotation, Matrix4F, "MatrixRotation")
ConsoleGetType(TypeMatrixRotation)
{
   const AngleAxisF rotation = rotationOf(*static_cast<Matrix4F*>(dptr));
   return Con::getReturnBufferf(MathResultBufferSize, "%g %g %g %g", F64(rotation.axis.x), F64(rotation.axis.y), F64(rotation.axis.z),
                           rotation.angle * RadToDeg);
}
ConsoleSetType(TypeMatrixRotation)
{
   F32* m = static_cast<Matrix4F*>(dptr)->m;
   // Axis x, y, z and the angle in degrees; all 0 unless given.
   F32 values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
   if (argc == 1)
   {
      if (scanComponents(argv[0], values, 9) == 9)
      {
         for (U32 i = 0; i < 9; ++i)
            m[RotationByColumns[i]] = values[i];
         return;
      }
      // Only the first four numbers count; a partly read text keeps the rest at 0.
      for (U32 i = 4; i < 9; ++i)
         values[i] = 0;
   }
   else if (argc == 4)
      for (U32 i = 0; i < 4; ++i)
         values[i] = dAtof(argv[i]);
   else
      Con::printf("Matrix rotation must be set as { x, y, z, angle }, \"xx xy xz yx yy yz zx zy zz\", or "
                  "\"x y z angle\"");

   const Matrix4F rotation = rotationMatrix({values[0], values[1], values[2]}, F32(values[3] * DegToRad));
   for (U32 i = 0; i < 9; ++i)
      m[RotationByColumns[i]] = rotation.m[RotationByColumns[i]];
}

ConsoleType(TypeBox3F, Box3F, "Box3F")
ConsoleGetType(TypeBox3F) { return formatComponents(componentsOf<F32>(dptr), 6); }
ConsoleSetType(TypeBox3F)
{
   if (argc == 1)
      scanComponents(argv[0], componentsOf<F32>(dptr), 6);
   else
      Con::printf("Box3F must be set as \"xMin yMin zMin xMax yMax zMax\"");
}

ConsoleType(TypePlaneF, PlaneF, "PlaneF")
ConsoleGetType(TypePlaneF)
{
   const PlaneF& plane = *static_cast<PlaneF*>(dptr);
   return Con::getReturnBufferf(MathResultBufferSize, "%g %g %g %g", F64(plane.d), F64(plane.x), F64(plane.y), F64(plane.z));
}
ConsoleSetType(TypePlaneF)
{
   PlaneF& plane = *static_cast<PlaneF*>(dptr);
   if (argc == 1)
   {
      F32 values[4] = {plane.d, plane.x, plane.y, plane.z};
      scanComponents(argv[0], values, 4);
      plane.d = values[0];
      plane.x = values[1];
      plane.y = values[2];
      plane.z = values[3];
   }
   else if (argc == 4)
   {
      // The plane through the point (0, 0, a) with the given normal.
      Point3F normal{dAtof(argv[1]), dAtof(argv[2]), dAtof(argv[3])};
      MathRoutines::normalize3F(normal);
      plane.set(normal, -mDot(normal, Point3F{0, 0, dAtof(argv[0])}));
   }
   else
      Con::printf("PlaneF must be set as { d, x, y, z } or \"d x y z\"");
}

// ---- vector and transform functions -------------------------------------------

ConsoleFunction(VectorAdd, const char*, 3, 3, "") { return formatVector(parseVector3F(argv[1]) + parseVector3F(argv[2])); }
ConsoleFunction(VectorSub, const char*, 3, 3, "") { return formatVector(parseVector3F(argv[1]) - parseVector3F(argv[2])); }
ConsoleFunction(VectorScale, const char*, 3, 3, "") { return formatVector(parseVector3F(argv[1]) * dAtof(argv[2])); }

ConsoleFunction(VectorNormalize, const char*, 2, 2, "")
{
   Point3F v = parseVector3F(argv[1]);
   // A zero vector stays zero (normalize3F would make it (0, 0, 1)).
   if (v.lenSquared() != 0)
      MathRoutines::normalize3F(v);
   return formatVector(v);
}

ConsoleFunction(VectorDot, F32, 3, 3, "") { return mDot(parseVector3F(argv[1]), parseVector3F(argv[2])); }
ConsoleFunction(VectorCross, const char*, 3, 3, "") { return formatVector(mCross(parseVector3F(argv[1]), parseVector3F(argv[2]))); }
ConsoleFunction(VectorDist, F32, 3, 3, "") { return (parseVector3F(argv[2]) - parseVector3F(argv[1])).len(); }
ConsoleFunction(VectorLen, F32, 2, 2, "") { return parseVector3F(argv[1]).len(); }

ConsoleFunction(VectorOrthoBasis, const char*, 2, 2, "")
{
   F32 aa[4] = {0, 0, 0, 0};
   scanComponents(argv[1], aa, 4);
   const Matrix4F m = rotationMatrix({aa[0], aa[1], aa[2]}, aa[3]);
   F32 columns[9];
   for (U32 i = 0; i < 9; ++i)
      columns[i] = m.m[RotationByColumns[i]];
   return formatComponents(columns, 9);
}

ConsoleFunction(MatrixCreate, const char*, 3, 3, "")
{
   const Point3F position = parseVector3F(argv[1]);
   F32 rotation[4] = {0, 0, 0, 0};
   scanComponents(argv[2], rotation, 4);
   return Con::getReturnBufferf(MathResultBufferSize, "%g %g %g %g %g %g %g", F64(position.x), F64(position.y), F64(position.z),
                           F64(rotation[0]), F64(rotation[1]), F64(rotation[2]), rotation[3] * DegToRad);
}

ConsoleFunction(MatrixCreateFromEuler, const char*, 2, 2, "")
{
   QuaternionF q;
   q.fromEuler(parseVector3F(argv[1]));
   AngleAxisF rotation;
   rotation.fromQuaternion(q);
   return Con::getReturnBufferf(MathResultBufferSize, "0 0 0 %g %g %g %g", F64(rotation.axis.x), F64(rotation.axis.y), F64(rotation.axis.z),
                           F64(rotation.angle));
}

ConsoleFunction(MatrixMultiply, const char*, 3, 3, "")
{
   Matrix4F product;
   MathRoutines::multiplyMatrices(parseTransform(argv[1]), parseTransform(argv[2]), product);
   const Point3F p = product.getPosition();
   const AngleAxisF rotation = rotationOf(product);
   return Con::getReturnBufferf(MathResultBufferSize, "%g %g %g %g %g %g %g", F64(p.x), F64(p.y), F64(p.z), F64(rotation.axis.x),
                           F64(rotation.axis.y), F64(rotation.axis.z), F64(rotation.angle));
}

ConsoleFunction(MatrixMulVector, const char*, 3, 3, "")
{
   return formatVector(parseTransform(argv[1]).mulVector(parseVector3F(argv[2])));
}

ConsoleFunction(MatrixMulPoint, const char*, 3, 3, "")
{
   return formatVector(parseTransform(argv[1]).mulPoint(parseVector3F(argv[2])));
}

ConsoleFunction(getBoxCenter, const char*, 2, 2, "")
{
   F32 box[6] = {0, 0, 0, 0, 0, 0};
   scanComponents(argv[1], box, 6);
   return formatVector({(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2});
}

// ---- the global random generator ---------------------------------------------

ConsoleFunction(setRandomSeed, void, 1, 2, "")
{
   setGlobalRandomSeed(argc > 1 ? U32(dAtoi(argv[1])) : U32(Platform::getRealMilliseconds()));
}

ConsoleFunction(getRandomSeed, S32, 1, 1, "") { return globalRandom.getSeed(); }

// Integer ranges whose size wraps to 0 (an argument of -1, or the whole
// 32-bit range) give the unreduced draw (MRandomGenerator::nextIntMod).
ConsoleFunction(getRandom, F32, 1, 3, "")
{
   if (argc == 1)
      return globalRandom.nextFloat();
   if (argc == 2)
      return F32(globalRandom.nextIntMod(U32(dAtoi(argv[1])) + 1));
   const S32 a = dAtoi(argv[1]), b = dAtoi(argv[2]);
   return F32(randomIntInRange(a < b ? a : b, a < b ? b : a));
}
