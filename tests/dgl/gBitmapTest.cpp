// GBitmap: level layout, level filters, pixel access, copies and conversions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitmapTestSupport.h"
#include "dgl/gBitmap.h"

using namespace bitmapTest;

namespace
{
// Packs red into bits 11 to 15, green into 6 to 10, blue into 1 to 5 and alpha into bit 0. Nothing
// is masked, so colours must be 0 to 31 and alpha 0 or 1, or they spill into the neighbouring
// field. word5551(1, 2, 3, 1) is 2048 + 128 + 6 + 1 = 0x0887.
U16 word5551(U32 r, U32 g, U32 b, U32 a) { return U16((r << 11) | (g << 6) | (b << 1) | a); }

// Puts the low byte first, so 0x0887 becomes 0x87, 0x08 whatever the byte order of the machine
// running the test.
std::vector<U8> bytesOfWords(std::initializer_list<U16> words)
{
   std::vector<U8> bytes;
   for (U16 w : words)
   {
      bytes.push_back(U8(w & 0xFF));
      bytes.push_back(U8(w >> 8));
   }
   return bytes;
}

TEST(GBitmapLayout, LevelsFollowEachOtherDownToOneByOne)
{
   struct Case
   {
      const char* label;
      U32 width, height;
      bool extrude;
      TextureFormat format;
      std::vector<U32> offsets;
      U32 byteSize;
   };
   // Each level halves both sides, never below 1, and starts where the one before ends. For 2x8
   // RGB the levels are 2x8, 1x4, 1x2 and 1x1, or 48, 12, 6 and 3 bytes, which gives offsets 0,
   // 48, 60, 66 and a total of 69. DXT levels smaller than 4x4 still take a whole block: 8x8 DXT1
   // is 32 + 8 + 8 + 8 = 56 bytes. At 16384 wide the fourteenth level is still 2 pixels wide, so
   // the total ends at 32764 + 2.
   const Case cases[] = {
      {"4x4 RGB", 4, 4, true, TextureFormat::RGB, {0, 48, 60}, 63},
      {"1x1 gets two levels", 1, 1, true, TextureFormat::RGB, {0, 3}, 6},
      {"2x8 RGB", 2, 8, true, TextureFormat::RGB, {0, 48, 60, 66}, 69},
      {"without levels", 3, 5, false, TextureFormat::RGBA, {0}, 60},
      {"RGB5551", 4, 2, true, TextureFormat::RGB5551, {0, 16, 20}, 22},
      {"DXT1 in whole blocks", 8, 8, true, TextureFormat::DXT1, {0, 32, 40, 48}, 56},
      {"DXT5 in whole blocks", 4, 4, true, TextureFormat::DXT5, {0, 16, 32}, 48},
      {"8192 wide: the fourteen slots exactly", 8192, 1, true, TextureFormat::Alpha,
       {0, 8192, 12288, 14336, 15360, 15872, 16128, 16256, 16320, 16352, 16368, 16376, 16380, 16382}, 16383},
      {"16384 wide stops at fourteen levels", 16384, 1, true, TextureFormat::Alpha,
       {0, 16384, 24576, 28672, 30720, 31744, 32256, 32512, 32640, 32704, 32736, 32752, 32760, 32764}, 32766},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap(c.width, c.height, c.extrude, c.format);
      ASSERT_EQ(bitmap.numMipLevels, c.offsets.size());
      // Runs over the slots past the last level as well, which must hold NoOffset and not a stale
      // or zero offset.
      for (U32 i = 0; i < GBitmap::MaxMipLevels; i++)
         EXPECT_EQ(bitmap.mipLevelOffsets[i], i < c.offsets.size() ? c.offsets[i] : GBitmap::NoOffset) << i;
      EXPECT_EQ(bitmap.byteSize, c.byteSize);
      EXPECT_FALSE(bitmap.isCubemap);
      for (U32 face : bitmap.faceOffsets)
         EXPECT_EQ(face, GBitmap::NoOffset);
      EXPECT_EQ(levelBytes(bitmap, 0), std::vector<U8>(bitmap.getLevelSize(0), 255)) << "new bytes are 255";
      // Asks for the level just past the last one; the answer must be null, not a pointer to the
      // end of the buffer.
      EXPECT_EQ(bitmap.getBits(U32(c.offsets.size())), nullptr);
   }
}

TEST(GBitmapLayout, ReallocatingKeepsTheBytesThatFitAndEmptyingClearsTheImage)
{
   GBitmap bitmap(2, 2, false, TextureFormat::RGB);
   setLevel(bitmap, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
   // The same size with levels needs 12 + 3 bytes. The first 12 are carried over, while the new
   // 1x1 level keeps the 255 fill: allocate makes room for levels but does not filter them.
   bitmap.allocate(2, 2, true, TextureFormat::RGB);
   EXPECT_EQ(bitmap.numMipLevels, 2u);
   EXPECT_EQ(levelBytes(bitmap, 0), (std::vector<U8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
   EXPECT_EQ(levelBytes(bitmap, 1), (std::vector<U8>{255, 255, 255}));

   bitmap.setPalette(new GPalette);
   bitmap.hasPrebuiltLevels = true;
   bitmap.deleteImage();
   EXPECT_EQ(bitmap.pixels, nullptr);
   EXPECT_EQ(bitmap.palette, nullptr);
   // One sum checks four fields that should each be zero.
   EXPECT_EQ(bitmap.byteSize + bitmap.width + bitmap.height + bitmap.numMipLevels, 0u);
   EXPECT_FALSE(bitmap.hasPrebuiltLevels);
   EXPECT_EQ(bitmap.internalFormat, TextureFormat::RGB) << "format and bytes per pixel stay";
   EXPECT_EQ(bitmap.bytesPerPixel, 3u);
   EXPECT_EQ(bitmap.getBits(0), nullptr);

   // 65536 * 65536 * 4 is 2^34 bytes, which wraps to 0 in 32 bits, so the size has to be checked
   // in a wider type or before multiplying. The refused call leaves the emptied bitmap empty.
   EXPECT_FALSE(bitmap.allocate(65536, 65536, false, TextureFormat::RGBA)) << "16 GB does not fit a bitmap";
   EXPECT_EQ(bitmap.pixels, nullptr);
   EXPECT_EQ(bitmap.width, 0u);
}

TEST(GBitmapLayout, CopiesAreDeepWithTheirOwnPalette)
{
   GBitmap source(2, 1, true, TextureFormat::Palettized);
   setLevel(source, 0, {7, 9});
   GPalette* palette = new GPalette;
   palette->paletteType = 1;
   palette->colors[9] = {1, 2, 3, 4};
   source.setPalette(palette);

   GBitmap copy(source);
   // Changing the source after the copy would show any pixels or palette the two still shared.
   source.pixels[0] = 0;
   source.palette->colors[9] = {};
   EXPECT_EQ(levelBytes(copy, 0), (std::vector<U8>{7, 9}));
   EXPECT_EQ(copy.numMipLevels, 2u);
   EXPECT_EQ(copy.mipLevelOffsets[1], 2u);
   ASSERT_NE(copy.palette, nullptr);
   EXPECT_NE(copy.palette, source.palette);
   EXPECT_EQ(copy.palette->paletteType, 1u);
   EXPECT_EQ(copy.palette->colors[9], (ColorI{1, 2, 3, 4}));
}

struct FilterCase
{
   const char* label;
   TextureFormat format;
   U32 width, height;
   std::vector<U8> level0;
   std::vector<U8> level1;
};

TEST(GBitmapMipChain, EachFormatFiltersItsOwnWay)
{
   // Most averages round: the first red is (10 + 11 + 12 + 13 + 2) >> 2 = 12. RGB5551 drops the
   // remainder: red 1, 0, 1, 1 gives 3 >> 2 = 0, where rounding would give 1. Palettized bytes are
   // indices, whose mean would name an unrelated colour, so level 1 is filled with index 0. For
   // RGB565 and DXT1, level 0 is zero and level 1 stays 255, which shows that nothing was computed
   // from it.
   const FilterCase cases[] = {
      {"RGB: rounded mean of each 2x2 block", TextureFormat::RGB, 2, 2,
       {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}, {12, 22, 32}},
      {"BGR like RGB", TextureFormat::BGR, 2, 2, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 2}, {0, 0, 1}},
      {"RGB one row high: the row stands in for the row below", TextureFormat::RGB, 2, 1,
       {10, 0, 255, 13, 1, 255}, {12, 1, 255}},
      {"RGB one pixel wide: mean of two rows", TextureFormat::RGB, 1, 2, {10, 0, 1, 15, 1, 2}, {13, 1, 2}},
      {"RGBA per channel", TextureFormat::RGBA, 2, 2,
       {0, 0, 0, 0, 4, 4, 4, 4, 0, 0, 0, 255, 4, 4, 4, 255}, {2, 2, 2, 129}},
      {"BGRA like RGBA", TextureFormat::BGRA, 2, 1, {1, 2, 3, 4, 3, 4, 5, 6}, {2, 3, 4, 5}},
      {"palettized levels are index 0", TextureFormat::Palettized, 2, 2, {5, 6, 7, 8}, {0}},
      {"one-byte formats average too", TextureFormat::Alpha, 2, 2, {0, 1, 1, 1}, {1}},
      {"intensity", TextureFormat::Intensity, 2, 2, {100, 200, 100, 200}, {150}},
      {"luminance", TextureFormat::Luminance, 1, 2, {100, 201}, {151}},
      {"RGB5551: field sums shifted right by 2, alpha 0", TextureFormat::RGB5551, 4, 2,
       bytesOfWords({word5551(31, 0, 4, 1), word5551(31, 0, 4, 1), word5551(1, 2, 3, 1), word5551(0, 0, 0, 0),
                     word5551(31, 0, 4, 1), word5551(31, 0, 4, 1), word5551(1, 2, 3, 1), word5551(1, 1, 1, 1)}),
       bytesOfWords({word5551(31, 0, 4, 0), word5551(0, 1, 1, 0)})},
      {"RGB5551 one pixel wide", TextureFormat::RGB5551, 1, 2,
       bytesOfWords({word5551(4, 8, 12, 1), word5551(8, 0, 4, 1)}), bytesOfWords({word5551(6, 4, 8, 0)})},
      {"RGB565 levels keep the fill", TextureFormat::RGB565, 2, 2, std::vector<U8>(8, 0), {255, 255}},
      {"DXT1 levels keep the fill", TextureFormat::DXT1, 8, 4, std::vector<U8>(16, 0), std::vector<U8>(8, 255)},
   };
   for (const FilterCase& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap(c.width, c.height, false, c.format);
      setLevel(bitmap, 0, c.level0);
      // The bitmap was made without levels, so the chain has to enlarge the buffer first; that is
      // why level 0 is compared again below.
      bitmap.buildMipChain(false);
      ASSERT_GE(bitmap.numMipLevels, 2u);
      EXPECT_EQ(levelBytes(bitmap, 0), c.level0) << "level 0 survives";
      EXPECT_EQ(levelBytes(bitmap, 1), c.level1);
   }
}

TEST(GBitmapMipChain, TallRgbChainAveragesLevelByLevel)
{
   // 2x8 RGB, one channel value per row: red = 10 * row, green and blue 0 / 100.
   GBitmap bitmap(2, 8, false, TextureFormat::RGB);
   std::vector<U8> level0;
   // The second column is one higher in red, so the horizontal neighbours also count: the first
   // block is 0 + 1 + 10 + 11.
   for (U32 row = 0; row < 8; row++)
      for (U32 x = 0; x < 2; x++)
         level0.insert(level0.end(), {U8(10 * row + x), 0, 100});
   setLevel(bitmap, 0, level0);
   bitmap.buildMipChain(false);
   ASSERT_EQ(bitmap.numMipLevels, 4u);
   // (10r + 10r + 1 + 10(r+1) + 10(r+1) + 1 + 2) >> 2 for r = 0, 2, 4, 6.
   EXPECT_EQ(levelBytes(bitmap, 1), (std::vector<U8>{6, 0, 100, 26, 0, 100, 46, 0, 100, 66, 0, 100}));
   // Level 1 is already one pixel wide, so from here each value is the rounded mean of two rows:
   // (6 + 26 + 1) >> 1 = 16 and (46 + 66 + 1) >> 1 = 56, then (16 + 56 + 1) >> 1 = 36.
   EXPECT_EQ(levelBytes(bitmap, 2), (std::vector<U8>{16, 0, 100, 56, 0, 100}));
   EXPECT_EQ(levelBytes(bitmap, 3), (std::vector<U8>{36, 0, 100}));
}

// The argument true blackens the outermost pixels of the levels below the first. In the 4x4 level
// the inner 2x2 block keeps 90; the 2x2 and 1x1 levels consist of nothing but border and turn
// fully black. Level 0 is left as it was.
TEST(GBitmapMipChain, ClearedBordersFrameEveryLevelAndBlankTheSmallOnes)
{
   GBitmap bitmap(8, 8, false, TextureFormat::RGB);
   setLevel(bitmap, 0, std::vector<U8>(8 * 8 * 3, 90));
   bitmap.buildMipChain(true);
   ASSERT_EQ(bitmap.numMipLevels, 4u);
   EXPECT_EQ(levelBytes(bitmap, 0), std::vector<U8>(8 * 8 * 3, 90));
   for (U32 y = 0; y < 4; y++)
      for (U32 x = 0; x < 4; x++)
      {
         const U8* p = bitmap.getBits(1) + (y * 4 + x) * 3;
         const bool frame = x == 0 || y == 0 || x == 3 || y == 3;
         EXPECT_EQ(p[0], frame ? 0 : 90) << x << "," << y;
      }
   EXPECT_EQ(levelBytes(bitmap, 2), std::vector<U8>(12, 0));
   EXPECT_EQ(levelBytes(bitmap, 3), std::vector<U8>(3, 0));
}

TEST(GBitmapMipChain, LevelsGoThroughTheFilterTable)
{
   // Static because a lambda stored as a plain function pointer cannot capture a local. It is set
   // to zero separately so that a repeated run in one process starts afresh.
   static U32 calls;
   calls = 0;
   // The table is shared by all bitmaps, so it is saved here and put back before the check, or
   // later tests would run through the counting filter.
   const GBitmap::MipFilterTable saved = GBitmap::mipFilterTable;
   GBitmap::mipFilterTable.rgb = [](const U8* source, U8* destination, U32 h, U32 w) {
      calls++;
      GBitmap::portableMipFilters.rgb(source, destination, h, w);
   };
   GBitmap bitmap(4, 4, false, TextureFormat::RGB);
   bitmap.buildMipChain(false);
   GBitmap::mipFilterTable = saved;
   // 4x4 has two levels below it, 2x2 and 1x1, with one filter call for each.
   EXPECT_EQ(calls, 2u);
}

TEST(GBitmapMipChain, DetailLevelsFadeTowardGrey)
{
   struct Case
   {
      const char* label;
      TextureFormat format;
      U8 fill;
      U8 level1;
      U8 level2;
   };
   // Level 1 holds one part colour and one part grey 128, level 2 one part colour and three parts
   // grey, hence the 384. The shift drops the remainder: white gives 383 >> 1 = 191 and 639 >> 2 =
   // 159.
   const Case cases[] = {
      {"black", TextureFormat::RGB, 0, 64, 96},     // (0 + 128) >> 1, (0 + 384) >> 2
      {"white", TextureFormat::RGB, 255, 191, 159}, // (255 + 128) >> 1, (255 + 384) >> 2
      {"grey stays", TextureFormat::RGB, 128, 128, 128},
      {"one-byte format", TextureFormat::Alpha, 0, 64, 96},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap(8, 8, false, c.format);
      const U32 bpp = bitmap.bytesPerPixel;
      setLevel(bitmap, 0, std::vector<U8>(bitmap.getLevelSize(0), c.fill));
      bitmap.buildDetailMipChain();
      ASSERT_EQ(bitmap.numMipLevels, 4u);
      EXPECT_EQ(levelBytes(bitmap, 1), std::vector<U8>(4 * 4 * bpp, c.level1));
      EXPECT_EQ(levelBytes(bitmap, 2), std::vector<U8>(2 * 2 * bpp, c.level2));
      // Carrying the same fade on would give black (0 + 7 * 128) >> 3 = 112 here; the last level
      // is set to full grey instead.
      EXPECT_EQ(levelBytes(bitmap, 3), std::vector<U8>(bpp, 128)) << "the last level is grey";
   }
}

TEST(GBitmapExtend, NonPowerOfTwoSidesRepeatTheLastColumnAndRow)
{
   GBitmap square(4, 2, false, TextureFormat::RGB);
   // Both sides are powers of two already, so the result is null and not a copy; callers must go
   // on using the original.
   EXPECT_EQ(square.extendToPowerOfTwo(), nullptr);

   GBitmap bitmap(3, 3, false, TextureFormat::Alpha);
   setLevel(bitmap, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
   // The new bitmap belongs to the caller, here to the unique_ptr.
   std::unique_ptr<GBitmap> extended(bitmap.extendToPowerOfTwo());
   ASSERT_TRUE(extended);
   EXPECT_EQ(extended->width, 4u);
   EXPECT_EQ(extended->height, 4u);
   EXPECT_EQ(extended->numMipLevels, 1u);
   // Each row repeats its last pixel and the fourth row repeats the whole third, so the new corner
   // is 9.
   EXPECT_EQ(levelBytes(*extended, 0), (std::vector<U8>{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9}));

   // Just the width grows here, from 3 to 4. The result gets its own copy of the palette, since
   // the repeated indices mean nothing without it.
   GBitmap palettized(3, 2, false, TextureFormat::Palettized);
   setLevel(palettized, 0, {1, 2, 3, 4, 5, 6});
   palettized.setPalette(new GPalette);
   palettized.palette->colors[3] = {9, 8, 7, 6};
   std::unique_ptr<GBitmap> wide(palettized.extendToPowerOfTwo());
   ASSERT_TRUE(wide);
   EXPECT_EQ(levelBytes(*wide, 0), (std::vector<U8>{1, 2, 3, 3, 4, 5, 6, 6}));
   ASSERT_NE(wide->palette, nullptr);
   EXPECT_NE(wide->palette, palettized.palette);
   EXPECT_EQ(wide->palette->colors[3], (ColorI{9, 8, 7, 6}));
}

TEST(GBitmapPixels, EachFormatStoresAndReadsColoursItsOwnWay)
{
   struct Case
   {
      const char* label;
      TextureFormat format;
      ColorI set;
      bool settable;
      std::vector<U8> stored;
      ColorI read;
   };
   const ColorI c{200, 100, 50, 25};
   // One-byte formats store the alpha given, not a brightness made from the colour, and read it
   // back into all four channels. RGB and BGR have no alpha and read as 255. RGB5551 takes and
   // returns raw 0 to 31 fields, unscaled, yet its alpha bit reads as 0 or 255.
   const Case cases[] = {
      {"RGB", TextureFormat::RGB, c, true, {200, 100, 50}, {200, 100, 50, 255}},
      {"RGBA", TextureFormat::RGBA, c, true, {200, 100, 50, 25}, c},
      {"BGR", TextureFormat::BGR, c, true, {50, 100, 200}, {200, 100, 50, 255}},
      {"BGRA", TextureFormat::BGRA, c, true, {50, 100, 200, 25}, c},
      {"Alpha stores the alpha", TextureFormat::Alpha, c, true, {25}, {25, 25, 25, 25}},
      {"Intensity", TextureFormat::Intensity, c, true, {25}, {25, 25, 25, 25}},
      {"Luminance", TextureFormat::Luminance, c, true, {25}, {25, 25, 25, 25}},
      {"RGB5551 raw fields", TextureFormat::RGB5551, {31, 31, 31, 1}, true, {0xFF, 0xFF}, {31, 31, 31, 255}},
      {"RGB5551 without alpha", TextureFormat::RGB5551, {1, 2, 3, 0}, true, bytesOfWords({word5551(1, 2, 3, 0)}),
       {1, 2, 3, 0}},
      {"RGB565 has no colour access", TextureFormat::RGB565, c, false, {255, 255}, {}},
      {"DXT1 has no colour access", TextureFormat::DXT1, c, false, {255}, {}},
   };
   for (const Case& k : cases)
   {
      SCOPED_TRACE(k.label);
      GBitmap bitmap(3, 2, false, k.format);
      EXPECT_EQ(bitmap.setPixelColor(2, 1, k.set), k.settable);
      const U32 bpp = bitmap.bytesPerPixel;
      // Pixel (2, 1) is the last of the 3x2 image, index 5. Its bytes are compared directly, so a
      // setter and getter with the same channel order mistake could not hide each other.
      const U8* at = bitmap.getBits(0) + (1 * 3 + 2) * bpp;
      EXPECT_EQ(std::vector<U8>(at, at + bpp), k.stored);
      ColorI read;
      EXPECT_EQ(bitmap.getPixelColor(2, 1, read), k.settable);
      if (k.settable)
         EXPECT_EQ(read, k.read);

      // x = 3 equals the width and y = 2 the height, the first coordinates that must be refused.
      EXPECT_FALSE(bitmap.setPixelColor(3, 0, k.set)) << "outside";
      EXPECT_FALSE(bitmap.getPixelColor(0, 2, read)) << "outside";
   }
}

TEST(GBitmapPixels, BgraAccessSwapsRedAndBlueAndPalettesAreReadOnly)
{
   GBitmap rgba(1, 1, false, TextureFormat::RGBA);
   EXPECT_TRUE(rgba.setPixelColorBGRA(0, 0, {1, 2, 3, 4}));
   // On an RGBA bitmap the swapped setter puts the given red in the third byte and blue in the
   // first. The getter swaps them again, so the pair returns the colour it was given.
   EXPECT_EQ(levelBytes(rgba, 0), (std::vector<U8>{3, 2, 1, 4}));
   ColorI read;
   EXPECT_TRUE(rgba.getPixelColorBGRA(0, 0, read));
   EXPECT_EQ(read, (ColorI{1, 2, 3, 4}));

   GBitmap palettized(2, 1, false, TextureFormat::Palettized);
   setLevel(palettized, 0, {0, 7});
   EXPECT_FALSE(palettized.getPixelColor(1, 0, read)) << "no palette";
   palettized.setPalette(new GPalette);
   palettized.palette->colors[7] = {10, 20, 30, 40};
   EXPECT_TRUE(palettized.getPixelColor(1, 0, read));
   EXPECT_EQ(read, (ColorI{10, 20, 30, 40}));
   EXPECT_FALSE(palettized.setPixelColor(1, 0, {1, 1, 1, 1})) << "no colour is matched to an index";
   EXPECT_EQ(levelBytes(palettized, 0), (std::vector<U8>{0, 7}));

   // A default bitmap has no pixels, so even (0, 0) must be refused.
   GBitmap empty;
   EXPECT_FALSE(empty.getPixelColor(0, 0, read));
}

TEST(GBitmapCopyRect, CopiesRowsOnlyWhenBothRectanglesFit)
{
   GBitmap source(3, 3, false, TextureFormat::Alpha);
   setLevel(source, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
   struct Case
   {
      const char* label;
      TextureFormat destinationFormat;
      RectI rect;
      Point2I at;
      std::vector<U8> result;
   };
   // The fill of a fresh 4x4 Alpha or Intensity bitmap, the expected result whenever the copy is
   // refused.
   const std::vector<U8> untouched(16, 255);
   // A rectangle that does not fit is refused whole, not clipped: {2, 2} with width 2 reaches
   // column 3 of a source 3 wide, and not even its valid pixel is copied. Alpha and Intensity both
   // use one byte per pixel, yet differing formats are refused too. In the first row, source
   // pixels 5, 6, 8, 9 land at indices 10, 11, 14 and 15.
   const Case cases[] = {
      {"2x2 block to the corner", TextureFormat::Alpha, {{1, 1}, {2, 2}}, {2, 2},
       {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 5, 6, 255, 255, 8, 9}},
      {"a row", TextureFormat::Alpha, {{0, 2}, {3, 1}}, {1, 0},
       {255, 7, 8, 9, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"formats differ", TextureFormat::Intensity, {{0, 0}, {1, 1}}, {0, 0}, untouched},
      {"outside the source", TextureFormat::Alpha, {{2, 2}, {2, 1}}, {0, 0}, untouched},
      {"negative corner", TextureFormat::Alpha, {{-1, 0}, {1, 1}}, {0, 0}, untouched},
      {"outside the destination", TextureFormat::Alpha, {{0, 0}, {2, 2}}, {3, 0}, untouched},
      {"zero height", TextureFormat::Alpha, {{0, 0}, {2, 0}}, {0, 0}, untouched},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap destination(4, 4, false, c.destinationFormat);
      destination.copyRect(&source, c.rect, c.at);
      EXPECT_EQ(levelBytes(destination, 0), c.result);
   }
}

TEST(GBitmapSetFormat, OnlyRgbBecomesRgb5551)
{
   GBitmap bitmap(2, 2, true, TextureFormat::RGB);
   setLevel(bitmap, 0, {255, 255, 255, 8, 16, 24, 0, 0, 0, 7, 7, 7});
   // Set by hand to something other than the mean of level 0, so the check below can tell a
   // converted level from a newly filtered one.
   setLevel(bitmap, 1, {248, 0, 8});
   ASSERT_TRUE(bitmap.setFormat(TextureFormat::RGB5551));
   EXPECT_EQ(bitmap.internalFormat, TextureFormat::RGB5551);
   EXPECT_EQ(bitmap.bytesPerPixel, 2u);
   // Four pixels of two bytes put level 1 at 8 instead of 12, and its single pixel ends the image
   // at 10.
   EXPECT_EQ(bitmap.mipLevelOffsets[1], 8u);
   EXPECT_EQ(bitmap.byteSize, 10u);
   // Each channel keeps its top five bits: 255 >> 3 = 31, 8, 16, 24 become 1, 2, 3, and 7 becomes
   // 0. Alpha is set to 1, as RGB has none.
   EXPECT_EQ(levelBytes(bitmap, 0), bytesOfWords({word5551(31, 31, 31, 1), word5551(1, 2, 3, 1),
                                                   word5551(0, 0, 0, 1), word5551(0, 0, 0, 1)}));
   EXPECT_EQ(levelBytes(bitmap, 1), bytesOfWords({word5551(31, 0, 1, 1)}));
   EXPECT_TRUE(bitmap.setFormat(TextureFormat::RGB5551)) << "already there";

   GBitmap rgba(2, 2, false, TextureFormat::RGBA);
   EXPECT_FALSE(rgba.setFormat(TextureFormat::RGB5551));
   GBitmap rgb(2, 2, false, TextureFormat::RGB);
   EXPECT_FALSE(rgb.setFormat(TextureFormat::RGBA)) << "no conversion exists: not claimed";
   EXPECT_EQ(rgb.internalFormat, TextureFormat::RGB);
}

TEST(TextureFormats, OneTableNamesEveryFormat)
{
   // Listed by the number of each format, since the loop uses i both as format and as index. A
   // format added to the enumeration needs its name here at the same position.
   const char* names[] = {"Palettized", "Intensity", "RGB",       "RGBA", "Alpha", "RGB565",
                          "RGB5551",    "Luminance", "BGR",       "BGRA", "DXT1",  "DXT5"};
   for (U32 i = 0; i < TextureFormatCount; i++)
   {
      EXPECT_TRUE(isTextureFormat(i));
      EXPECT_STREQ(getTextureFormatInfo(TextureFormat(i)).name, names[i]);
   }
   // The count itself is the first number that is not a format.
   EXPECT_FALSE(isTextureFormat(TextureFormatCount));
}
} // namespace
