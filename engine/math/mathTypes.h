// Console types of the math value types, and the text helpers of the math
// console functions.
//
// Scripts see points, rectangles, boxes, planes and matrices as texts of
// numbers separated by spaces. A field or bound variable of one of these
// types reads through its type's getData ("%g" for floats, "%d" for
// integers) and writes through setData from one text or from one argument
// per component. TypeMatrixPosition and TypeMatrixRotation both point at a
// whole Matrix4F: the first touches only its column 3, the second only its
// upper-left 3x3 (as an angle-axis in degrees).
#pragma once

#include "console/consoleTypes.h"

DefineConsoleType(TypePoint2I)
DefineConsoleType(TypePoint2F)
DefineConsoleType(TypePoint3F)
DefineConsoleType(TypePoint4F)
DefineConsoleType(TypeRectI)
DefineConsoleType(TypeRectF)
DefineConsoleType(TypeMatrixPosition)
DefineConsoleType(TypeMatrixRotation)
DefineConsoleType(TypeBox3F)
DefineConsoleType(TypePlaneF)

/// Size of the console return buffer the math functions format into.
constexpr U32 MathResultBufferSize = 256;
