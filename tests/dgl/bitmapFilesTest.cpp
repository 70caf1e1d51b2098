// The engine's own bitmap files, BMP, DDS, palettes, and bitmaps found by
// name through the resource manager.
#include <memory>

#include "bitmapTestSupport.h"
#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/resManager.h"

using namespace bitmapTest;

namespace
{
// Puts the four bytes together lowest first, so {3, 0, 0, 0} gives 3. There is no range check: at
// + 3 must lie inside the vector, which is why the tests assert the file size before they look at
// its words.
U32 wordAt(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 | U32(bytes[at + 3]) << 24;
}

/// Every shorter prefix of a sound file is refused, and said so.
template <class Read> void expectEveryTruncationRefused(const std::vector<U8>& file, Read&& read, const char* kind)
{
   // A capture local to this helper, so that the count at the end covers just the prefixes read
   // here.
   testSupport::ConsoleCapture console;
   for (size_t length = 0; length < file.size(); length++)
   {
      std::vector<U8> prefix(file.begin(), file.begin() + length);
      GBitmap bitmap;
      // An ASSERT leaves only the function it stands in. The first prefix that is wrongly accepted
      // ends this helper, but the calling test goes on with its next statement.
      ASSERT_FALSE(readFrom(prefix, [&](Stream& s) { return read(bitmap, s); })) << length << " bytes";
      EXPECT_EQ(bitmap.pixels, nullptr) << "a refused file leaves the bitmap as it was";
   }
   // The loop covers the lengths 0 to size - 1, which makes file.size() prefixes. One message is
   // due for each, 143 for the 143-byte DBM file, so a reader that refuses silently or complains
   // twice fails here.
   EXPECT_EQ(console.count(std::string(kind) + " <unnamed> is damaged: "), file.size());
}

// Returns a raw pointer that the caller must hand on, to setPalette or to a unique_ptr. The four
// channels follow different formulas, so swapped channels show up: entry 9 is {9, 246, 4, 92}.
GPalette* paletteWithColors()
{
   GPalette* palette = new GPalette;
   // Differs from the 0 that a new palette starts with, so a type lost on the way through a file
   // is noticed.
   palette->paletteType = 1;
   for (U32 i = 0; i < GPalette::ColorCount; i++)
      palette->colors[i] = {U8(i), U8(255 - i), U8(i / 2), U8(i ^ 0x55)};
   return palette;
}

// These four wrap the member functions as plain functions of bitmap and stream, the shape in which
// expectEveryTruncationRefused and expectRefused call a reader.
bool readDbm(GBitmap& bitmap, Stream& stream) { return bitmap.readDbm(stream); }
bool readBm8(GBitmap& bitmap, Stream& stream) { return bitmap.readBm8(stream); }
bool readBmp(GBitmap& bitmap, Stream& stream) { return bitmap.readBmp(stream); }
bool readDds(GBitmap& bitmap, Stream& stream) { return bitmap.readDds(stream); }

class BitmapFilesTest : public BitmapFixture
{
};

// ---- .dbm ------------------------------------------------------------------------------

std::vector<U8> dbmOf4x4RgbWithLevels()
{
   // Three levels of three bytes a pixel: 4x4 takes 48 bytes, 2x2 takes 12 and 1x1 takes 3,
   // together 63. The levels start at 0, 48 and 60, numbers the damage cases below rely on.
   GBitmap bitmap(4, 4, true, TextureFormat::RGB);
   // The temporary vector lives until the end of the statement, so its iterator stays valid for
   // the whole copy.
   std::copy_n(countingBytes(63).begin(), 63, bitmap.pixels);
   return written([&](Stream& s) { return bitmap.writeDbm(s); });
}

TEST_F(BitmapFilesTest, DbmRoundTripsByteForByte)
{
   GBitmap source(4, 4, true, TextureFormat::RGB);
   std::copy_n(countingBytes(63).begin(), 63, source.pixels);
   const std::vector<U8> file = written([&](Stream& s) { return source.writeDbm(s); });
   // Three words come first (version, format, pixel byte count), then 63 pixel bytes, then width,
   // height and level count, then fourteen offsets: 12 + 63 + 12 + 56 = 143. The pixels thus end
   // at byte 75 and the offsets start at 87.
   ASSERT_EQ(file.size(), 143u);
   EXPECT_EQ(wordAt(file, 0), 3u) << "version";
   EXPECT_EQ(wordAt(file, 4), U32(TextureFormat::RGB));
   EXPECT_EQ(wordAt(file, 8), 63u);
   // 87 + 13 * 4 = 139 is the last word of the file. The offset table has a fixed length, and
   // slots without a level hold NoOffset.
   EXPECT_EQ(wordAt(file, 87 + 13 * 4), GBitmap::NoOffset) << "all fourteen offset slots";

   GBitmap read;
   ASSERT_TRUE(readFrom(file, [&](Stream& s) { return read.readDbm(s); }));
   EXPECT_TRUE(sameImage(read, source));
   // Writing the picture that was read must give the same bytes again, which also covers fields
   // that sameImage might not compare.
   EXPECT_EQ(written([&](Stream& s) { return read.writeDbm(s); }), file);

   GBitmap palettized(2, 2, false, TextureFormat::Palettized);
   setLevel(palettized, 0, {1, 2, 3, 4});
   palettized.setPalette(paletteWithColors());
   const std::vector<U8> withPalette = written([&](Stream& s) { return palettized.writeDbm(s); });
   // A palettized file has the palette block added: 8 bytes in front and 256 colours of four
   // bytes, 1032 in all. With four pixel bytes and no further levels the file comes to 1116 bytes.
   EXPECT_EQ(withPalette.size(), 12u + 4 + 12 + 56 + 1032);
   GBitmap readPalettized;
   ASSERT_TRUE(readFrom(withPalette, [&](Stream& s) { return readPalettized.readDbm(s); }));
   EXPECT_TRUE(sameImage(readPalettized, palettized));

   // Without a palette the indices mean nothing, so the writer must produce no file at all.
   GBitmap noPalette(2, 2, false, TextureFormat::Palettized);
   EXPECT_TRUE(written([&](Stream& s) { return noPalette.writeDbm(s); }).empty());
}

TEST_F(BitmapFilesTest, DbmCountsAndLayoutsAreCheckedAgainstTheFile)
{
   const std::vector<U8> sound = dbmOf4x4RgbWithLevels();
   expectEveryTruncationRefused(sound, readDbm, "DBM bitmap");

   // Each case alters one word of the sound file: the format at 4, the pixel byte count at 8, the
   // width at 75, the height at 79, the level count at 83, the offsets from 87 on. After the first
   // 12 bytes 131 of the 143 are left. With the count raised to 4, level 3 finds the unused slot's
   // 4294967295 where 63 is due.
   expectRefused("DBM bitmap", readDbm,
                 {
                    {"unknown format", patchedU32(sound, 4, 12), "format 12 is unknown"},
                    {"more pixel bytes than the file", patchedU32(sound, 8, 1000),
                     "pixel byte count 1000 exceeds the 131 bytes left"},
                    {"fifteen levels", patchedU32(sound, 83, 15), "level count 15 is above 14"},
                    {"sides that overflow", patchedU32(sound, 75, 0x10000),
                     "65536x4 with 3 levels needs more than the 63 pixel bytes"},
                    {"huge sides", patchedU32(sound, 79, 0xFFFFFFFF), "4x4294967295 with 3 levels needs more"},
                    {"levels out of place", patchedU32(sound, 87 + 4, 40), "level 1 starts at 40 instead of 48"},
                    {"a level the offsets do not hold", patchedU32(sound, 83, 4),
                     "level 3 starts at 4294967295 instead of 63"},
                 });
}

TEST_F(BitmapFilesTest, ReadersLeaveTheStreamJustPastTheirFile)
{
   std::vector<U8> file = dbmOf4x4RgbWithLevels();
   // Two foreign bytes follow the file. A reader that takes everything up to the end of the stream
   // would swallow them, while a correct one stops at 143 and leaves 0xAB as the next byte.
   file.insert(file.end(), {0xAB, 0xCD});
   std::vector<U8> copy(file);
   MemStream stream(U32(copy.size()), copy.data(), true, false);
   GBitmap bitmap;
   ASSERT_TRUE(bitmap.readDbm(stream));
   EXPECT_EQ(stream.getPosition(), 143u);
   U8 next = 0;
   EXPECT_TRUE(stream.read(&next));
   EXPECT_EQ(next, 0xAB);
}

// ---- .bm8 ------------------------------------------------------------------------------

TEST_F(BitmapFilesTest, Bm8RoundTripsAndRefusesDamage)
{
   // One byte a pixel over three levels: 16 + 4 + 1 = 21 bytes.
   GBitmap source(4, 4, true, TextureFormat::Palettized);
   std::copy_n(countingBytes(21, 7).begin(), 21, source.pixels);
   source.setPalette(paletteWithColors());
   const std::vector<U8> file = written([&](Stream& s) { return source.writeBm8(s); });
   // Five words, one offset for each of the three levels, the palette block and last the pixels:
   // 20 + 12 + 1032 + 21 = 1085. Unlike DBM, the offset table is only as long as the level count.
   ASSERT_EQ(file.size(), 20u + 3 * 4 + 1032 + 21);
   EXPECT_EQ(wordAt(file, 16), 3u) << "level count";
   GBitmap read;
   ASSERT_TRUE(readFrom(file, [&](Stream& s) { return read.readBm8(s); }));
   read.mipLevelOffsets[3] = source.mipLevelOffsets[3]; // slots past the levels are not stored
   EXPECT_TRUE(sameImage(read, source));

   expectEveryTruncationRefused(file, readBm8, "BM8 bitmap");

   // The pixel byte count is at 0, the width at 4, the bytes per pixel at 12 and the level count
   // at 16. Widening 4x4 to 8x4 would need 32 + 8 + 2 = 42 bytes where 21 are stored.
   expectRefused("BM8 bitmap", readBm8,
                 {
                    {"more pixel bytes than the file", patchedU32(file, 0, 22),
                     "pixel byte count 22 exceeds the 21 bytes left"},
                    {"two bytes per pixel", patchedU32(file, 12, 2), "a palettized picture has 2 bytes per pixel"},
                    {"fifteen levels", patchedU32(file, 16, 15), "level count 15 is above 14"},
                    {"sides larger than the pixels", patchedU32(file, 4, 8),
                     "8x4 with 3 levels needs more than the 21 pixel bytes"},
                 });

   GBitmap rgb(2, 2);
   EXPECT_TRUE(written([&](Stream& s) { return rgb.writeBm8(s); }).empty()) << "only palettized pictures fit";
}

// ---- BMP -------------------------------------------------------------------------------

TEST_F(BitmapFilesTest, BmpLayoutsReadAsTheStandardSays)
{
   // Sizes of the two longer information headers, and the compression value which says that
   // channel masks describe the pixels.
   const U32 v5 = 124, v4 = 108, bitFields = 3;
   struct Case
   {
      const char* label;
      // The rows are listed in file order, which is bottom row first unless the height is
      // negative.
      BmpFixture file;
      TextureFormat format;
      std::vector<U8> pixels; ///< level 0, top row first
   };
   // Three pixels a row: every row but a multiple of four bytes is padded.
   const std::vector<std::vector<U8>> bgr3x2 = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}};
   // The file stores blue, green, red, and its second row is the top one. So 11, 12, 13 from that
   // row come out first, as 13, 12, 11.
   const std::vector<U8> rgb3x2 = {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7};
   // How the packed cases work out: 0x7C00 is red 31 of 31 and gives 255, while 0x4210 holds 16 in
   // each channel and gives 132. 0xF81F in 5-6-5 is full red and blue without green. The byte 0x12
   // holds the pixels 1 and 2. 0xA5 is 10100101 in bits, and the ninth pixel is the top bit of the
   // next byte, 0x80.
   const Case cases[] = {
      {"24 bits, padded rows, bottom up", {.width = 3, .rows = bgr3x2}, TextureFormat::RGB, rgb3x2},
      {"24 bits, top down", {.width = 3, .height = -2, .rows = bgr3x2}, TextureFormat::RGB,
       {3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17}},
      {"24 bits behind a 108-byte header", {.width = 3, .infoSize = v4, .rows = bgr3x2}, TextureFormat::RGB, rgb3x2},
      {"24 bits behind a 124-byte header", {.width = 3, .infoSize = v5, .rows = bgr3x2}, TextureFormat::RGB, rgb3x2},
      {"32 bits without masks: the fourth byte is not alpha",
       {.width = 1, .height = 2, .bits = 32, .rows = {{1, 2, 3, 0}, {4, 5, 6, 0}}}, TextureFormat::RGB,
       {6, 5, 4, 3, 2, 1}},
      {"32 bits with an alpha mask",
       {.width = 1, .height = 2, .bits = 32, .infoSize = v5, .compression = bitFields,
        .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .rows = {{1, 2, 3, 0}, {4, 5, 6, 200}}},
       TextureFormat::RGBA, {6, 5, 4, 200, 3, 2, 1, 0}},
      {"32 bits, three masks behind the 40-byte header",
       {.width = 1, .height = 1, .bits = 32, .compression = bitFields, .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
        .rows = {{1, 2, 3, 4}}},
       TextureFormat::RGB, {1, 2, 3}},
      {"16 bits without masks: 5-5-5",
       {.width = 3, .height = 1, .bits = 16, .rows = {{0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42}}}, TextureFormat::RGB,
       {255, 0, 0, 0, 255, 0, 132, 132, 132}},
      {"16 bits, 5-6-5 masks in a 108-byte header",
       {.width = 2, .height = 1, .bits = 16, .infoSize = v4, .compression = bitFields,
        .masks = {0xF800, 0x07E0, 0x001F, 0}, .rows = {{0xE0, 0x07, 0x1F, 0xF8}}},
       TextureFormat::RGB, {0, 255, 0, 255, 0, 255}},
      {"8 bits: the pixels start where the offset says",
       {.width = 3, .bits = 8, .colorsUsed = 4, .table = bmpTable(4), .gap = 6, .rows = {{0, 1, 2}, {3, 2, 1}}},
       TextureFormat::Palettized, {3, 2, 1, 0, 1, 2}},
      {"4 bits: two pixels a byte, the left one high",
       {.width = 3, .bits = 4, .table = bmpTable(16), .rows = {{0x12, 0x30}, {0xFE, 0xD0}}},
       TextureFormat::Palettized, {15, 14, 13, 1, 2, 3}},
      {"1 bit: eight pixels a byte across a byte edge",
       {.width = 9, .height = 1, .bits = 1, .table = bmpTable(2), .rows = {{0xA5, 0x80}}}, TextureFormat::Palettized,
       {1, 0, 1, 0, 0, 1, 0, 1, 1}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap;
      // A refused file ends the whole test here, since the checks below need a picture. The trace
      // names the case, and the console text tells why the reader refused.
      ASSERT_TRUE(readFrom(bmpFile(c.file), [&](Stream& s) { return bitmap.readBmp(s); })) << console.joined();
      EXPECT_EQ(bitmap.internalFormat, c.format);
      EXPECT_EQ(bitmap.width, U32(c.file.width));
      EXPECT_EQ(levelBytes(bitmap, 0), c.pixels);
   }

   // The 1-bit table: two colours when the count is 0, after the header.
   GBitmap mono;
   // The single pixel is the top bit of 0x80, and the table lists two colours although the
   // header's count is left at 0. Entry 1 must be found and entry 2, past the table, must be
   // opaque black.
   ASSERT_TRUE(readFrom(bmpFile({.width = 1, .height = 1, .bits = 1, .table = bmpTable(2), .rows = {{0x80}}}),
                        [&](Stream& s) { return mono.readBmp(s); }));
   ASSERT_NE(mono.palette, nullptr);
   EXPECT_EQ(mono.palette->colors[1], (ColorI{11, 12, 13, 255}));
   EXPECT_EQ(mono.palette->colors[2], (ColorI{0, 0, 0, 255})) << "colours the file does not list are black";
}

