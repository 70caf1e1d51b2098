// Fixed-width value types used throughout the engine.
//
// Every engine header includes this (directly or through platform.h): the
// short names (U8 ... F64) say the width at the call site, which matters for
// file formats, bit streams and network packets.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t S8;
typedef std::uint8_t U8;
typedef std::int16_t S16;
typedef std::uint16_t U16;
typedef std::int32_t S32;
typedef std::uint32_t U32;
typedef std::int64_t S64;
typedef std::uint64_t U64;
typedef float F32;
typedef double F64;
typedef std::size_t dsize_t;

/// Marks a printf-style function so that its calls are checked. mingw-w64's
/// GCC checks plain "printf" against the Microsoft runtime, but the engine
/// formats through mingw's own C99 stdio there.
#if defined(__MINGW32__)
#define PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

/// UTF-8 text unit and UTF-16 text unit (Basic Multilingual Plane only).
typedef char UTF8;
typedef std::uint16_t UTF16;
typedef std::uint32_t UTF32;

constexpr U8 U8_MAX = 0xFF;
constexpr U16 U16_MAX = 0xFFFF;
constexpr U32 U32_MAX = 0xFFFFFFFFu;
constexpr S32 S32_MAX = 0x7FFFFFFF;
constexpr S32 S32_MIN = -S32_MAX - 1;
constexpr F32 F32_MAX = 3.402823466e+38F;
constexpr F32 F32_MIN = 1.175494351e-38F;

/// Rounds n up to the next multiple of a power of two.
constexpr U32 alignUp(U32 n, U32 powerOfTwo) { return (n + powerOfTwo - 1) & ~(powerOfTwo - 1); }
