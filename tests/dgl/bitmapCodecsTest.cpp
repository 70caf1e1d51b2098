// PNG, JPEG and GIF through their libraries: fixtures made by the libraries
// themselves (or our writers), read into the expected formats and pixels.
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bitmapTestSupport.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/gSurface.h"
#include "platform/platform.h"

using namespace bitmapTest;

namespace
{
// Bundles a PNG description for makePng. The rows are packed samples, so a 1-bit image has eight
// pixels to the byte and a 16-bit one has two bytes per sample, high byte first.
PngFixture png(U32 width, U32 height, int colorType, int bitDepth, std::vector<U8> rows,
               std::vector<U8> palette = {}, std::vector<U8> trns = {}, bool interlaced = false)
{
   PngFixture f;
   f.width = width;
   f.height = height;
   f.colorType = colorType;
   f.bitDepth = bitDepth;
   f.rows = std::move(rows);
   f.palette = std::move(palette);
   f.trns = std::move(trns);
   f.interlaced = interlaced;
   return f;
}

class BitmapCodecsTest : public BitmapFixture
{
protected:
   // Runs the PNG reader over a file held in memory; the result is the reader's own success flag.
   bool readPng(const std::vector<U8>& file, GBitmap& bitmap)
   {
      return readFrom(file, [&](Stream& s) { return BitmapReadPng(bitmap, s); });
   }
};

// ---- PNG -------------------------------------------------------------------------------

TEST_F(BitmapCodecsTest, PngColourTypesBecomeTheirFormats)
{
   struct Case
   {
      const char* label;
      PngFixture png;
      TextureFormat format;
      std::vector<U8> pixels;
   };
   const std::vector<U8> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
   // Packed samples start at the high bits: 0x40 is 01000000, so the first two 1-bit pixels are 0
   // and 1, widened to 0 and 255. 0x90 is 10 01 00 00, the palette indices 2, 1, 0. A tRNS value
   // for grey or RGB takes two bytes per channel and names the one colour that turns clear; for a
   // palette it lists alphas from entry 0 on, and entries beyond the list stay at 255.
   const Case cases[] = {
      {"grey", png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}), TextureFormat::Alpha, {7, 200}},
      {"grey of 1 bit", png(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}), TextureFormat::Alpha, {0, 255}},
      {"grey with tRNS holds its alpha", png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {}, {0, 200}),
       TextureFormat::RGBA, {7, 7, 7, 255, 200, 200, 200, 0}},
      {"RGB", png(1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), TextureFormat::RGB, {1, 2, 3, 4, 5, 6}},
      {"RGB with tRNS", png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6}),
       TextureFormat::RGBA, {1, 2, 3, 255, 4, 5, 6, 0}},
      {"palette", png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 0, 1}, palette), TextureFormat::RGB,
       {70, 80, 90, 10, 20, 30, 40, 50, 60}},
      {"palette of 2 bits", png(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x90}, palette), TextureFormat::RGB,
       {70, 80, 90, 40, 50, 60, 10, 20, 30}},
      {"palette with tRNS", png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, palette, {128}), TextureFormat::RGBA,
       {10, 20, 30, 128, 40, 50, 60, 255}},
      {"grey with alpha", png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 99}), TextureFormat::RGBA, {9, 9, 9, 99}},
      {"RGBA", png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}), TextureFormat::RGBA, {1, 2, 3, 4}},
      {"16-bit RGB keeps the high bytes", png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
       TextureFormat::RGB, {0x12, 0x56, 0x9A}},
      {"16-bit grey with alpha", png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xAB, 0, 0xCD, 0}),
       TextureFormat::RGBA, {0xAB, 0xAB, 0xAB, 0xCD}},
      {"interlaced", png(3, 3, PNG_COLOR_TYPE_GRAY, 8, countingBytes(9, 1), {}, {}, true), TextureFormat::Alpha,
       countingBytes(9, 1)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap;
      // Without a successful read the bitmap's fields mean nothing, so the case ends the test
      // here.
      ASSERT_TRUE(readPng(makePng(c.png), bitmap)) << console.joined();
      EXPECT_EQ(bitmap.internalFormat, c.format);
      EXPECT_EQ(bitmap.width, c.png.width);
      EXPECT_EQ(bitmap.height, c.png.height);
      EXPECT_EQ(bitmap.numMipLevels, 1u);
      EXPECT_EQ(levelBytes(bitmap, 0), c.pixels);
   }
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u) << "every read gives its memory back";
}

