/*
 * Builds small image files in memory and judges what bitmap readers make of them. PNG, JPEG and
 * GIF bytes come out of the encoding libraries through memory sinks, while BMP and DDS bytes are
 * laid out field by field in little-endian order, so a test can put chosen values into their
 * headers. The resulting vectors are handed to a reader over a memory stream, after which
 * expectRefused or sameImage inspects the bitmap. The fixture's suite setup starts the console and
 * the frame allocator, which outlive a single test.
 */
#include "bitmapTestSupport.h"

#include <csetjmp>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "core/frameAllocator.h"

namespace bitmapTest
{
// Returns a copy, so the bytes stay valid after the bitmap changes or is deleted. A null level
// pointer becomes an empty vector.
std::vector<U8> levelBytes(const GBitmap& bitmap, U32 level, U32 face)
{
   const U8* bits = bitmap.getBits(level, face);
   return bits ? std::vector<U8>(bits, bits + bitmap.getLevelSize(level)) : std::vector<U8>();
}

void setLevel(GBitmap& bitmap, U32 level, const std::vector<U8>& bytes)
{
   // A failed ASSERT returns from this function alone: the level stays unwritten and the caller
   // carries on with the failure recorded.
   ASSERT_EQ(bytes.size(), bitmap.getLevelSize(level));
   std::copy(bytes.begin(), bytes.end(), bitmap.getWritableBits(level));
}

// The caller owns the returned bitmap. It is returned even when level0 has the wrong size, with
// the failure recorded by setLevel.
GBitmap* makeBitmap(U32 width, U32 height, TextureFormat format, const std::vector<U8>& level0)
{
   GBitmap* bitmap = new GBitmap(width, height, false, format);
   setLevel(*bitmap, 0, level0);
   return bitmap;
}

std::vector<U8> countingBytes(size_t n, U32 start)
{
   std::vector<U8> bytes(n);
   // 251 is a prime below 256, so the pattern does not line up with power-of-two rows: byte 256
   // holds 5, not 0. With start 250 the bytes run 250, 0, 1.
   for (size_t i = 0; i < n; i++)
      bytes[i] = U8((start + i) % 251);
   return bytes;
}

::testing::AssertionResult sameImage(const GBitmap& a, const GBitmap& b)
{
   // Sizes are compared before pixels because the pixel comparison further down reads a.byteSize
   // bytes from both buffers.
   if (a.internalFormat != b.internalFormat || a.width != b.width || a.height != b.height ||
       a.bytesPerPixel != b.bytesPerPixel || a.numMipLevels != b.numMipLevels || a.byteSize != b.byteSize ||
       a.isCubemap != b.isCubemap)
      return ::testing::AssertionFailure() << "fields differ: format " << U32(a.internalFormat) << "/"
                                           << U32(b.internalFormat) << ", " << a.width << "x" << a.height << "/"
                                           << b.width << "x" << b.height << ", levels " << a.numMipLevels << "/"
                                           << b.numMipLevels << ", bytes " << a.byteSize << "/" << b.byteSize;
   // Goes through the whole offset table, so entries past numMipLevels have to match too.
   for (U32 i = 0; i < GBitmap::MaxMipLevels; i++)
      if (a.mipLevelOffsets[i] != b.mipLevelOffsets[i])
         return ::testing::AssertionFailure() << "level offset " << i << " differs";
   // The null check comes first, so std::equal runs only when both buffers exist. Two bitmaps
   // without pixels count as equal here.
   if ((a.pixels == nullptr) != (b.pixels == nullptr) ||
       (a.pixels && !std::equal(a.pixels, a.pixels + a.byteSize, b.pixels)))
      return ::testing::AssertionFailure() << "pixels differ";
   if ((a.palette == nullptr) != (b.palette == nullptr))
      return ::testing::AssertionFailure() << "only one has a palette";
   if (a.palette)
   {
      if (a.palette->paletteType != b.palette->paletteType)
         return ::testing::AssertionFailure() << "palette types differ";
      for (U32 i = 0; i < GPalette::ColorCount; i++)
         if (!(a.palette->colors[i] == b.palette->colors[i]))
            return ::testing::AssertionFailure() << "palette colour " << i << " differs";
   }
   return ::testing::AssertionSuccess();
}

void expectRefused(const char* kind, BitmapReader read, const std::vector<RefusedFile>& files)
{
   const std::string prefix = std::string(kind) + " <unnamed> is damaged: ";
   for (const RefusedFile& f : files)
   {
      SCOPED_TRACE(f.label);
      // Declared inside the loop, so the count below concerns the lines of this file and not those
      // of an earlier one.
      testSupport::ConsoleCapture console;
      // A one-pixel bitmap with a known value serves as the marker: a reader that changes the
      // format, the width or the pixel before it fails is caught below.
      GBitmap bitmap(1, 1, false, TextureFormat::Alpha);
      bitmap.pixels[0] = 42;
      EXPECT_FALSE(readFrom(f.file, [&](Stream& s) { return read(bitmap, s); }));
      size_t reported = 0;
      // Each matching line adds 1. rfind with position 0 accepts the prefix at the start of the
      // line only, while the reason may stand anywhere in it. A count of 0 means a missing or
      // different reason, 2 a double report.
      for (const testSupport::ConsoleLine& line : console.lines())
         reported += line.text.rfind(prefix, 0) == 0 && line.text.find(f.reason) != std::string::npos;
      EXPECT_EQ(reported, 1u) << console.joined();
      EXPECT_TRUE(bitmap.internalFormat == TextureFormat::Alpha && bitmap.width == 1 && bitmap.pixels[0] == 42)
         << "a refused file leaves the bitmap as it was";
   }
}

// Takes the file by value, so the caller's bytes stay intact and one good file can yield many
// damaged ones. The value goes in low byte first: 0x102 becomes 02 01 00 00. The offset plus 3
// must lie inside the file.
std::vector<U8> patchedU32(std::vector<U8> file, size_t at, U32 value)
{
   for (int i = 0; i < 4; i++)
      file[at + i] = U8(value >> (8 * i));
   return file;
}

void BitmapFixture::SetUpTestSuite()
{
   testSupport::startConsole();
   // The allocator is shared by the whole process, so a later suite finds a nonzero size and does
   // not initialise it again.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
}

// ---- PNG -------------------------------------------------------------------------------

namespace
{
// libpng hands over its output in pieces; the io pointer is the vector given to png_set_write_fn.
void appendPng(png_structp png, png_bytep data, size_t length)
{
   auto* out = static_cast<std::vector<U8>*>(png_get_io_ptr(png));
   out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but the function is needed: with null, libpng installs its
// default flush, which takes the io pointer for a FILE.
void flushPng(png_structp) {}

bool encodeFixture(const PngFixture& f, std::vector<U8>* out)
{
   png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
   png_infop info = png_create_info_struct(png);
   if (setjmp(png_jmpbuf(png)))
   {
      png_destroy_write_struct(&png, &info);
      return false;
   }
   png_set_write_fn(png, out, appendPng, flushPng);
   png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType,
                f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
   std::vector<png_color> colors;
   // Stops before an incomplete triple: 7 bytes give two colours and the last byte is dropped.
   for (size_t i = 0; i + 2 < f.palette.size(); i += 3)
      colors.push_back({f.palette[i], f.palette[i + 1], f.palette[i + 2]});
   if (!colors.empty())
      png_set_PLTE(png, info, colors.data(), int(colors.size()));
   if (!f.trns.empty())
   {
      // Palette images carry one alpha byte per palette entry from entry 0 on; other colour types
      // name a single transparent colour instead.
      if (f.colorType == PNG_COLOR_TYPE_PALETTE)
         png_set_tRNS(png, info, f.trns.data(), int(f.trns.size()), nullptr);
      else
      {
         // A 16-bit key: grey, or red, green, blue.
         png_color_16 key = {};
         // PNG stores 16-bit values high byte first, so the bytes 01 02 give 258. A grey key reads
         // two bytes of trns, an RGB key six.
         auto word = [&](size_t i) { return png_uint_16(f.trns[i] << 8 | f.trns[i + 1]); };
         if (f.colorType == PNG_COLOR_TYPE_GRAY)
            key.gray = word(0);
         else
         {
            key.red = word(0);
            key.green = word(2);
            key.blue = word(4);
         }
         png_set_tRNS(png, info, nullptr, 0, &key);
      }
   }
   // Writes the chunks that precede the image data, so the palette and transparency must have been
   // set by now.
   png_write_info(png, info);
   // The row length follows from the data, so all rows must be equally long and the height
   // nonzero. Ten 1-bit pixels, for example, take 2 bytes a row.
   const size_t rowBytes = f.rows.size() / f.height;
   std::vector<png_bytep> rows(f.height);
   for (U32 y = 0; y < f.height; y++)
      rows[y] = const_cast<png_bytep>(f.rows.data() + y * rowBytes);
   // Takes full rows even for an interlaced image; libpng makes the Adam7 passes itself.
   png_write_image(png, rows.data());
   png_write_end(png, info);
   png_destroy_write_struct(&png, &info);
   return true;
}
} // namespace

std::vector<U8> makePng(const PngFixture& fixture)
{
   std::vector<U8> bytes;
   EXPECT_TRUE(encodeFixture(fixture, &bytes));
   return bytes;
}

// ---- JPEG ------------------------------------------------------------------------------

namespace
{
std::vector<U8> encodeFlatJpeg(U32 width, U32 height, J_COLOR_SPACE space, int components, bool progressive)
{
   jpeg_compress_struct info = {};
   jpeg_error_mgr errors;
   // The error manager must be in place before jpeg_create_compress, which may already report
   // through it.
   info.err = jpeg_std_error(&errors);
   jpeg_create_compress(&info);
   unsigned char* buffer = nullptr;
   unsigned long size = 0;
   // Starting from a null buffer, libjpeg allocates the memory itself and leaves it to the caller
   // to free.
   jpeg_mem_dest(&info, &buffer, &size);
   info.image_width = width;
   info.image_height = height;
   info.input_components = components;
   info.in_color_space = space;
   // The defaults depend on in_color_space, so that is set first; the progressive scan script in
   // turn builds on the defaults.
   jpeg_set_defaults(&info);
   if (progressive)
      jpeg_simple_progression(&info);
   jpeg_start_compress(&info, TRUE);
   std::vector<U8> row(width * U32(components), 128);
   // The same row is sent for every line; jpeg_write_scanlines advances next_scanline, which ends
   // the loop.
   while (info.next_scanline < info.image_height)
   {
      JSAMPROW pointer = row.data();
      jpeg_write_scanlines(&info, &pointer, 1);
   }
   // buffer and size are final only after this call, so the copy is taken afterwards and the
   // library's memory freed last.
   jpeg_finish_compress(&info);
   jpeg_destroy_compress(&info);
   std::vector<U8> bytes(buffer, buffer + size);
   free(buffer);
   return bytes;
}
} // namespace

std::vector<U8> makeCmykJpeg(U32 width, U32 height) { return encodeFlatJpeg(width, height, JCS_CMYK, 4, false); }

std::vector<U8> makeProgressiveJpeg(U32 width, U32 height)
{
   return encodeFlatJpeg(width, height, JCS_RGB, 3, true);
}

// ---- BMP -------------------------------------------------------------------------------

namespace
{
void putU16(std::vector<U8>& bytes, U16 value)
{
   bytes.push_back(U8(value));
   bytes.push_back(U8(value >> 8));
}

void putU32(std::vector<U8>& bytes, U32 value)
{
   for (int i = 0; i < 4; i++)
      bytes.push_back(U8(value >> (8 * i)));
}
} // namespace

std::vector<U8> bmpFile(const BmpFixture& f)
{
   std::vector<U8> header;
   putU32(header, f.infoSize);
   putU32(header, U32(f.width));
   // A negative height is stored as two's complement: -2 becomes 0xFFFFFFFE.
   putU32(header, U32(f.height));
   putU16(header, 1);
   putU16(header, f.bits);
   putU32(header, f.compression);
   std::vector<U8> pixels;
   for (const std::vector<U8>& row : f.rows)
   {
      pixels.insert(pixels.end(), row.begin(), row.end());
      // Padding the total length pads the row, because the earlier rows already end on a multiple
      // of four. Two 24-bit pixels grow from 6 to 8 bytes, the next row from 14 to 16.
      pixels.resize((pixels.size() + 3) / 4 * 4, 0);
   }
   putU32(header, U32(pixels.size()));
   putU32(header, 2835); // 72 dots per inch
   putU32(header, 2835);
   putU32(header, f.colorsUsed);
   putU32(header, 0);
   // Exactly 40 bytes are written so far, so the masks start at offset 40 whatever infoSize says.
   for (U32 mask : f.masks)
      putU32(header, mask);
   // Fills a larger header with zeros: size 108 with four masks gets 52 more bytes. It would also
   // cut off masks that do not fit in infoSize.
   if (f.infoSize > 40)
      header.resize(f.infoSize, 0);
   header.insert(header.end(), f.table.begin(), f.table.end());
   // The nonzero filler shows up in the pixels if a reader ignores the stored pixel offset.
   header.resize(header.size() + f.gap, 0xEE);

   std::vector<U8> file;
   // The file header takes 14 bytes. A plain 2 x 2 file at 24 bits has its pixels at 14 + 40 = 54
   // and is 54 + 16 = 70 bytes long.
   putU16(file, 0x4D42);
   putU32(file, U32(14 + header.size() + pixels.size()));
   putU32(file, 0);
   putU32(file, U32(14 + header.size()));
   file.insert(file.end(), header.begin(), header.end());
   file.insert(file.end(), pixels.begin(), pixels.end());
   return file;
}

std::vector<U8> bmpTable(U32 n)
{
   std::vector<U8> table;
   // The values wrap at 256: entry 25 begins with 253, entry 26 with 7.
   for (U32 i = 0; i < n; i++)
      table.insert(table.end(), {U8(10 * i + 3), U8(10 * i + 2), U8(10 * i + 1), 0});
   return table;
}

// ---- DDS -------------------------------------------------------------------------------

std::vector<U8> ddsFile(const DdsHeader& h, size_t payload)
{
   // Index times 4 is the file offset: one word of magic and the 124-byte header make 32 words,
   // 128 bytes. Words not set below stay zero.
   U32 words[32] = {};
   words[0] = fourCC("DDS ");
   words[1] = 124;
   words[2] = h.flags;
   words[3] = h.height;
   words[4] = h.width;
   words[7] = h.levels;
   words[19] = 32;
   words[20] = h.pixelFlags;
   words[21] = h.fourCC;
   words[22] = h.bits;
   for (U32 i = 0; i < 4; i++)
      words[23 + i] = h.masks[i];
   words[27] = h.caps;
   words[28] = h.caps2;
   std::vector<U8> file;
   for (U32 word : words)
      for (int i = 0; i < 4; i++)
         file.push_back(U8(word >> (8 * i)));
   // The payload length is independent of the size in the header, so a file can be made too short
   // on purpose.
   const std::vector<U8> pixels = countingBytes(payload);
   file.insert(file.end(), pixels.begin(), pixels.end());
   return file;
}

DdsHeader dxt5(U32 width, U32 height, U32 levels)
{
   DdsHeader header;
   // Added to the default flags, giving 0x21001, rather than replacing them.
   header.flags |= 0x20000;
   header.width = width;
   header.height = height;
   header.levels = levels;
   header.pixelFlags = 0x4;
   header.fourCC = fourCC("DXT5");
   return header;
}

// ---- GIF -------------------------------------------------------------------------------

namespace
{
// giflib takes a returned count other than length as a write error.
int appendGif(GifFileType* gif, const GifByteType* data, int length)
{
   auto* out = static_cast<std::vector<U8>*>(gif->UserData);
   out->insert(out->end(), data, data + length);
   return length;
}

ColorMapObject* colorMap(const std::vector<U8>& rgb)
{
   if (rgb.empty())
      return nullptr;
   // GifMakeMapObject accepts only powers of two. Three colours (9 bytes) raise the count from 2
   // to 4, and the fourth entry stays black.
   int count = 2;
   while (count * 3 < int(rgb.size()))
      count *= 2;
   std::vector<GifColorType> colors(size_t(count), GifColorType{0, 0, 0});
   for (size_t i = 0; i * 3 + 2 < rgb.size(); i++)
      colors[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
   return GifMakeMapObject(count, colors.data());
}
} // namespace

std::vector<U8> makeGif(const GifFixture& f)
{
   std::vector<U8> bytes;
   int error = 0;
   GifFileType* gif = EGifOpen(&bytes, appendGif, &error);
   EXPECT_NE(gif, nullptr);
   if (!gif)
      return bytes;
   // Must come before the screen descriptor, which writes the version; control extensions belong
   // to GIF89.
   EGifSetGifVersion(gif, true);
   ColorMapObject* screen = colorMap(f.screenColors);
   ColorMapObject* local = colorMap(f.localColors);
   EXPECT_NE(EGifPutScreenDesc(gif, f.screenWidth, f.screenHeight, 8, f.background, screen), GIF_ERROR);
   if (f.controlExtensionFirst)
   {
      const bool transparent = f.transparentIndex >= 0;
      // Flags with bit 0 for transparency, the delay of 10 hundredths low byte first, then the
      // index. Without transparency both the flag and the index are 0.
      GifByteType control[4] = {GifByteType(transparent ? 1 : 0), 10, 0, GifByteType(transparent ? f.transparentIndex : 0)};
      EXPECT_NE(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_ERROR);
   }
   EXPECT_NE(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local), GIF_ERROR);
   // A copy, because EGifPutLine takes a mutable pointer and may mask the values in place.
   std::vector<GifPixelType> pixels(f.indices.begin(), f.indices.end());
   // giflib counts pixels, not rows, so the whole image goes out in one call. More indices than
   // width x height make it fail.
   EXPECT_NE(EGifPutLine(gif, pixels.data(), int(pixels.size())), GIF_ERROR);
   EXPECT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
   // giflib keeps its own copies of the maps, so these are still ours to free; null is accepted.
   GifFreeMapObject(screen);
   GifFreeMapObject(local);
   return bytes;
}
} // namespace bitmapTest
