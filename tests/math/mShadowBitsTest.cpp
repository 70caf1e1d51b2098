/*
 * Checks the two routines that turn a square 1-bit shadow bitmap into one byte per pixel: a plain
 * expansion to 0 or 255, and a 3x3 weighted blur. Test bitmaps are described by a function of x
 * and y, which makeBits packs into bits. The blur is held first against values worked out by hand,
 * then against referenceBlur, a slow model that sums the neighbours of each pixel. Output buffers
 * are filled with a marker value beforehand, so bytes left unwritten, or written when a size is
 * refused, can be seen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "math/mRandom.h"
#include "math/mShadowBits.h"

namespace
{
// The smallest non-zero size that both routines accept, as they need a multiple of 32.
constexpr U32 Dim = 32;
constexpr U32 Pixels = Dim * Dim;

/// A dim x dim 1-bit bitmap with pixel (x, y) set where covered(x, y) says so.
std::vector<U8> makeBits(U32 dim, const std::function<bool(U32, U32)>& covered)
{
   // Pixels are packed row after row, lowest bit first. At dim 32, pixel (13, 17) has index 17 *
   // 32 + 13 = 557, which is bit 5 of byte 69.
   std::vector<U8> bits(dim * dim / 8, 0);
   for (U32 y = 0; y < dim; y++)
      for (U32 x = 0; x < dim; x++)
         if (covered(x, y))
            bits[(y * dim + x) / 8] |= U8(1 << (x % 8));
   return bits;
}

// The index is signed so that a position before the bitmap arrives as a negative number; positions
// outside either end read as clear.
bool pixelSet(const std::vector<U8>& bits, S64 index)
{
   if (index < 0 || index >= S64(bits.size() * 8))
      return false;
   return (bits[index / 8] >> (index % 8)) & 1;
}

/// Pixel-by-pixel blur over the bitmap as one continuous run of bits.
std::vector<U8> referenceBlur(const std::vector<U8>& bits, U32 dim)
{
   // The weights add up to 255 (4 * 17 + 4 * 34 + 51), so a fully covered neighbourhood gives 255
   // and the sum always fits in a byte.
   static const U32 weights[3][3] = {{17, 34, 17}, {34, 51, 34}, {17, 34, 17}};
   std::vector<U8> out(dim * dim, 0);
   const S64 firstCentre = dim;
   // Row 0, the last row and the final 16 pixels of the row before it get no blur and stay 0. For
   // dim 32 the end is 32 * 31 - 16 = 976, which is row 30, x 16.
   const S64 endCentre = S64(dim) * (dim - 1) - 16;
   for (S64 c = firstCentre; c < endCentre; c++)
   {
      U32 sum = 0;
      for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++)
         {
            // The very first centre pixel has no left neighbours.
            if (c == firstCentre && dx < 0)
               continue;
            // Neighbours are found by linear index, so the left neighbour of x = 0 is the last
            // pixel of the row above. The cast to S64 keeps the offset negative for dy = -1; an
            // unsigned product would wrap.
            sum += weights[dy + 1][dx + 1] * pixelSet(bits, c + dy * S64(dim) + dx);
         }
      out[c] = U8(sum);
   }
   return out;
}

std::vector<U8> blur(const std::vector<U8>& bits, U32 dim)
{
   std::vector<U8> out(dim * dim, 0xAA); // every byte must be written
   blurShadowBits(bits.data(), out.data(), dim);
   return out;
}

TEST(ShadowBits, ExpandTurnsEachBitIntoAByte)
{
   struct Case
   {
      const char* name;
      std::function<bool(U32, U32)> covered;
   };
   const Case cases[] = {
      {"all clear", [](U32, U32) { return false; }},
      {"all set", [](U32, U32) { return true; }},
      {"checkerboard", [](U32 x, U32 y) { return (x + y) % 2 == 0; }},
      {"one pixel per nibble position", [](U32 x, U32 y) { return x % 4 == y % 4; }},
   };
   for (const Case& c : cases)
   {
      const std::vector<U8> bits = makeBits(Dim, c.covered);
      // 0x55 is neither of the two valid results, so a skipped byte fails the comparison.
      std::vector<U8> out(Pixels, 0x55);
      expandShadowBits(bits.data(), out.data(), Dim);
      for (U32 i = 0; i < Pixels; i++)
         ASSERT_EQ(out[i], c.covered(i % Dim, i / Dim) ? 0xFF : 0x00) << c.name << " pixel " << i;
   }
}

TEST(ShadowBits, BlurOfTheDocumentedBitmaps)
{
   const std::vector<U8> clear = makeBits(Dim, [](U32, U32) { return false; });
   EXPECT_EQ(blur(clear, Dim), std::vector<U8>(Pixels, 0));

   const std::vector<U8> full = blur(makeBits(Dim, [](U32, U32) { return true; }), Dim);
   for (U32 i = 0; i < Pixels; i++)
   {
      const U32 row = i / Dim, x = i % Dim;
      // The pixel at row 1, x 0 loses its three left weights: 255 - (17 + 34 + 17) = 187.
      U8 expected = 255;
      if (row == 0 || row == Dim - 1 || (row == Dim - 2 && x >= Dim - 16))
         expected = 0;
      else if (row == 1 && x == 0)
         expected = 187; // its left neighbours count as clear
      ASSERT_EQ(full[i], expected) << "row " << row << " x " << x;
   }

   // Far enough from the edges that all nine pixels around the dot are blurred. Since the weights
   // are symmetric, each output equals the weight at its offset.
   const U32 cx = 13, cy = 17;
   const std::vector<U8> dot = blur(makeBits(Dim, [&](U32 x, U32 y) { return x == cx && y == cy; }), Dim);
   struct Around
   {
      int dx, dy;
      U8 value;
   };
   const Around around[] = {
      {0, 0, 51},   {-1, 0, 34},  {1, 0, 34},  {0, -1, 34}, {0, 1, 34},
      {-1, -1, 17}, {1, -1, 17},  {-1, 1, 17}, {1, 1, 17},  {2, 0, 0},
   };
   for (const Around& a : around)
      EXPECT_EQ(dot[(cy + a.dy) * Dim + cx + a.dx], a.value) << a.dx << "," << a.dy;
   U32 total = 0;
   for (U8 v : dot)
      total += v;
   EXPECT_EQ(total, 255u); // nothing else is touched
}

TEST(ShadowBits, BlurMatchesAPixelByPixelModel)
{
   struct Case
   {
      const char* name;
      U32 dim;
      std::function<bool(U32, U32)> covered;
   };
   // A fixed seed gives the same noise on each run. The 32-pixel case uses just the first 1024
   // entries.
   MRandomLCG rng(4242);
   std::vector<bool> noise(64 * 64);
   for (size_t i = 0; i < noise.size(); i++)
      noise[i] = rng.nextInt() % 3 == 0;
   const Case cases[] = {
      // Row ends take their side neighbours from the rows beside them.
      {"first and last columns", Dim, [](U32 x, U32) { return x == 0 || x == Dim - 1; }},
      {"nibble and byte boundaries", Dim, [](U32 x, U32) { return x % 4 == 3 || x % 8 == 4; }},
      {"bottom rows", Dim, [](U32, U32 y) { return y >= Dim - 3; }},
      {"noise 32", 32, [&](U32 x, U32 y) { return bool(noise[y * 32 + x]); }},
      {"noise 64", 64, [&](U32 x, U32 y) { return bool(noise[y * 64 + x]); }},
   };
   for (const Case& c : cases)
   {
      const std::vector<U8> bits = makeBits(c.dim, c.covered);
      const std::vector<U8> got = blur(bits, c.dim);
      const std::vector<U8> want = referenceBlur(bits, c.dim);
      for (U32 i = 0; i < c.dim * c.dim; i++)
         ASSERT_EQ(got[i], want[i]) << c.name << " row " << i / c.dim << " x " << i % c.dim;
   }
}

TEST(ShadowBits, SizesThatAreNotMultiplesOf32AreRefused)
{
   // Both buffers are sized for 64x64, so even a wrongly accepted 33 (1089 output bytes) would
   // show as changed bytes within the buffer.
   std::vector<U8> bits(64 * 64 / 8, 0xFF);
   for (U32 dim : {0u, 8u, 33u})
   {
      std::vector<U8> out(64 * 64, 0x77);
      expandShadowBits(bits.data(), out.data(), dim);
      blurShadowBits(bits.data(), out.data(), dim);
      EXPECT_EQ(out, std::vector<U8>(64 * 64, 0x77)) << dim;
   }
}
} // namespace