TEST_F(BitmapCodecsTest, PngWritersRoundTripTheirThreeFormats)
{
   const TextureFormat formats[] = {TextureFormat::RGB, TextureFormat::RGBA, TextureFormat::Alpha};
   for (TextureFormat format : formats)
   {
      SCOPED_TRACE(getTextureFormatInfo(format).name);
      // An RGB row here is 5 * 3 = 15 bytes with no padding, so code that rounded rows up to four
      // bytes would shift the pixels and fail the comparison.
      GBitmap source(5, 3, false, format);
      setLevel(source, 0, countingBytes(source.getLevelSize(0), 3));
      // Both the quick and the hard path must be lossless, since they differ only in how they
      // compress.
      for (bool hard : {false, true})
      {
         const std::vector<U8> file = written([&](Stream& s) { return source.writePNG(s, hard); });
         ASSERT_FALSE(file.empty());
         GBitmap read;
         ASSERT_TRUE(readPng(file, read));
         EXPECT_TRUE(sameImage(read, source));
      }
   }
   // A format without a PNG form must leave the output empty instead of writing a file with
   // swapped channels.
   GBitmap bgr(2, 2, false, TextureFormat::BGR);
   EXPECT_TRUE(written([&](Stream& s) { return bgr.writePNG(s); }).empty()) << "no PNG form";
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
}

TEST_F(BitmapCodecsTest, WritersTakeAtMost4095Rows)
{
   struct Case
   {
      U32 rows;
      bool written;
   };
   // The two sides of the limit: 4095 rows are written, 4096 give no output at all. One byte per
   // row keeps the images small.
   for (const Case& c : {Case{4095, true}, Case{4096, false}})
   {
      SCOPED_TRACE(c.rows);
      GBitmap tall(1, c.rows, false, TextureFormat::Alpha);
      EXPECT_EQ(!written([&](Stream& s) { return tall.writePNG(s); }).empty(), c.written);
      EXPECT_EQ(!written([&](Stream& s) { return tall.writeJPEG(s); }).empty(), c.written);
   }
}

TEST_F(BitmapCodecsTest, HardCompressionWritesTheFirstSmallestOfAllTrials)
{
   // Noise that some filters compress better than others.
   GBitmap bitmap(32, 32, false, TextureFormat::RGB);
   // A fixed seed makes the noise the same on each run. The multiplication wraps at 32 bits, which
   // unsigned arithmetic defines.
   U32 state = 5;
   for (U32 i = 0; i < bitmap.byteSize; i++)
   {
      state = state * 1103515245u + 12345u;
      // The ramp repeats every 96 bytes, one row of 32 RGB pixels, and the top three bits of state
      // add 0 to 7. The largest value is 95 + 7 = 102, so the cast loses nothing.
      bitmap.pixels[i] = U8((i % 96) + (state >> 29));
   }
   const U32 filterSets[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                             PNG_ALL_FILTERS};
   std::vector<U8> smallest;
   U32 trials = 0;
   // The nesting order matters, because writePNG has to choose the same trial when several tie for
   // the smallest size. Level is the outer loop, then strategy, then filters.
   for (U32 level = 0; level <= 9; level++)
      for (U32 strategy : {0u, 1u})
         for (U32 filters : filterSets)
         {
            const std::vector<U8> trial = written(
               [&](Stream& s) { return bitmap.writePNGWithSettings(s, level, strategy, filters); }, 1 << 16);
            ASSERT_FALSE(trial.empty());
            trials++;
            // The strict comparison keeps the earliest of equally small trials; with <= the last
            // would win, and its bytes could differ.
            if (smallest.empty() || trial.size() < smallest.size())
               smallest = trial;
         }
   // 10 levels * 2 strategies * 6 filter sets = 120, which guards the loops themselves against a
   // lost combination.
   EXPECT_EQ(trials, 120u);
   const std::vector<U8> hard = written([&](Stream& s) { return bitmap.writePNG(s, true); });
   // Compares the bytes and not just the sizes, so the choice among ties is pinned as well.
   EXPECT_EQ(hard, smallest);
   EXPECT_LE(hard.size(), written([&](Stream& s) { return bitmap.writePNG(s, false); }).size());
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u) << "the trials fit the game's 3 MB one after another";
   EXPECT_FALSE(console.mentions("FrameAllocator"));
}

