#include "platformWindows/winProcessorRules.h"

#include <mmintrin.h>

#include "dgl/gBitmap.h"
#include "platform/platform.h"

namespace WinProcessor
{
U32 timedClock(U64 counterCycles)
{
   return U16(U32(F64(counterCycles) * 1001.0 * 0.001 * 0.000001 + 0.5));
}

U32 nominalClock(U32 timed)
{
   const S32 t = S32(timed);
   const S32 sixtySixes = ((3 * t + 100) / 200) * 200 / 3;
   const S32 fifties = ((t + 25) / 50) * 50;
   const S32 offFifty = fifties > t ? fifties - t : t - fifties;
   const S32 offSixtySix = sixtySixes > t ? sixtySixes - t : t - sixtySixes;
   if (offFifty < offSixtySix)
      return U32(fifties);
   return sixtySixes == 666 ? 667 : U32(sixtySixes);
}

ClockReport reportClock(const char* name, U32 timed, U32 clock)
{
   ClockReport report;
   if (clock >= 1000)
      dSprintf(report.lines[0], sizeof(report.lines[0]), "   %s, ~%.2f Ghz", name, clock * 0.001);
   else
      dSprintf(report.lines[0], sizeof(report.lines[0]), "   %s, ~%d Mhz", name, S32(clock));
   report.count = 1;
   if (clock != timed)
   {
      if (timed >= 1000)
         dSprintf(report.lines[1], sizeof(report.lines[1]), "     (timed at roughly %.2f Ghz)", timed * 0.001);
      else
         dSprintf(report.lines[1], sizeof(report.lines[1]), "     (timed at roughly %d Mhz)", S32(timed));
      report.count = 2;
   }
   return report;
}
} // namespace WinProcessor

namespace WinImage
{
namespace
{
/// Four bytes from p (any alignment) as the low half of an MMX word.
__m64 loadFour(const U8* p)
{
   S32 word;
   dMemcpy(&word, p, 4);
   return _mm_cvtsi32_si64(word);
}

/// One 24-bit pixel's channels as the low three 16-bit words.
__m64 unpackPixel(const U8* rgb)
{
   return _mm_unpacklo_pi8(_mm_cvtsi32_si64(S32(rgb[0] | rgb[1] << 8 | rgb[2] << 16)), _mm_setzero_si64());
}

/// Two neighbouring 24-bit pixels' sums over their 2 x 2 blocks, rounded and
/// divided by 4, written as 6 bytes.
void averageTwoBlocks(const U8* top, const U8* bottom, U8* out)
{
   const __m64 zero = _mm_setzero_si64();
   const __m64 two = _mm_set1_pi16(2);
   // Pixel p of an output pair covers source pixels 2p and 2p + 1: bytes
   // 0-5 and 6-11 of the row. Each half is summed over its 3 channels.
   U8 result[8];
   for (U32 half = 0; half < 2; half++)
   {
      const U32 at = half * 6;
      const __m64 a = _mm_unpacklo_pi8(loadFour(top + at), zero);
      const __m64 b = _mm_unpacklo_pi8(loadFour(top + at + 3), zero);
      const __m64 c = _mm_unpacklo_pi8(loadFour(bottom + at), zero);
      const __m64 d = _mm_unpacklo_pi8(loadFour(bottom + at + 3), zero);
      const __m64 sum = _mm_add_pi16(_mm_add_pi16(a, b), _mm_add_pi16(c, d));
      const __m64 mean = _mm_srli_pi16(_mm_add_pi16(sum, two), 2);
      const S32 packed = _mm_cvtsi64_si32(_mm_packs_pu16(mean, zero));
      dMemcpy(result + half * 3, &packed, 3);
   }
   dMemcpy(out, result, 6);
}
} // namespace

void rgbLevelMMX(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth)
{
   if (sourceWidth < 4 || sourceHeight < 2)
   {
      GBitmap::portableMipFilters.rgb(source, destination, sourceHeight, sourceWidth);
      return;
   }
   const U32 outWidth = sourceWidth / 2, outHeight = sourceHeight / 2;
   const U32 stride = sourceWidth * 3;
   for (U32 y = 0; y < outHeight; y++)
   {
      const U8* top = source + 2 * y * stride;
      const U8* bottom = top + stride;
      U8* out = destination + y * outWidth * 3;
      U32 x = 0;
      // Pairs of output pixels read 12 source bytes a row (the loads read
      // one byte more, which lies inside the row while a pair follows).
      for (; x + 2 <= outWidth && (x + 2) * 6 + 1 <= stride; x += 2)
         averageTwoBlocks(top + x * 6, bottom + x * 6, out + x * 3);
      for (; x < outWidth; x++)
         for (U32 c = 0; c < 3; c++)
         {
            const U32 l = x * 6 + c, r = l + 3;
            out[x * 3 + c] = U8((top[l] + top[r] + bottom[l] + bottom[r] + 2) >> 2);
         }
   }
   _mm_empty();
}

void rgbToRgb5551MMX(U8* pixels, U32 pixelCount)
{
   // Red, green and blue (each >> 3) times their field's weight, summed by
   // pmaddwd: red << 11 | green << 6 in the low half, blue << 1 in the high.
   const __m64 weights = _mm_set_pi16(0, 2, 64, 2048);
   const __m64 opaque = _mm_set_pi32(1, 1);
   // Each pair is read whole before its words are written: word i ends
   // before pixel i + 1 starts, so the front of the buffer is free.
   U32 i = 0;
   for (; i + 2 <= pixelCount; i += 2)
   {
      const __m64 first = _mm_madd_pi16(_mm_srli_pi16(unpackPixel(pixels + i * 3), 3), weights);
      const __m64 second = _mm_madd_pi16(_mm_srli_pi16(unpackPixel(pixels + i * 3 + 3), 3), weights);
      const __m64 words =
         _mm_or_si64(_mm_add_pi32(_mm_unpacklo_pi32(first, second), _mm_unpackhi_pi32(first, second)), opaque);
      const U16 pair[2] = {U16(_mm_cvtsi64_si32(words)), U16(_mm_cvtsi64_si32(_mm_srli_si64(words, 32)))};
      dMemcpy(pixels + i * 2, pair, 4);
   }
   _mm_empty();
   if (i < pixelCount)
   {
      const U8* rgb = pixels + i * 3;
      const U16 word = U16((rgb[0] >> 3) << 11 | (rgb[1] >> 3) << 6 | (rgb[2] >> 3) << 1 | 1);
      dMemcpy(pixels + i * 2, &word, 2);
   }
}
} // namespace WinImage
