// Processor-specific routines of the math table (x86) and the processor
// identification used by processor detection at start-up.
#include "math/mMathFn.h"

#include "math/mMatrix.h"
#include "platform/platform.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
#if defined(__x86_64__)
// One 64-bit multiply and divide; |a x b| < 2^62, so the quotient always
// fits and idiv cannot fault.
S32 x86MulDivSigned(S32 a, S32 b, S32 c)
{
   if (c == 0)
      return 0;
   S64 quotient;
   S64 high;
   asm("imulq %[b]\n\t"
       "idivq %[c]"
       : "=a"(quotient), "=&d"(high)
       : "a"(S64(a)), [b] "r"(S64(b)), [c] "r"(S64(c))
       : "cc");
   return S32(quotient);
}

U32 x86MulDivUnsigned(U32 a, U32 b, U32 c)
{
   if (c == 0)
      return 0;
   U64 quotient;
   U64 high;
   asm("mulq %[b]\n\t"
       "divq %[c]"
       : "=a"(quotient), "=&d"(high)
       : "a"(U64(a)), [b] "r"(U64(b)), [c] "r"(U64(c))
       : "cc");
   return U32(quotient);
}
#endif

#if defined(__SSE__)
// Each output row is A(r,0) B0 + A(r,1) B1 + A(r,2) B2 + A(r,3) B3 with
// four-wide operations. B is loaded whole and each row of A is read before
// its output row is stored, so out may be a or b. Unaligned loads and
// stores: no alignment is asked of the matrices.
void sseMultiplyMatrices(const Matrix4F& a, const Matrix4F& b, Matrix4F& out)
{
   const __m128 b0 = _mm_loadu_ps(b.m + 0);
   const __m128 b1 = _mm_loadu_ps(b.m + 4);
   const __m128 b2 = _mm_loadu_ps(b.m + 8);
   const __m128 b3 = _mm_loadu_ps(b.m + 12);
   for (U32 r = 0; r < 4; r++)
   {
      const F32* rowA = a.m + 4 * r;
      __m128 row = _mm_mul_ps(_mm_set1_ps(rowA[0]), b0);
      row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(rowA[1]), b1));
      row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(rowA[2]), b2));
      row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(rowA[3]), b3));
      _mm_storeu_ps(out.m + 4 * r, row);
   }
}
#endif
} // namespace

bool MathRoutines::installMulDiv64()
{
#if defined(__x86_64__)
   mulDivSigned = x86MulDivSigned;
   mulDivUnsigned = x86MulDivUnsigned;
   return true;
#else
   return false;
#endif
}

bool MathRoutines::installSSE()
{
#if defined(__SSE__)
   multiplyMatrices = sseMultiplyMatrices;
   return true;
#else
   return false;
#endif
}

void probeProcessor(char* vendor, U32 vendorSize, U32& signature, U32& features)
{
#if defined(__i386__) || defined(__x86_64__)
   U32 eax, ebx, ecx, edx;
   // Zero when the identification flag (bit 21) cannot be toggled.
   if (__get_cpuid_max(0, nullptr) == 0)
      return;

   __cpuid(0, eax, ebx, ecx, edx);
   char text[13];
   dMemcpy(text + 0, &ebx, 4);
   dMemcpy(text + 4, &edx, 4);
   dMemcpy(text + 8, &ecx, 4);
   text[12] = '\0';
   if (vendor && vendorSize > 0)
      dStrcpyBounded(vendor, vendorSize, text);

   __cpuid(1, eax, ebx, ecx, edx);
   signature = eax & 0xFF0;
   features = edx;

   if (U32(__get_cpuid_max(0x80000000, nullptr)) > 0x80000000u)
   {
      __cpuid(0x80000001, eax, ebx, ecx, edx);
      features |= edx & 0x80000000u;
   }
#endif
}