TEST_F(BitmapCodecsTest, DamagedPngsAreRefusedWithTheirMessage)
{
   const std::vector<U8> sound = makePng(png(4, 4, PNG_COLOR_TYPE_RGB, 8, countingBytes(48)));
   struct Case
   {
      const char* label;
      std::vector<U8> file;
      const char* message;
   };
   // The signature takes 8 bytes, the IHDR length and type 8 and its data 13, so the CRC begins at
   // 29 and the chunk ends at 33. That end is also where the "cut after the header" case stops.
   std::vector<U8> badCrc = sound;
   badCrc[29] ^= 0xFF; // inside the IHDR CRC
   // The last two cases sit just past separate limits. 8193 rows is one too many, while 100000 x
   // 700 has few enough rows but 70,000,000 pixels. At 1 bit each, a row of 100000 pixels needs
   // 12500 bytes, so the fixture itself stays modest.
   const Case cases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "PNG bitmap <unnamed> is damaged: it has no PNG signature."},
      {"cut inside the image data", std::vector<U8>(sound.begin(), sound.end() - 20), "Error reading PNG file:\n "},
      {"cut after the header", std::vector<U8>(sound.begin(), sound.begin() + 33), "Error reading PNG file:\n "},
      {"a damaged header", badCrc, "Error reading PNG file:\n "},
      {"8193 rows", makePng(png(1, 8193, PNG_COLOR_TYPE_GRAY, 8, std::vector<U8>(8193))),
       "Error, cannot load pngs taller than 8192 pixels!"},
      {"too many pixels", makePng(png(100000, 700, PNG_COLOR_TYPE_GRAY, 1, std::vector<U8>(12500 * 700))),
       "100000x700 is larger than 67108864 pixels"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      // Otherwise a message left by an earlier case could satisfy the check, as three cases share
      // the same text.
      console.clear();
      // Starts with a real 1x1 image, so a reader that changed the bitmap before finding the
      // damage would show in the width.
      GBitmap bitmap(1, 1);
      EXPECT_FALSE(readPng(c.file, bitmap));
      EXPECT_TRUE(console.mentions(c.message)) << console.joined();
      EXPECT_EQ(bitmap.width, 1u) << "a refused file leaves the bitmap as it was";
      EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
   }
}

// ---- JPEG ------------------------------------------------------------------------------

TEST_F(BitmapCodecsTest, JpegRoundTripsWithinATolerance)
{
   struct Case
   {
      TextureFormat format;
      U32 components;
   };
   for (const Case& c : {Case{TextureFormat::RGB, 3}, Case{TextureFormat::Alpha, 1}})
   {
      SCOPED_TRACE(getTextureFormatInfo(c.format).name);
      // A smooth gradient: JPEG keeps it close.
      GBitmap source(16, 8, false, c.format);
      // The brightest sample is 40 + 15 * 8 + 7 * 4 + 2 * 20 = 228, so nothing wraps past 255. A
      // wrap would put a hard edge into the gradient, and JPEG would blur it beyond the tolerance.
      for (U32 y = 0; y < 8; y++)
         for (U32 x = 0; x < 16; x++)
            for (U32 k = 0; k < c.components; k++)
               source.pixels[(y * 16 + x) * c.components + k] = U8(40 + x * 8 + y * 4 + k * 20);
      const std::vector<U8> file = written([&](Stream& s) { return source.writeJPEG(s); });
      // Must be an assertion that ends the test, since the next two lines index the bytes. FF D8
      // is the marker that opens a JPEG stream.
      ASSERT_GT(file.size(), 2u);
      EXPECT_EQ(file[0], 0xFF);
      EXPECT_EQ(file[1], 0xD8);
      GBitmap read;
      ASSERT_TRUE(readFrom(file, [&](Stream& s) { return read.readJPEG(s); })) << console.joined();
      EXPECT_EQ(read.internalFormat, c.format);
      EXPECT_EQ(read.width, 16u);
      EXPECT_EQ(read.height, 8u);
      // JPEG is lossy, so the test takes the largest difference of any single sample and allows 8
      // steps.
      int worst = 0;
      for (U32 i = 0; i < source.byteSize; i++)
         worst = std::max(worst, std::abs(int(read.pixels[i]) - int(source.pixels[i])));
      EXPECT_LE(worst, 8);
   }

   // JPEG output has no alpha form here; the writer refuses RGBA instead of dropping the channel.
   GBitmap rgba(4, 4, false, TextureFormat::RGBA);
   EXPECT_TRUE(written([&](Stream& s) { return rgba.writeJPEG(s); }).empty());

   // The quality is a static member shared by all bitmaps, so it is put back before the second
   // write. That write then uses the saved quality, which has to be above 20 for the sizes to
   // differ in the expected direction.
   const S32 saved = GBitmap::jpegQuality;
   GBitmap noise(16, 16, false, TextureFormat::RGB);
   setLevel(noise, 0, countingBytes(noise.byteSize, 17));
   GBitmap::jpegQuality = 20;
   const size_t low = written([&](Stream& s) { return noise.writeJPEG(s); }).size();
   GBitmap::jpegQuality = saved;
   EXPECT_LT(low, written([&](Stream& s) { return noise.writeJPEG(s); }).size()) << "the quality reaches libjpeg";
}

