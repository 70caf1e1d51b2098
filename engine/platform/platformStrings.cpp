// The "d" wrappers over the C library. Most forward unchanged; those with
// behaviour of their own are at the end of the file.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/platform.h"
#include "platform/numberText.h"

void* dMalloc(dsize_t size) { return std::malloc(size); }
void dFree(void* ptr) { std::free(ptr); }
void* dRealloc(void* ptr, dsize_t size) { return std::realloc(ptr, size); }
void* dRawMalloc(dsize_t size) { return std::malloc(size); }
void dRawFree(void* ptr) { std::free(ptr); }

S32 dMemcmp(const void* a, const void* b, dsize_t size)
{
   const int r = std::memcmp(a, b, size);
   return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

char* dStrcat(char* dst, const char* src) { return std::strcat(dst, src); }
char* dStrncat(char* dst, const char* src, dsize_t n) { return std::strncat(dst, src, n); }
S32 dStrcmp(const char* a, const char* b) { return std::strcmp(a, b); }
S32 dStrcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }
S32 dStrncmp(const char* a, const char* b, dsize_t n) { return std::strncmp(a, b, n); }
S32 dStrncasecmp(const char* a, const char* b, dsize_t n) { return strncasecmp(a, b, n); }
char* dStrcpy(char* dst, const char* src) { return std::strcpy(dst, src); }
char* dStrncpy(char* dst, const char* src, dsize_t n) { return std::strncpy(dst, src, n); }
char* dStrchr(char* s, int c) { return std::strchr(s, c); }
const char* dStrchr(const char* s, int c) { return std::strchr(s, c); }
char* dStrrchr(char* s, int c) { return std::strrchr(s, c); }
const char* dStrrchr(const char* s, int c) { return std::strrchr(s, c); }
dsize_t dStrspn(const char* s, const char* accept) { return std::strspn(s, accept); }
dsize_t dStrcspn(const char* s, const char* reject) { return std::strcspn(s, reject); }
char* dStrstr(char* s, const char* pattern) { return std::strstr(s, pattern); }
const char* dStrstr(const char* s, const char* pattern) { return std::strstr(s, pattern); }
char* dStrtok(char* s, const char* delims) { return std::strtok(s, delims); }

namespace
{
/// The C classifiers take a byte value or EOF; a plain char above 127 arrives
/// negative, so it is folded back to its byte first.
int classifierArgument(int c) { return (c < 0 && c >= -128) ? int(static_cast<unsigned char>(c)) : c; }
} // namespace

S32 dIsalnum(int c) { return std::isalnum(classifierArgument(c)) ? 1 : 0; }
S32 dIsalpha(int c) { return std::isalpha(classifierArgument(c)) ? 1 : 0; }
S32 dIsspace(int c) { return std::isspace(classifierArgument(c)) ? 1 : 0; }
S32 dIsdigit(int c) { return std::isdigit(classifierArgument(c)) ? 1 : 0; }

S32 dPrintf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const S32 n = std::vfprintf(stdout, format, args);
   va_end(args);
   return n;
}

S32 dVprintf(const char* format, va_list args) { return std::vfprintf(stdout, format, args); }

S32 dSprintf(char* buffer, dsize_t size, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const S32 n = std::vsnprintf(buffer, size, format, args);
   va_end(args);
   return n;
}

S32 dVsprintf(char* buffer, dsize_t size, const char* format, va_list args)
{
   return std::vsnprintf(buffer, size, format, args);
}

void dQsort(void* base, dsize_t count, dsize_t elementSize, int (*compare)(const void*, const void*))
{
   std::qsort(base, count, elementSize, compare);
}

void dFflushStdout() { std::fflush(stdout); }
void dFflushStderr() { std::fflush(stderr); }

S32 dAtoi(const char* s) { return S32(NumberText::parseLong(s)); }
F32 dAtof(const char* s) { return F32(NumberText::parseFloat(s)); }

// ---- wrappers with behaviour of their own --------------------------------

char* dStrToUpper(char* s)
{
   if (s)
      for (char* p = s; *p; ++p)
         *p = char(std::toupper(static_cast<unsigned char>(*p)));
   return s;
}

char* dStrToLower(char* s)
{
   if (s)
      for (char* p = s; *p; ++p)
         *p = char(std::tolower(static_cast<unsigned char>(*p)));
   return s;
}

const char* dStristr(const char* text, const char* pattern)
{
   if (!text || !pattern || !*pattern)
      return text;
   // Compare folded characters in place rather than copying both texts:
   // the answer is the same offset into the given text.
   const dsize_t patternLength = std::strlen(pattern);
   for (const char* p = text; *p; ++p)
      if (strncasecmp(p, pattern, patternLength) == 0)
         return p;
   return nullptr;
}

