// Numeric constants of the math library.
#pragma once

#include "platform/types.h"

constexpr F64 M_PI_D = 3.14159265358979323846;
constexpr F32 M_PI_F = F32(M_PI_D);
constexpr F64 M_2PI_D = 6.283185307179586;
constexpr F32 M_2PI_F = F32(M_2PI_D);
constexpr F32 M_HALFPI_F = F32(M_PI_D / 2.0);
/// Degrees to radians (pi / 180).
constexpr F64 M_DEG_TO_RAD_D = 0.017453292519943295;
constexpr F32 M_DEG_TO_RAD_F = F32(M_DEG_TO_RAD_D);