// libjpeg's default error handler calls exit(), so a reader that kept it would end the whole test
// run at the first bad file.
TEST_F(BitmapCodecsTest, DamagedJpegsFailWithoutEndingTheProgram)
{
   GBitmap source(16, 16, false, TextureFormat::RGB);
   setLevel(source, 0, countingBytes(source.byteSize));
   const std::vector<U8> sound = written([&](Stream& s) { return source.writeJPEG(s); });
   std::vector<U8> twelveBits = sound;
   // After the two marker bytes FF C0 come two length bytes, which puts the sample precision at
   // offset 4. The loop bound keeps i + 4 inside the file, and only the first such marker is
   // changed.
   for (size_t i = 0; i + 4 < twelveBits.size(); i++)
      if (twelveBits[i] == 0xFF && twelveBits[i + 1] == 0xC0) // the frame header: its precision byte
      {
         twelveBits[i + 4] = 12;
         break;
      }
   // libjpeg by itself treats missing data as a warning and carries on, so the cut files show that
   // the reader turns it into a failure. For the CMYK file, 4 is libjpeg's own number for that
   // colour space.
   expectRefused("JPEG bitmap", [](GBitmap& b, Stream& s) { return b.readJPEG(s); },
                 {
                    {"not a JPEG", {'n', 'o', 'p', 'e'}, "Not a JPEG file"},
                    {"cut in the middle", std::vector<U8>(sound.begin(), sound.begin() + sound.size() / 2),
                     "Premature end"},
                    {"cut in the header", std::vector<U8>(sound.begin(), sound.begin() + 40), "Premature end"},
                    {"12-bit samples", twelveBits, "Unsupported JPEG data precision 12"},
                    {"CMYK", makeCmykJpeg(8, 8), "colour space 4 is neither grey nor RGB"},
                    {"empty", {}, "Premature end"},
                 });
}

// ---- GIF -------------------------------------------------------------------------------

std::vector<U8> rgbOf(std::initializer_list<U8> indices, const std::vector<U8>& colors)
{
   // Spells out palette indices as RGB bytes: index 2 copies colors[6] to colors[8]. Nothing
   // checks the range, so each index must lie inside the given map.
   std::vector<U8> bytes;
   for (U8 i : indices)
      bytes.insert(bytes.end(), {colors[i * 3], colors[i * 3 + 1], colors[i * 3 + 2]});
   return bytes;
}

TEST_F(BitmapCodecsTest, GifFirstImageLandsOnItsScreen)
{
   // Four map entries in order: black, red, green, blue.
   const std::vector<U8> colors = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
   // The image is smaller than its screen: 2x2 at 1,1 on 4x4. The bitmap has to take the screen's
   // size, not the image's.
   GifFixture inset;
   inset.screenColors = colors;
   inset.left = 1;
   inset.top = 1;
   inset.width = inset.height = 2;
   inset.indices = {1, 2, 3, 1};
   GBitmap bitmap;
   ASSERT_TRUE(readFrom(makeGif(inset), [&](Stream& s) { return bitmap.readGif(s); })) << console.joined();
   EXPECT_EQ(bitmap.internalFormat, TextureFormat::RGB);
   ASSERT_EQ(bitmap.width, 4u);
   ASSERT_EQ(bitmap.height, 4u);
   // Screen pixels that the image does not cover come out as 255 in each channel.
   const std::vector<U8> white(3, 255);
   std::vector<U8> expected;
   for (U32 y = 0; y < 4; y++)
      for (U32 x = 0; x < 4; x++)
      {
         const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
         // Screen positions are shifted back by the image's offset. For x = 2, y = 1 the index
         // position is 0 * 2 + 1 = 1, which holds 2, so that pixel is green.
         const std::vector<U8> pixel =
            inside ? rgbOf({inset.indices[(y - 1) * 2 + (x - 1)]}, colors) : white; // border keeps the fill
         expected.insert(expected.end(), pixel.begin(), pixel.end());
      }
   EXPECT_EQ(levelBytes(bitmap, 0), expected);
}