char* dStristr(char* text, const char* pattern)
{
   return const_cast<char*>(dStristr(static_cast<const char*>(text), pattern));
}

namespace
{
/// Appends the va_list texts after the first `used` characters, within size-1.
char* appendTexts(char* dst, dsize_t size, dsize_t used, va_list args)
{
   if (size == 0)
      return dst;
   for (const char* s = va_arg(args, const char*); s; s = va_arg(args, const char*))
      while (*s && used + 1 < size)
         dst[used++] = *s++;
   dst[used] = '\0';
   return dst;
}
} // namespace

char* dStrcatl(char* dst, dsize_t size, ...)
{
   va_list args;
   va_start(args, size);
   const dsize_t used = size ? strnlen(dst, size - 1) : 0;
   appendTexts(dst, size, used, args);
   va_end(args);
   return dst;
}

char* dStrcpyl(char* dst, dsize_t size, ...)
{
   va_list args;
   va_start(args, size);
   appendTexts(dst, size, 0, args);
   va_end(args);
   return dst;
}

char* dStrcpyBounded(char* dst, dsize_t size, const char* src)
{
   if (size == 0)
      return dst;
   dsize_t i = 0;
   for (; src[i] && i + 1 < size; ++i)
      dst[i] = src[i];
   dst[i] = '\0';
   return dst;
}

bool dAtob(const char* s)
{
   if (strcasecmp(s, "true") == 0)
      return true;
   return NumberText::parseFloat(s) != 0.0;
}

namespace
{
/// Skips a leading "0x" or "0X".
const char* skipHexPrefix(const char* s)
{
   return (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? s + 2 : s;
}

/// Value of a hex digit, or -1.
int hexDigitValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   const char u = char(std::toupper(static_cast<unsigned char>(c)));
   if (u >= 'A' && u <= 'F')
      return u - 'A' + 10;
   return -1;
}
} // namespace

S32 dAtoiHex(const char* s)
{
   U32 value = 0;
   for (const char* p = skipHexPrefix(s); hexDigitValue(*p) >= 0; ++p)
      value = (value << 4) | U32(hexDigitValue(*p));
   return S32(value);
}

bool dIsHexString(const char* s)
{
   for (const char* p = skipHexPrefix(s); *p; ++p)
      if (hexDigitValue(*p) < 0)
         return false;
   return true;
}

namespace
{
/// Skips one conversion after its '%': flags, width, length, the letter and a
/// scan set (whose ']' may come first), so a '%' inside a set is not counted.
const char* skipConversion(const char* p)
{
   while (*p == '*' || dIsdigit(*p) || (*p && std::strchr("hljztLqm", *p)))
      ++p;
   if (*p != '[')
      return *p ? p + 1 : p;
   ++p;
   if (*p == '^')
      ++p;
   if (*p == ']')
      ++p;
   while (*p && *p != ']')
      ++p;
   return *p ? p + 1 : p;
}

/// Conversions of a scanf format that store through a pointer: "%%" is a
/// literal percent sign and "%*..." scans without storing.
int countScanPointers(const char* format)
{
   int count = 0;
   const char* p = format;
   while ((p = std::strchr(p, '%')) != nullptr)
   {
      ++p;
      if (*p == '%')
      {
         ++p;
         continue;
      }
      if (*p && *p != '*')
         ++count;
      p = skipConversion(p);
   }
   return count;
}
} // namespace

S32 dSscanf(const char* text, const char* format, ...)
{
   constexpr int MaxConversions = 20;
   // Only as many pointers as the format stores through are read from the
   // caller's list, so none is taken that the caller did not pass.
   const int conversions = countScanPointers(format);
   if (conversions == 0 || conversions > MaxConversions)
      return 0;

   void* pointers[MaxConversions] = {};
   va_list args;
   va_start(args, format);
   for (int i = 0; i < conversions; ++i)
      pointers[i] = va_arg(args, void*);
   va_end(args);

   // sscanf reads only as many pointers as the format converts; the rest are null.
   return std::sscanf(text, format, pointers[0], pointers[1], pointers[2], pointers[3], pointers[4],
                      pointers[5], pointers[6], pointers[7], pointers[8], pointers[9], pointers[10],
                      pointers[11], pointers[12], pointers[13], pointers[14], pointers[15],
                      pointers[16], pointers[17], pointers[18], pointers[19]);
}