TEST_F(BitmapFilesTest, BmpWritesTheStandardLayoutAndReadsItBack)
{
   // The pixels count from 1 to 18, top row 1 to 9 and bottom row 10 to 18. The expected file
   // therefore begins with the bottom row and turns each pixel round: 10, 11, 12 is stored as 12,
   // 11, 10.
   GBitmap* rgb = makeBitmap(3, 2, TextureFormat::RGB, countingBytes(18, 1));
   GBitmap* palettized = makeBitmap(3, 2, TextureFormat::Palettized, {0, 1, 2, 255, 254, 253});
   GPalette* palette = new GPalette;
   // Must agree with the colours bmpTable lists, as the written file is compared byte by byte. The
   // values wrap at 256: entry 25 starts with 251, entry 26 with 5.
   for (U32 i = 0; i < GPalette::ColorCount; i++)
      palette->colors[i] = {U8(10 * i + 1), U8(10 * i + 2), U8(10 * i + 3), 255};
   palettized->setPalette(palette);
   struct Case
   {
      const char* label;
      GBitmap* bitmap;
      BmpFixture expected;
   };
   const Case cases[] = {
      {"24 bits", rgb, {.width = 3, .rows = {{12, 11, 10, 15, 14, 13, 18, 17, 16}, {3, 2, 1, 6, 5, 4, 9, 8, 7}}}},
      {"8 bits", palettized, {.width = 3, .bits = 8, .table = bmpTable(256), .rows = {{255, 254, 253}, {0, 1, 2}}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      const std::vector<U8> file = written([&](Stream& s) { return c.bitmap->writeBmp(s); });
      std::vector<U8> expected = bmpFile(c.expected);
      for (size_t at : {38, 42}) // the writer leaves the resolutions 0
         expected = patchedU32(expected, at, 0);
      // Comparing with a file built by hand catches an error that writer and reader share, which
      // the round trip below would let through.
      EXPECT_EQ(file, expected);
      GBitmap read;
      ASSERT_TRUE(readFrom(file, [&](Stream& s) { return read.readBmp(s); })) << console.joined();
      EXPECT_TRUE(sameImage(read, *c.bitmap));
   }
   // The cases only borrow these bitmaps, so they can go only after the loop. The palette passed
   // to setPalette is not deleted here.
   delete rgb;
   delete palettized;

   GBitmap rgba(2, 2, false, TextureFormat::RGBA);
   EXPECT_TRUE(written([&](Stream& s) { return rgba.writeBmp(s); }).empty()) << "only 8 and 24 bits are written";
}

TEST_F(BitmapFilesTest, BmpCountsAndRowsAreCheckedAgainstTheFile)
{
   // A 2x2 picture of 24 bits: each row has 6 bytes and is padded to 8, so 16 pixel bytes follow
   // the 54 header bytes.
   const BmpFixture sound = {.rows = {countingBytes(6), countingBytes(6, 6)}};
   expectEveryTruncationRefused(bmpFile(sound), readBmp, "BMP bitmap");

   // Builds a file from a copy of the sound fixture with one change applied, so the cases do not
   // affect each other. A change to the width alone leaves the rows as they are: three pixels need
   // 12 bytes a row, 24 in all, but 16 are there.
   auto with = [&](auto change) {
      BmpFixture f = sound;
      change(f);
      return bmpFile(f);
   };
   // Some damage is easier to do in the finished bytes: the word at 10 is where the pixels start,
   // the word at 14 is the information header's size. The 54 in the message is the 14-byte file
   // header plus the 40-byte information header.
   const std::vector<U8> file = bmpFile(sound);
   expectRefused(
      "BMP bitmap", readBmp,
      {
         {"300 colours", with([](BmpFixture& f) {
             // The table really holds 300 entries, so the file is long enough and it is the limit
             // of 256 that refuses it.
             f.bits = 8;
             f.colorsUsed = 300;
             f.table = bmpTable(300);
          }),
          "colour count 300 is above 256"},
         {"negative width", with([](BmpFixture& f) { f.width = -2; }), "-2x2 holds no pixels"},
         {"no rows", with([](BmpFixture& f) { f.height = 0; }), "2x0 holds no pixels"},
         {"rows past the end", with([](BmpFixture& f) { f.width = 3; }),
          "pixel byte count 24 exceeds the 16 bytes left"},
         {"huge sides", with([](BmpFixture& f) { f.width = f.height = 0x10000; }), "65536x65536 is larger than"},
         {"a 12-byte header", patchedU32(file, 14, 12), "a 12-byte information header is not read"},
         {"2 bits", with([](BmpFixture& f) { f.bits = 2; }), "2 bits per pixel are not read"},
         {"run-length coded", with([](BmpFixture& f) {
             // The bit depth and the table are ones the reader takes, which leaves the compression
             // as the only reason to refuse.
             f.bits = 8;
             f.compression = 1;
             f.table = bmpTable(256);
          }),
          "compression 1 of 8 bits per pixel is not read"},
         {"masks for 24 bits", with([](BmpFixture& f) {
             f.compression = 3;
             f.masks = {0xFF, 0xFF00, 0xFF0000};
          }),
          "compression 3 of 24 bits per pixel is not read"},
         {"pixels inside the header", patchedU32(file, 10, 20), "the pixels at 20 start inside the 54 header bytes"},
         {"pixels past the end", patchedU32(file, 10, 5000), "offset 5000 is past the end"},
      });
}

// ---- DDS -------------------------------------------------------------------------------

TEST_F(BitmapFilesTest, DdsPixelFormatRulesMatchInOrder)
{
   // Flag bits of the DDS pixel format. The cases show that they must fit together with the bit
   // count and the masks: 24 bits read with RGB alone but not with AlphaPixels added.
   const U32 RGB = 0x40, AlphaPixels = 0x1, AlphaOnly = 0x2, FourCC = 0x4, Luminance = 0x20000;
   struct Case
   {
      const char* label;
      U32 pixelFlags, fourCC, bits;
      // In the order red, green, blue, alpha. The same flags and bits with the red and blue masks
      // exchanged make the difference between BGRA and RGBA.
      U32 masks[4];
      bool reads;
      TextureFormat format;
      // 0 for the DXT formats, which store blocks of 4x4 pixels and have no whole number of bytes
      // for one pixel.
      U32 bytesPerPixel;
      // Size of the pixel data for sixteen pixels: 48 at three bytes each, 64 at four, and a
      // single block of 8 bytes for DXT1 or 16 for DXT5.
      U32 bytes;
   };
   const Case cases[] = {
      {"24-bit BGR", RGB, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, true, TextureFormat::BGR, 3, 48},
      {"32-bit BGRA", RGB | AlphaPixels, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true, TextureFormat::BGRA, 4, 64},
      {"32-bit RGBA", RGB | AlphaPixels, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, TextureFormat::RGBA, 4, 64},
      {"8-bit alpha", AlphaOnly, 0, 8, {0, 0, 0, 0xFF}, true, TextureFormat::Alpha, 1, 16},
      {"8-bit luminance", Luminance, 0, 8, {0xFF, 0, 0, 0}, true, TextureFormat::Alpha, 1, 16},
      {"DXT1", FourCC, fourCC("DXT1"), 0, {}, true, TextureFormat::DXT1, 0, 8},
      {"DXT5", FourCC, fourCC("DXT5"), 0, {}, true, TextureFormat::DXT5, 0, 16},
      {"DXT3 is not read", FourCC, fourCC("DXT3"), 0, {}, false, {}, 0, 16},
      {"16-bit RGB is not read", RGB, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, false, {}, 0, 32},
      {"24 bits with alpha pixels", RGB | AlphaPixels, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, false, {}, 0, 48},
      {"luminance with a green mask", Luminance, 0, 8, {0xFF, 0xFF, 0, 0}, false, {}, 0, 16},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      DdsHeader header;
      header.pixelFlags = c.pixelFlags;
      header.fourCC = c.fourCC;
      header.bits = c.bits;
      std::copy(std::begin(c.masks), std::end(c.masks), header.masks);
      // The refused cases expect the same message, so without clearing, an earlier case's text
      // could satisfy the check of a later one.
      console.clear();
      GBitmap bitmap;
      ASSERT_EQ(readFrom(ddsFile(header, c.bytes), [&](Stream& s) { return bitmap.readDds(s); }), c.reads);
      if (!c.reads)
      {
         EXPECT_TRUE(console.mentions("DDS bitmap <unnamed> is damaged: its pixel format is not one the engine reads"));
         continue;
      }
      EXPECT_EQ(bitmap.internalFormat, c.format);
      EXPECT_EQ(bitmap.bytesPerPixel, c.bytesPerPixel);
      EXPECT_EQ(bitmap.byteSize, c.bytes);
      EXPECT_EQ(bitmap.numMipLevels, 1u);
      EXPECT_TRUE(bitmap.hasPrebuiltLevels);
      EXPECT_FALSE(bitmap.isCubemap);
      EXPECT_EQ(levelBytes(bitmap, 0), countingBytes(c.bytes));
   }
}

TEST_F(BitmapFilesTest, DdsLevelsAndCubeFacesFollowEachOther)
{
   GBitmap bitmap;
   // DXT5 takes 16 bytes for each 4x4 block. 256x128 is 64x32 blocks, or 32768 bytes, and each
   // level has a quarter of that until 8x4 with two blocks. From 4x2 down a level still fills one
   // whole block, hence three times 16.
   const std::vector<U32> sizes = {32768, 8192, 2048, 512, 128, 32, 16, 16, 16};
   ASSERT_TRUE(readFrom(ddsFile(dxt5(256, 128, 9), 43728), [&](Stream& s) { return bitmap.readDds(s); }));
   ASSERT_EQ(bitmap.numMipLevels, 9u);
   U32 offset = 0;
   for (U32 level = 0; level < 9; level++)
   {
      EXPECT_EQ(bitmap.mipLevelOffsets[level], offset) << level;
      EXPECT_EQ(bitmap.getLevelSize(level), sizes[level]) << level;
      offset += sizes[level];
   }
   EXPECT_EQ(bitmap.byteSize, 43728u);

   DdsHeader cube = dxt5(4, 4, 3);
   cube.caps |= 0x8;
   // 0x200 marks a cube map and the six bits of 0xFC00 each stand for one face.
   cube.caps2 = 0x200 | 0xFC00;
   GBitmap cubeMap;
   ASSERT_TRUE(readFrom(ddsFile(cube, 6 * 48), [&](Stream& s) { return cubeMap.readDds(s); }));
   EXPECT_TRUE(cubeMap.isCubemap);
   EXPECT_EQ(cubeMap.byteSize, 6u * 48);
   for (U32 face = 0; face < 6; face++)
   {
      EXPECT_EQ(cubeMap.faceOffsets[face], face * 48);
      // Each face stores its whole chain before the next face begins. 4x4, 2x2 and 1x1 take one
      // 16-byte block each, so a face has 48 bytes and its level 2 starts 32 bytes in.
      EXPECT_EQ(levelBytes(cubeMap, 2, face), countingBytes(16, face * 48 + 32)) << face;
   }

   DdsHeader fiveFaces = cube;
   // Clears one of the six face bits and leaves 0x7C00. The data for six faces is still there, but
   // the reader takes just the first 48 bytes as a flat picture.
   fiveFaces.caps2 &= ~0x8000u;
   GBitmap flat;
   ASSERT_TRUE(readFrom(ddsFile(fiveFaces, 6 * 48), [&](Stream& s) { return flat.readDds(s); }));
   EXPECT_FALSE(flat.isCubemap) << "a cube needs all six faces";
   EXPECT_EQ(flat.byteSize, 48u);

   DdsHeader noCount = dxt5(4, 4, 3);
   // The header still says three levels, but the flag that makes the count valid is gone. One
   // block of 16 bytes is then enough.
   noCount.flags &= ~0x20000u;
   GBitmap single;
   ASSERT_TRUE(readFrom(ddsFile(noCount, 16), [&](Stream& s) { return single.readDds(s); }));
   EXPECT_EQ(single.numMipLevels, 1u) << "the level count counts only with its flag";
}

TEST_F(BitmapFilesTest, DdsHeadersAndSizesAreChecked)
{
   expectEveryTruncationRefused(ddsFile(dxt5(8, 4, 2), 48), readDds, "DDS bitmap");

   DdsHeader noPixelFormat = dxt5(4, 4, 1);
   noPixelFormat.flags &= ~0x1000u;
   DdsHeader cube = dxt5(4, 4, 1);
   cube.caps |= 0x8;
   cube.caps2 = 0x200 | 0xFC00;
   std::vector<U8> badMagic = ddsFile(dxt5(4, 4, 1), 16);
   badMagic[3] = 'X';
   // The sizes are chosen to hit one check each. 100x4 comes with all of its 25 blocks, so only
   // the side is wrong. 8x8 with two levels needs 64 + 16 = 80 bytes and gets 79. Six faces need
   // 96 and get 80. Sides of 2^31 need 2^62 bytes, a number that has to be computed in 64 bits to
   // be reported correctly.
   expectRefused("DDS bitmap", readDds,
                 {
                    {"width 100", ddsFile(dxt5(100, 4, 1), 16 * 25), "100x4 is not a power of two on each side"},
                    {"no magic", badMagic, "it has no DDS header"},
                    {"no pixel format", ddsFile(noPixelFormat, 16), "the header lacks its capabilities or pixel format"},
                    {"fifteen levels", ddsFile(dxt5(1 << 14, 1, 15), 16 * 5000), "level count 15 is above 14"},
                    {"a short level", ddsFile(dxt5(8, 8, 2), 16 * 4 + 15),
                     "pixel byte count 80 exceeds the 79 bytes left"},
                    {"a short face", ddsFile(cube, 16 * 5), "pixel byte count 96 exceeds the 80 bytes left"},
                    {"huge sides", ddsFile(dxt5(1u << 31, 1u << 31, 1), 16),
                     "pixel byte count 4611686018427387904 exceeds the 16 bytes left"},
                 });
}

// ---- palettes --------------------------------------------------------------------------

TEST_F(BitmapFilesTest, PaletteBlockRoundTrips)
{
   std::unique_ptr<GPalette> palette(paletteWithColors());
   const std::vector<U8> block = written([&](Stream& s) { return palette->write(s); });
   ASSERT_EQ(block.size(), 1032u);
   EXPECT_EQ(wordAt(block, 0), 1u);
   EXPECT_EQ(wordAt(block, 4), 1u);
   GPalette read;
   ASSERT_TRUE(readFrom(block, [&](Stream& s) { return read.read(s); }));
   EXPECT_EQ(read.paletteType, 1u);
   for (U32 i = 0; i < GPalette::ColorCount; i++)
      EXPECT_EQ(read.colors[i], palette->colors[i]) << i;

   GPalette untouched;
   // One byte short. The palette must keep its type 0, although the type 1 stands at the front of
   // the block and could be read before the end is missed.
   EXPECT_FALSE(readFrom(std::vector<U8>(block.begin(), block.end() - 1), [&](Stream& s) { return untouched.read(s); }));
   EXPECT_EQ(untouched.paletteType, 0u);
   EXPECT_TRUE(console.mentions("Palette <unnamed> is damaged: "));
}

TEST_F(BitmapFilesTest, RiffPalettesReadWithAndWithoutTheirHeader)
{
   std::unique_ptr<GPalette> palette(paletteWithColors());
   const std::vector<U8> file = written([&](Stream& s) { return palette->writeRiffPalette(s); });
   // The 24 bytes are the RIFF tag, its size, the palette tag, the data tag, its size, and a word
   // with version and entry count. Each size counts what follows it: 1040 = 1048 - 8, and 1028 = 4
   // + 1024.
   ASSERT_EQ(file.size(), 24u + 1024);
   EXPECT_EQ(wordAt(file, 0), fourCC("RIFF"));
   EXPECT_EQ(wordAt(file, 4), 1040u);
   // The letters "PAL" and a space, lowest byte first.
   EXPECT_EQ(wordAt(file, 8), 0x204C4150u);
   EXPECT_EQ(wordAt(file, 12), fourCC("data"));
   EXPECT_EQ(wordAt(file, 16), 1028u);
   EXPECT_EQ(wordAt(file, 20), 0x01000300u) << "version 0x0300, 256 entries";
   EXPECT_EQ(file[24 + 3], palette->colors[0].alpha) << "flags hold the alphas";

   // Drops the RIFF tag and its size, so these bytes begin at the palette tag. The reader has to
   // take both forms.
   const std::vector<U8> headless(file.begin() + 8, file.end());
   for (const std::vector<U8>* bytes : {&file, &headless})
   {
      GPalette read;
      // A value the reader must replace: a RIFF palette always comes out as type 0.
      read.paletteType = 5;
      ASSERT_TRUE(readFrom(*bytes, [&](Stream& s) { return read.readRiffPalette(s); }));
      EXPECT_EQ(read.paletteType, 0u);
      for (U32 i = 0; i < GPalette::ColorCount; i++)
      {
         const ColorI& c = palette->colors[i];
         // The alphas were written into the flag bytes, but reading does not take them back: alpha
         // is 0 for each entry.
         EXPECT_EQ(read.colors[i], (ColorI{c.red, c.green, c.blue, 0})) << i;
      }
   }

   const std::vector<U8> wave = patchedU32(file, 8, fourCC("WAVE"));
   GPalette refused;
   EXPECT_FALSE(readFrom(wave, [&](Stream& s) { return refused.readRiffPalette(s); }));
   EXPECT_TRUE(console.mentions("Palette <unnamed> is damaged: it is not a RIFF palette."));
   // Four bytes fewer means that the last of the 256 entries is missing.
   EXPECT_FALSE(readFrom(std::vector<U8>(file.begin(), file.end() - 4),
                         [&](Stream& s) { return refused.readRiffPalette(s); }));

   testSupport::TempFolder folder;
   const std::string path = folder.file("colours.pal");
   EXPECT_TRUE(palette->writeRiffPalette(path.c_str()));
   EXPECT_EQ(testSupport::readFile(path), file);
   GPalette fromFile;
   EXPECT_TRUE(fromFile.readRiffPalette(path.c_str()));
   EXPECT_EQ(fromFile.colors[9], (ColorI{9, 246, 4, 0}));
   EXPECT_FALSE(fromFile.readRiffPalette(folder.file("missing.pal").c_str()));
   EXPECT_FALSE(palette->writeRiffPalette(folder.path().c_str())) << "a folder is no file";
}

// ---- finding bitmaps through the resource manager -----------------------------------------

class BitmapResourceTest : public BitmapFixture
{
protected:
   void SetUp() override
   {
      // Every bitmap extension gets the same two functions, so loadResource itself has to tell the
      // formats apart. Nothing can be loaded by name before this has run.
      for (const BitmapFileType& type : BitmapFileTypes)
         ResourceMgr::GetShared()->RegisterType(type.extension, GBitmap::create, GBitmap::loadResource);
   }
   void TearDown() override
   {
      // Releasing the shared managers after each test keeps registrations and loaded bitmaps from
      // reaching the next one. The tests do not delete the bitmaps they load.
      ResourceMgr::ReleaseShared();
      ArchiveMgr::ReleaseShared();
   }

   std::string put(const std::string& relative, const std::vector<U8>& bytes)
   {
      const std::string path = folder.file(relative);
      // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
      EXPECT_TRUE(testSupport::writeFile(path, bytes));
      return path;
   }

   testSupport::TempFolder folder;
};

// A file whose first pixel byte is the given value. Together with bmpOfColor, whose first byte is
// the red, it lets a test tell by pixels[0] which of several files was loaded.
std::vector<U8> dbmOfColor(U8 value)
{
   GBitmap bitmap(1, 1, false, TextureFormat::Alpha);
   bitmap.pixels[0] = value;
   return written([&](Stream& s) { return bitmap.writeDbm(s); });
}

std::vector<U8> bmpOfColor(U8 red)
{
   GBitmap bitmap(1, 1);
   setLevel(bitmap, 0, {red, 0, 0});
   return written([&](Stream& s) { return bitmap.writeBmp(s); });
}

TEST_F(BitmapResourceTest, EachExtensionLoadsThroughItsReader)
{
   put("pic.bmp", bmpOfColor(5));
   // Sound DBM bytes under a PNG name: the extension picks the reader, not the content, so the
   // load has to fail.
   put("fake.png", dbmOfColor(9));

   GBitmap* bmp = dynamic_cast<GBitmap*>(ResourceAccess::load(folder.file("pic.bmp").c_str()));
   ASSERT_NE(bmp, nullptr);
   EXPECT_EQ(levelBytes(*bmp, 0), (std::vector<U8>{5, 0, 0}));
   EXPECT_EQ(ResourceAccess::load(folder.file("fake.png").c_str()), nullptr) << "read by the PNG reader";
   EXPECT_TRUE(console.mentions("PNG bitmap " + folder.file("fake.png") + " is damaged: it has no PNG signature."));
}

TEST_F(BitmapResourceTest, LoadTriesTheExtensionsInOrder)
{
   put("art/rock.png", dbmOfColor(1)); // not a PNG: refused, and the search goes on
   put("art/rock.bmp", bmpOfColor(2));
   put("art/sand.bmp", bmpOfColor(3));
   put("art/sand.dbm", dbmOfColor(4));
   GBitmap* rock = GBitmap::load(folder.file("art/rock").c_str());
   ASSERT_NE(rock, nullptr);
   EXPECT_EQ(rock->pixels[0], 2);
   EXPECT_TRUE(console.mentions("art/rock.png is damaged"));
   // The second search meets the refused PNG again and must still end at the same object, not at a
   // second copy.
   EXPECT_EQ(GBitmap::load(folder.file("art/rock").c_str()), rock) << "shared";
   GBitmap* sand = GBitmap::load(folder.file("art/sand").c_str());
   ASSERT_NE(sand, nullptr);
   EXPECT_EQ(sand->pixels[0], 4) << ".dbm comes before .bmp";
   // A name that already has its extension is tried as it stands, before any extension is added,
   // and leads to the bitmap loaded above.
   EXPECT_EQ(GBitmap::load(folder.file("art/rock.bmp").c_str()), rock) << "the bare name first";
   EXPECT_EQ(GBitmap::load(folder.file("art/clay").c_str()), nullptr);
}

TEST_F(BitmapResourceTest, LoadSearchingUpDropsTheFolderAboveTheFile)
{
   put("a/b/rock.dbm", dbmOfColor(3));
   // The folders c and d do not exist. Dropping d and then c leads to a/b, where rock is found as
   // .dbm, so the .png of the name asked for does not bind the search.
   GBitmap* found = GBitmap::loadSearchingUp(folder.file("a/b/c/d/rock.png").c_str());
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->pixels[0], 3);
   EXPECT_EQ(GBitmap::loadSearchingUp(folder.file("a/b/c/sand.png").c_str()), nullptr);
   // A name without any folder leaves nothing to drop, and the search must end with null.
   EXPECT_EQ(GBitmap::loadSearchingUp("sand"), nullptr);
}
} // namespace