TEST_F(BitmapCodecsTest, GifVariantsReadTheirOwnWay)
{
   const std::vector<U8> colors = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
   const std::vector<U8> other = {9, 9, 9, 8, 8, 8};
   struct Case
   {
      const char* label;
      GifFixture gif;
      TextureFormat format;
      std::vector<U8> pixels;
   };
   // Makes the image cover its whole 2x2 screen, so no border fill mixes into the expected pixels.
   // It works on a copy, and fields set afterwards override what it chose.
   auto whole = [&](GifFixture f) {
      f.screenColors = colors;
      f.screenWidth = f.width = 2;
      f.screenHeight = f.height = 2;
      return f;
   };
   GifFixture withControl = whole({});
   withControl.controlExtensionFirst = true;
   withControl.indices = {1, 2, 3, 0};
   // Without a control extension the background index acts as the transparent one: both pixels of
   // index 2 become 0, 0, 0, 0, and the bitmap gains an alpha channel.
   GifFixture transparent = whole({});
   transparent.background = 2;
   transparent.indices = {1, 2, 3, 2};
   // Gives the file two candidates for transparency. The extension's index 3 wins, so blue is
   // cleared and the green of background index 2 stays opaque.
   GifFixture controlClear = whole({});
   controlClear.controlExtensionFirst = true;
   controlClear.transparentIndex = 3;
   controlClear.background = 2;
   controlClear.indices = {1, 2, 3, 2};
   // Keeps background 2 from the copy and takes away only the transparent index. The presence of
   // the extension is then enough to switch the background rule off, and the result is plain RGB.
   GifFixture controlOpaque = controlClear;
   controlOpaque.transparentIndex = -1;
   // The screen keeps its own four colours, so reading from the wrong map would give black and red
   // instead of the greys of 9 and 8.
   GifFixture local = whole({});
   local.localColors = other;
   local.indices = {0, 1, 1, 0};
   // The stored values 0, 1, 2, 3, 1 belong to rows 0, 4, 2, 1, 3. Read from top to bottom that is
   // 0, 3, 2, 1, 1, the order expected below. Five rows is the smallest height that uses all four
   // interlace passes.
   GifFixture interlaced = whole({});
   interlaced.screenHeight = interlaced.height = 5;
   interlaced.screenWidth = interlaced.width = 1;
   interlaced.interlaced = true;
   interlaced.indices = {0, 1, 2, 3, 1}; // stored rows 0, 4, 2, 1, 3
   const Case cases[] = {
      {"a graphic-control extension first", withControl, TextureFormat::RGB, rgbOf({1, 2, 3, 0}, colors)},
      {"background index 2: transparent", transparent, TextureFormat::RGBA,
       {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0}},
      {"the control extension's index is clear, not the background", controlClear, TextureFormat::RGBA,
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255}},
      {"a control extension without one leaves the background opaque", controlOpaque, TextureFormat::RGB,
       rgbOf({1, 2, 3, 2}, colors)},
      {"the image's own colour map", local, TextureFormat::RGB, rgbOf({0, 1, 1, 0}, other)},
      {"interlaced rows are put in order", interlaced, TextureFormat::RGB, rgbOf({0, 3, 2, 1, 1}, colors)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      GBitmap bitmap;
      ASSERT_TRUE(readFrom(makeGif(c.gif), [&](Stream& s) { return bitmap.readGif(s); })) << console.joined();
      EXPECT_EQ(bitmap.internalFormat, c.format);
      EXPECT_EQ(levelBytes(bitmap, 0), c.pixels);
   }

   // Encoded with four colours, then the screen's map cut to two: index 3 lies past it.
   GifFixture pastTheMap = whole({});
   // All twelve colour bytes differ, so a wrong entry cannot pass for the right one.
   pastTheMap.screenColors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
   pastTheMap.indices = {0, 1, 3, 1};
   std::vector<U8> file = makeGif(pastTheMap);
   // Byte 10 follows the 6-byte header and the screen's width and height. Its low three bits n
   // give a map of 2 << n entries, so clearing them declares two.
   file[10] = U8(file[10] & ~7);
   // The map starts at byte 13 with 3 bytes per entry. Removing bytes 19 to 24 drops entries 2 and
   // 3 to match the new count; otherwise the reader would take the leftover colours for the next
   // block.
   file.erase(file.begin() + 13 + 6, file.begin() + 13 + 12);
   GBitmap bitmap;
   ASSERT_TRUE(readFrom(file, [&](Stream& s) { return bitmap.readGif(s); })) << console.joined();
   EXPECT_EQ(levelBytes(bitmap, 0), (std::vector<U8>{1, 2, 3, 4, 5, 6, 0, 0, 0, 4, 5, 6})) << "past the map is black";
}

