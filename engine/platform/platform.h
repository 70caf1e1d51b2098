// The platform interface: the only way the engine reaches the C library and
// the operating system.
//
// Concepts:
// - The "d" routines wrap the C library so that each platform can supply its
//   own versions. Most forward unchanged; the few with behaviour of their own
//   (dAtob, dAtoiHex, dStristr, dStrcatl, dSscanf ...) say so below.
// - Platform:: holds the clocks. Real time is milliseconds since the first
//   reading; virtual (game) time is advanced once per frame by the frame.
// - Thread, Mutex (recursive), Semaphore and ThreadStorage live in
//   platform/threads.h; the Linux implementation is in platformX86UNIX.
//
// Rules: every text is a NUL-terminated byte string; case-insensitive
// comparisons fold ASCII letters only.
#pragma once

#include <cstdarg>
#include <cstring>

#include "platform/types.h"

// ---- memory -------------------------------------------------------------
void* dMalloc(dsize_t size);
void dFree(void* ptr);
void* dRealloc(void* ptr, dsize_t size);
/// The second allocator pair, used by the memory tracker and the Unix services.
void* dRawMalloc(dsize_t size);
void dRawFree(void* ptr);
// The byte copies and dStrlen forward inline: the interpreter and the string
// code call them for nearly every value they move.
inline void* dMemcpy(void* dst, const void* src, dsize_t size) { return std::memcpy(dst, src, size); }
inline void* dMemmove(void* dst, const void* src, dsize_t size) { return std::memmove(dst, src, size); }
inline void* dMemset(void* dst, int c, dsize_t size) { return std::memset(dst, c, size); }
/// memcmp with the result folded to -1, 0 or 1.
S32 dMemcmp(const void* a, const void* b, dsize_t size);

// ---- strings ------------------------------------------------------------
char* dStrcat(char* dst, const char* src);
char* dStrncat(char* dst, const char* src, dsize_t n);
S32 dStrcmp(const char* a, const char* b);
S32 dStrcasecmp(const char* a, const char* b);
S32 dStrncmp(const char* a, const char* b, dsize_t n);
S32 dStrncasecmp(const char* a, const char* b, dsize_t n);
char* dStrcpy(char* dst, const char* src);
char* dStrncpy(char* dst, const char* src, dsize_t n);
inline dsize_t dStrlen(const char* s) { return std::strlen(s); }
char* dStrchr(char* s, int c);
const char* dStrchr(const char* s, int c);
char* dStrrchr(char* s, int c);
const char* dStrrchr(const char* s, int c);
dsize_t dStrspn(const char* s, const char* accept);
dsize_t dStrcspn(const char* s, const char* reject);
char* dStrstr(char* s, const char* pattern);
const char* dStrstr(const char* s, const char* pattern);
char* dStrtok(char* s, const char* delims);

/// Upper- / lower-cases in place; returns the same text (none for none).
char* dStrToUpper(char* s);
char* dStrToLower(char* s);
/// Case-insensitive strstr; no text, no pattern or an empty pattern gives the text.
char* dStristr(char* text, const char* pattern);
const char* dStristr(const char* text, const char* pattern);
/// Appends the texts (list ended by nullptr) using at most size-1 characters in all.
char* dStrcatl(char* dst, dsize_t size, ...);
/// Copies the texts (list ended by nullptr) from the start, same limit.
char* dStrcpyl(char* dst, dsize_t size, ...);

/// Copies at most size-1 bytes and always terminates (size 0 writes nothing).
char* dStrcpyBounded(char* dst, dsize_t size, const char* src);

S32 dIsalnum(int c);
S32 dIsalpha(int c);
S32 dIsspace(int c);
S32 dIsdigit(int c);

// ---- conversions --------------------------------------------------------
/// Decimal leading number; 0 when there is none.
S32 dAtoi(const char* s);
F32 dAtof(const char* s);
/// "true" in any case, or a leading number other than 0.
bool dAtob(const char* s);
/// Hex digits after an optional "0x", stopping at the first other character.
S32 dAtoiHex(const char* s);
/// Every character after an optional "0x" is a hex digit (true for none).
bool dIsHexString(const char* s);
/// sscanf that passes exactly as many pointers as the format has conversions
/// (0 and more than 20 conversions scan nothing).
S32 dSscanf(const char* text, const char* format, ...);

// ---- formatted output ---------------------------------------------------
S32 dPrintf(const char* format, ...) PRINTF_FORMAT(1, 2);
S32 dVprintf(const char* format, va_list args);
/// vsnprintf into a buffer of the given size (always terminated when size > 0).
S32 dSprintf(char* buffer, dsize_t size, const char* format, ...) PRINTF_FORMAT(3, 4);
S32 dVsprintf(char* buffer, dsize_t size, const char* format, va_list args);
void dQsort(void* base, dsize_t count, dsize_t elementSize, int (*compare)(const void*, const void*));
void dFflushStdout();
void dFflushStderr();

// ---- time ---------------------------------------------------------------
struct LocalTime
{
   U8 sec;
   U8 min;
   U8 hour;
   U8 month;    ///< 0 to 11
   U8 monthday; ///< 1 to 31
   U8 weekday;  ///< 0 Sunday to 6
   U16 year;    ///< years since 1900
   U16 yearday; ///< 0 to 365
   bool isDST;
};

namespace Platform
{
/// Milliseconds since the first call (which sets the base); wraps after ~49.7 days.
U32 getRealMilliseconds();
U32 getVirtualMilliseconds();
/// Advances the virtual clock; called once per time event.
void advanceTime(U32 ms);
/// Wall-clock seconds since the epoch.
S32 getTime();
void getLocalTime(LocalTime& out);
void sleep(U32 ms);
/// Hands the heap's free pages back to the system. The allocator keeps what
/// is freed for later blocks, so after a level's objects are gone the
/// process would stay as large as at the level's peak.
void releaseFreedMemory();
/// Fills buffer with bytes from the system's random source (for secrets
/// such as connection keys); false when the source fails.
bool getSystemRandomBytes(void* buffer, U32 size);
/// The executable's file name recorded at start-up, interned ("" before).
const char* getExecutableName();
/// The scripts' quit: code becomes the application object's exit status;
/// with a window an SDL quit event (the main loop ends and the program
/// shuts down in order), without one the platform's way out (a dedicated
/// server leaves its main loop; otherwise the process ends with code).
/// While a journal plays with a window, only the status is set: the quit
/// recorded in the journal ends the playback where the recorded run ended.
void postQuitMessage(S32 code);
} // namespace Platform
