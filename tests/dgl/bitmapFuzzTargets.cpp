// Fuzz targets of the bitmap and palette readers, one source for several
// programs (the define names the reader): FUZZ_DBM, FUZZ_BM8, FUZZ_BMP,
// FUZZ_DDS, FUZZ_PNG, FUZZ_JPEG, FUZZ_GIF, FUZZ_PALETTE (first byte: 0 the
// palette block, else a RIFF palette).
//
// Promises checked: a refused file leaves the bitmap as it was; an accepted
// one has every level inside its pixels and a palette when palettized; the
// writable formats write it back into a file that reads as the same picture.
#include <png.h>

#include "bitmapTestSupport.h"
#include "core/frameAllocator.h"
#include "fuzzTarget.h"

using namespace bitmapTest;

namespace
{
void setUp()
{
   // fuzzOne calls this for every input, and the size test makes sure that the 3 MB of frame
   // memory are set up only once.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
}

#if !defined(FUZZ_PALETTE)
// The picture checks; the palette target reads no pictures.
void checkLayout(const GBitmap& bitmap)
{
   // Comes first, because the range checks below compare against this pointer.
   if (!bitmap.pixels)
      fuzzFail("an accepted picture has no pixels");
   const U32 faces = bitmap.isCubemap ? GBitmap::CubeFaceCount : 1;
   // A level count of 0 still means one picture, so level 0 is checked in any case.
   for (U32 face = 0; face < faces; face++)
      for (U32 level = 0; level < std::max(bitmap.numMipLevels, 1u); level++)
      {
         const U8* bits = bitmap.getBits(level, face);
         // The test for bits below pixels stands before the subtraction, which therefore cannot go
         // negative. The sum is made in 64 bits so that a large level size cannot wrap round and
         // pass. A level may end exactly at byteSize.
         if (!bits || bits < bitmap.pixels || U64(bits - bitmap.pixels) + bitmap.getLevelSize(level) > bitmap.byteSize)
            fuzzFail("a level lies outside the pixels");
      }
   if (bitmap.internalFormat == TextureFormat::Palettized && !bitmap.palette)
      fuzzFail("a palettized picture has no palette");
   ColorI color;
   // Reads the far corner. The colour is not looked at: the call only has to get through. For a
   // side of 0 the coordinate is 0, as 0 - 1 would wrap to the largest U32.
   bitmap.getPixelColor(bitmap.width ? bitmap.width - 1 : 0, bitmap.height ? bitmap.height - 1 : 0, color);
}

template <class Read> bool readBytes(const U8* data, size_t size, GBitmap& bitmap, Read&& read)
{
   return readFrom(std::vector<U8>(data, data + size), [&](Stream& s) { return read(bitmap, s); });
}

using Writer = bool (*)(const GBitmap&, Stream&);

/// Reads the input; an accepted picture is checked and, when there is a
/// writer and it makes a file of it, that file must read back as the same picture.
template <class Read> void fuzzReader(const U8* data, size_t size, Read&& read, Writer write = nullptr)
{
   // A known picture for the reader to work on. If it refuses the input, the width, the format and
   // the value 42 must all still be there.
   GBitmap bitmap(1, 1, false, TextureFormat::Alpha);
   bitmap.pixels[0] = 42;
   if (!readBytes(data, size, bitmap, read))
   {
      if (bitmap.width != 1 || bitmap.internalFormat != TextureFormat::Alpha || bitmap.pixels[0] != 42)
         fuzzFail("a refused file changed the bitmap");
      return;
   }
   // Has to come before the writer, which goes through the same levels.
   checkLayout(bitmap);
   if (!write)
      return;
   // Room for the pixels, a palette and headers (a PNG may grow a little,
   // a BMP row by up to three bytes of padding).
   const size_t room = size_t(bitmap.byteSize) + bitmap.byteSize / 4 + size_t(bitmap.height) * 4 + 4096;
   // A 3x2 RGB picture of 18 bytes, for example, gets 18 + 4 + 8 + 4096 = 4126 bytes of room.
   const std::vector<U8> file = written([&](Stream& s) { return write(bitmap, s); }, room);
   // A reader may accept pictures that its writer does not take, such as a BMP with alpha, which
   // is read as RGBA. No file is no failure then.
   if (file.empty())
      return;
   GBitmap again;
   if (!readBytes(file.data(), file.size(), again, read))
      fuzzFail("a written file does not read back");
   if (!sameImage(again, bitmap))
      fuzzFail("a written file reads back as another picture");
}
#endif
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
#if defined(FUZZ_DBM)
   fuzzReader(
      data, size, [](GBitmap& b, Stream& s) { return b.readDbm(s); },
      [](const GBitmap& b, Stream& s) { return b.writeDbm(s); });
#elif defined(FUZZ_BM8)
   // Offsets past the levels are not stored: the file read back leaves them unset.
   fuzzReader(
      data, size, [](GBitmap& b, Stream& s) { return b.readBm8(s); },
      [](const GBitmap& b, Stream& s) {
         // Runs as part of the writer, so only for accepted pictures whose layout has been
         // checked. A slot set past the levels would be lost in the file, and the comparison
         // afterwards could not blame the right step.
         for (U32 i = std::max(b.numMipLevels, 1u); i < GBitmap::MaxMipLevels; i++)
            if (b.mipLevelOffsets[i] != GBitmap::NoOffset)
               fuzzFail("a level slot past the levels is set");
         return b.writeBm8(s);
      });
#elif defined(FUZZ_BMP)
   fuzzReader(
      data, size, [](GBitmap& b, Stream& s) { return b.readBmp(s); },
      [](const GBitmap& b, Stream& s) { return b.writeBmp(s); });
#elif defined(FUZZ_DDS)
   // Without a writer the check ends at the layout. The same holds for JPEG and GIF below.
   fuzzReader(data, size, [](GBitmap& b, Stream& s) { return b.readDds(s); });
#elif defined(FUZZ_PNG)
   fuzzReader(data, size, BitmapReadPng, [](const GBitmap& b, Stream& s) { return b.writePNG(s); });
   // Holds for refused files as well: however the reader leaves, it must have given back the frame
   // memory it took.
   if (FrameAllocator::getWaterMark() != 0)
      fuzzFail("a PNG read kept frame memory");
#elif defined(FUZZ_JPEG)
   fuzzReader(data, size, [](GBitmap& b, Stream& s) { return b.readJPEG(s); });
#elif defined(FUZZ_GIF)
   fuzzReader(data, size, [](GBitmap& b, Stream& s) { return b.readGif(s); });
#elif defined(FUZZ_PALETTE)
   // Without a first byte there is nothing to choose the format by, and data[0] and data + 1 below
   // need at least one.
   if (size == 0)
      return 0;
   const std::vector<U8> bytes(data + 1, data + size);
   GPalette palette;
   const bool riff = data[0] != 0;
   if (readFrom(bytes, [&](Stream& s) { return riff ? palette.readRiffPalette(s) : palette.read(s); }))
   {
      // The 2048 bytes of room for the writer are enough for both forms, 1032 bytes for the block
      // and 1048 for RIFF.
      GPalette again;
      const std::vector<U8> file =
         written([&](Stream& s) { return riff ? palette.writeRiffPalette(s) : palette.write(s); }, 2048);
      if (!readFrom(file, [&](Stream& s) { return riff ? again.readRiffPalette(s) : again.read(s); }))
         fuzzFail("a written palette does not read back");
      for (U32 i = 0; i < GPalette::ColorCount; i++)
         if (!(again.colors[i] == palette.colors[i]) || again.paletteType != palette.paletteType)
            fuzzFail("a written palette reads back as another");
   }
#endif
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   GBitmap rgb(8, 4, true, TextureFormat::RGB);
   // byteSize covers all levels, 96 + 24 + 6 + 3 = 129 bytes for 8x4, so the smaller levels get
   // values too.
   for (U32 i = 0; i < rgb.byteSize; i++)
      rgb.pixels[i] = U8(i * 7);
   GBitmap palettized(4, 4, true, TextureFormat::Palettized);
   for (U32 i = 0; i < palettized.byteSize; i++)
      palettized.pixels[i] = U8(i);
   palettized.setPalette(new GPalette);
   for (U32 i = 0; i < GPalette::ColorCount; i++)
      palettized.palette->colors[i] = {U8(i), U8(i * 3), U8(i * 5), U8(i * 7)};
   // Rows of 9 bytes, no multiple of four, so the BMP seed made from this contains padding.
   GBitmap flat(3, 2, false, TextureFormat::RGB);
   for (U32 i = 0; i < flat.byteSize; i++)
      flat.pixels[i] = U8(40 * i);
   GBitmap rgba(4, 3, false, TextureFormat::RGBA);
   GBitmap alpha(5, 5, false, TextureFormat::Alpha);
   for (U32 i = 0; i < alpha.byteSize; i++)
      alpha.pixels[i] = U8(i * 10);

#if defined(FUZZ_DBM)
   // The format number goes into the name and keeps the seeds of the different formats apart.
   for (const GBitmap* b : {&rgb, &palettized, &flat, &rgba})
      seeds.add("bitmap" + std::to_string(U32(b->internalFormat)) + ".dbm",
                written([&](Stream& s) { return b->writeDbm(s); }));
#elif defined(FUZZ_BM8)
   seeds.add("levels.bm8", written([&](Stream& s) { return palettized.writeBm8(s); }));
   GBitmap single(3, 3, false, TextureFormat::Palettized);
   single.setPalette(new GPalette);
   seeds.add("single.bm8", written([&](Stream& s) { return single.writeBm8(s); }));
#elif defined(FUZZ_BMP)
   GBitmap eightBit(4, 2, false, TextureFormat::Palettized);
   // A copy, so that each of the two bitmaps has a palette of its own.
   eightBit.setPalette(new GPalette(*palettized.palette));
   seeds.add("rgb.bmp", written([&](Stream& s) { return flat.writeBmp(s); }));
   seeds.add("palette.bmp", written([&](Stream& s) { return eightBit.writeBmp(s); }));
   // A negative height for rows stored top down, and nine pixels so that each row runs over into a
   // second byte.
   seeds.add("mono.bmp", bmpFile({.width = 9, .height = -2, .bits = 1, .table = bmpTable(2),
                                  .rows = {{0xA5, 0x80}, {0x5A, 0x00}}}));
   seeds.add("sixteen-colour.bmp", bmpFile({.width = 3, .bits = 4, .colorsUsed = 16, .table = bmpTable(16),
                                            .gap = 2, .rows = {{0x12, 0x30}, {0xFE, 0xD0}}}));
   seeds.add("alpha.bmp", bmpFile({.width = 1, .height = 2, .bits = 32, .infoSize = 124, .compression = 3,
                                   .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                   .rows = {{1, 2, 3, 0}, {4, 5, 6, 200}}}));
   seeds.add("rgb565.bmp", bmpFile({.width = 2, .height = 1, .bits = 16, .infoSize = 108, .compression = 3,
                                    .masks = {0xF800, 0x07E0, 0x001F, 0}, .rows = {{0xE0, 0x07, 0x1F, 0xF8}}}));
#elif defined(FUZZ_DDS)
   DdsHeader bgr;
   bgr.pixelFlags = 0x40;
   bgr.bits = 24;
   bgr.masks[0] = 0xFF0000;
   bgr.masks[1] = 0xFF00;
   bgr.masks[2] = 0xFF;
   seeds.add("bgr.dds", ddsFile(bgr, 48));
   // One term for each level of 16x8: eight blocks, two blocks, then one block each for 4x2, 2x1
   // and 1x1.
   seeds.add("dxt5.dds", ddsFile(dxt5(16, 8, 5), 128 + 32 + 16 + 16 + 16));
   DdsHeader cube = dxt5(4, 4, 3);
   cube.caps |= 0x8;
   cube.caps2 = 0x200 | 0xFC00;
   seeds.add("cube.dds", ddsFile(cube, 6 * 48));
#elif defined(FUZZ_PNG)
   for (const GBitmap* b : {&flat, &rgba, &alpha})
      seeds.add("bitmap" + std::to_string(U32(b->internalFormat)) + ".png",
                written([&](Stream& s) { return b->writePNG(s); }));
   PngFixture palettePng;
   palettePng.width = 3;
   palettePng.colorType = PNG_COLOR_TYPE_PALETTE;
   palettePng.rows = {0, 1, 2};
   palettePng.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
   // Alphas for the first two colours only. The third has none listed and is opaque by the PNG
   // rules.
   palettePng.trns = {0, 128};
   seeds.add("palette.png", makePng(palettePng));
   PngFixture interlaced;
   // One more than the 8x8 pattern by which PNG interlacing divides a picture, so the passes also
   // meet an incomplete pattern at the right and bottom edges.
   interlaced.width = interlaced.height = 9;
   interlaced.colorType = PNG_COLOR_TYPE_GRAY;
   interlaced.bitDepth = 16;
   interlaced.interlaced = true;
   interlaced.rows = countingBytes(9 * 9 * 2);
   interlaced.trns = {0, 5};
   seeds.add("interlaced.png", makePng(interlaced));
#elif defined(FUZZ_JPEG)
   seeds.add("rgb.jpg", written([&](Stream& s) { return flat.writeJPEG(s); }));
   seeds.add("grey.jpg", written([&](Stream& s) { return alpha.writeJPEG(s); }));
   seeds.add("progressive.jpg", makeProgressiveJpeg(16, 8));
   seeds.add("cmyk.jpg", makeCmykJpeg(8, 8));
#elif defined(FUZZ_GIF)
   GifFixture inset;
   inset.screenColors = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
   inset.background = 2;
   inset.controlExtensionFirst = true;
   // The frame is smaller than the screen and set off from its corner, so the reader has to place
   // it and fill the rest.
   inset.left = inset.top = 1;
   inset.width = inset.height = 2;
   inset.indices = {1, 2, 3, 0};
   seeds.add("inset.gif", makeGif(inset));
   GifFixture interlacedGif;
   interlacedGif.localColors = {9, 9, 9, 1, 1, 1};
   interlacedGif.interlaced = true;
   interlacedGif.indices = std::vector<U8>(16, 1);
   seeds.add("interlaced.gif", makeGif(interlacedGif));
   GifFixture clearIndex = inset;
   clearIndex.transparentIndex = 3;
   seeds.add("clear-index.gif", makeGif(clearIndex));
#elif defined(FUZZ_PALETTE)
   for (bool riff : {false, true})
   {
      std::vector<U8> file =
         written([&](Stream& s) { return riff ? palettized.palette->writeRiffPalette(s) : palettized.palette->write(s); });
      // Puts the choosing byte in front, 0 for the block and 1 for RIFF, as fuzzOne expects it.
      // Without it the first byte of the palette itself would be taken for the choice.
      file.insert(file.begin(), U8(riff));
      seeds.add(riff ? "riff.pal" : "block.pal", file);
   }
#endif
}
