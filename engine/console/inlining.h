// Inlining of the interpreter's hot helpers (argument pushes, frame pushes,
// selections in its loop) whatever the compiler makes of the loop's size,
// and their rare paths kept out of it.
#pragma once

#if defined(__GNUC__)
#define INTERP_INLINE inline __attribute__((always_inline))
#define INTERP_NOINLINE __attribute__((noinline))
#else
#define INTERP_INLINE inline
#define INTERP_NOINLINE
#endif