TEST_F(BitmapCodecsTest, DamagedGifsAreRefused)
{
   const std::vector<U8> colors = {0, 0, 0, 255, 255, 255};
   // Relies on the fixture's 4x4 defaults, hence 16 indices. The damaged files below derive from
   // this one, so each differs from a readable GIF in one respect.
   GifFixture sound;
   sound.screenColors = colors;
   sound.indices = std::vector<U8>(16, 1);
   // Moving the 4-pixel-wide image one column right makes 1 + 4 = 5, past the screen's 4.
   GifFixture pastTheScreen = sound;
   pastTheScreen.left = 1;
   const std::vector<U8> file = makeGif(sound);
   // The screen's map taken out: no map is left for the image.
   std::vector<U8> noMap = file;
   // The top bit of this byte says that a screen map follows, and the low three give its size.
   // Both go, together with the 2 * 3 = 6 map bytes, so that the image block directly follows the
   // 13 bytes of header and screen.
   noMap[10] = U8(noMap[10] & ~0x87);
   noMap.erase(noMap.begin() + 13, noMap.begin() + 13 + 6);
   // The "no image" file ends exactly after the screen and its map, 13 + 6 = 19 bytes, so there
   // the reader runs out of data while looking for its first block.
   expectRefused("GIF bitmap", [](GBitmap& b, Stream& s) { return b.readGif(s); },
                 {
                    {"reaching past the screen", makeGif(pastTheScreen),
                     "the image at 1,0 of 4x4 reaches past the 4x4 screen"},
                    {"no colour map", noMap, "it has no colour map"},
                    {"not a GIF", {'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
                    {"cut in the image", std::vector<U8>(file.begin(), file.end() - 6), ""},
                    {"no image", std::vector<U8>(file.begin(), file.begin() + 13 + 6) /* screen, map */, ""},
                 });
}
} // namespace

// ---- png2jpg ---------------------------------------------------------------------------

namespace
{
/// A file under the user folder, where the converter's writes land.
std::string userFile(const std::string& relative)
{
   return std::string(Platform::getUserDataDirectory()) + "/" + relative;
}

bool readJpegFile(const std::string& path, GBitmap& bitmap)
{
   // Goes through memory so that the converter's output is decoded by the same path as the other
   // JPEG tests. The text is taken only as a container of raw bytes.
   const std::string text = testSupport::readText(path);
   const std::vector<U8> bytes(text.begin(), text.end());
   return readFrom(bytes, [&](Stream& s) { return bitmap.readJPEG(s); });
}
} // namespace

TEST_F(BitmapCodecsTest, Png2JpgSplitsColourAndAlphaAndRefusesOtherPngs)
{
   // A failed ASSERT returns from the test at once, so the restore sits in a destructor, which
   // runs on that way out too. Later tests would otherwise write with the converter's quality.
   struct QualityScope // the converter leaves its last quality behind
   {
      S32 saved = GBitmap::jpegQuality;
      ~QualityScope() { GBitmap::jpegQuality = saved; }
   } quality;
   // RGBA: colour red-ish, alpha a left-to-right ramp.
   GBitmap rgba(16, 8, false, TextureFormat::RGBA);
   // The colour is constant and only alpha varies, from 0 in column 0 to 15 * 16 = 240 in column
   // 15. A mix-up of the two outputs would therefore show at once.
   for (U32 i = 0; i < 16 * 8; i++)
   {
      rgba.pixels[4 * i] = 200;
      rgba.pixels[4 * i + 1] = 40;
      rgba.pixels[4 * i + 2] = 60;
      rgba.pixels[4 * i + 3] = U8((i % 16) * 16);
   }
   // The source is written by its full path, while the converter gets the relative name and has to
   // find it under the user folder.
   ASSERT_TRUE(testSupport::writeFile(userFile("png2jpg/shot.png"),
                                      written([&](Stream& s) { return rgba.writePNG(s); })));
   // Calls the converter through the script console, which returns its result as text. The direct
   // calls further down leave the quality argument at its default.
   ASSERT_EQ(Con::evaluate("return png2jpg(\"png2jpg/shot.png\", 95);"), std::string("0")) << console.joined();

   GBitmap colour, alpha;
   ASSERT_TRUE(readJpegFile(userFile("png2jpg/shot.jpg"), colour)) << console.joined();
   ASSERT_TRUE(readJpegFile(userFile("png2jpg/shot.alpha.jpg"), alpha)) << console.joined();
   EXPECT_EQ(colour.internalFormat, TextureFormat::RGB);
   EXPECT_EQ(alpha.internalFormat, TextureFormat::Alpha);
   // Sizes are asserted before any pixel is read, because the indices below assume rows of 16.
   ASSERT_EQ(colour.width, 16u);
   ASSERT_EQ(alpha.height, 8u);
   EXPECT_NEAR(colour.pixels[0], 200, 8);
   EXPECT_NEAR(colour.pixels[1], 40, 8);
   // The alpha file has one byte per pixel, so index 15 is the right end of the first row. Both
   // ends are checked with a margin for JPEG loss.
   EXPECT_NEAR(alpha.pixels[15], 240, 12) << "the alpha ramp reaches the right edge";
   EXPECT_NEAR(alpha.pixels[0], 0, 12);

   // RGB: one colour file, no alpha file.
   GBitmap rgb(8, 8, false, TextureFormat::RGB);
   ASSERT_TRUE(testSupport::writeFile(userFile("png2jpg/flat.png"),
                                      written([&](Stream& s) { return rgb.writePNG(s); })));
   EXPECT_EQ(png2jpg("png2jpg/flat.png"), 0) << console.joined();
   GBitmap flat;
   EXPECT_TRUE(readJpegFile(userFile("png2jpg/flat.jpg"), flat));
   // The name without ".alpha" is checked just above; this makes sure that an image without alpha
   // gets no second file.
   EXPECT_FALSE(std::filesystem::exists(userFile("png2jpg/flat.alpha.jpg")));

   // A grey PNG, a missing file and a file that is no PNG fail with their messages.
   GBitmap grey(8, 8, false, TextureFormat::Alpha);
   // A valid PNG of an unsuitable kind: it can be read, so the refusal must come from the format
   // check and not from the decoder.
   ASSERT_TRUE(testSupport::writeFile(userFile("png2jpg/grey.png"),
                                      written([&](Stream& s) { return grey.writePNG(s); })));
   ASSERT_TRUE(testSupport::writeFile(userFile("png2jpg/text.png"), std::string("not a picture")));
   struct Case
   {
      const char* path;
      const char* message;
   };
   // The three failures stop at different stages: the format is unsuitable, the file cannot be
   // opened, or its content cannot be decoded. All return -1, so only the message tells them
   // apart.
   for (const Case& c : {Case{"png2jpg/grey.png", "is not a 24 or 32-bit .PNG"},
                         Case{"png2jpg/none.png", "unable to open file: png2jpg/none.png for reading"},
                         Case{"png2jpg/text.png", "unable to read png2jpg/text.png as a .PNG"}})
   {
      console.clear();
      EXPECT_EQ(png2jpg(c.path), -1) << c.path;
      EXPECT_TRUE(console.mentions(c.message)) << console.joined();
   }
   // A refusal must leave no output behind.
   EXPECT_FALSE(std::filesystem::exists(userFile("png2jpg/grey.jpg")));
}
