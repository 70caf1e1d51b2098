// Shared by the bitmap tests: level bytes, memory streams for the readers
// and writers, a fixture with the console and the frame allocator, and
// fixture makers that drive libpng, libjpeg and giflib directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memStream.h"
#include "dgl/gBitmap.h"
#include "support/testSupport.h"

namespace bitmapTest
{
std::vector<U8> levelBytes(const GBitmap& bitmap, U32 level, U32 face = 0);
void setLevel(GBitmap& bitmap, U32 level, const std::vector<U8>& bytes);
/// A bitmap of the size and format whose level 0 holds the bytes.
GBitmap* makeBitmap(U32 width, U32 height, TextureFormat format, const std::vector<U8>& level0);
/// Bytes 0, 1, 2 ... (mod 251) for n bytes: easy to tell apart.
std::vector<U8> countingBytes(size_t n, U32 start = 0);

/// Format, sizes, levels, faces, flags, pixels and palette all equal.
::testing::AssertionResult sameImage(const GBitmap& a, const GBitmap& b);

/// Runs a writer on a memory stream; the bytes written (empty when it failed).
template <class Write> std::vector<U8> written(Write&& write, size_t capacity = 1 << 22)
{
   std::vector<U8> buffer(capacity);
   MemStream stream(U32(capacity), buffer.data());
   if (!write(stream))
      return {};
   buffer.resize(stream.getPosition());
   return buffer;
}

/// Runs a reader on a read-only memory stream over the bytes.
template <class Read> bool readFrom(const std::vector<U8>& bytes, Read&& read)
{
   std::vector<U8> copy(bytes);
   MemStream stream(U32(copy.size()), copy.data(), true, false);
   return read(stream);
}

using BitmapReader = bool (*)(GBitmap& bitmap, Stream& stream);

/// A damaged file and the reason its refusal must give.
struct RefusedFile
{
   const char* label;
   std::vector<U8> file;
   std::string reason;
};
/// Each file is refused on one line "<kind> <unnamed> is damaged: ..." that
/// holds its reason, and the bitmap read into stays as it was.
void expectRefused(const char* kind, BitmapReader read, const std::vector<RefusedFile>& files);
/// The file with the u32 at an offset replaced.
std::vector<U8> patchedU32(std::vector<U8> file, size_t at, U32 value);

/// Console started, frame allocator of the game's 3 MB, console captured.
class BitmapFixture : public ::testing::Test
{
protected:
   static void SetUpTestSuite();
   testSupport::ConsoleCapture console;
};

// ---- fixtures through the libraries themselves ----------------------------------------

struct PngFixture
{
   U32 width = 1;
   U32 height = 1;
   int colorType = 0; ///< PNG_COLOR_TYPE_*
   int bitDepth = 8;
   bool interlaced = false;
   std::vector<U8> rows;    ///< every row's packed samples, top row first
   std::vector<U8> palette; ///< RGB triples for palette images
   std::vector<U8> trns;    ///< the tRNS chunk's bytes (alphas, or a 16-bit grey / RGB key)
};
std::vector<U8> makePng(const PngFixture& fixture);

/// A JPEG through libjpeg itself: CMYK (which no bitmap format holds) or
/// progressive colour, of mid-grey pixels.
std::vector<U8> makeCmykJpeg(U32 width, U32 height);
std::vector<U8> makeProgressiveJpeg(U32 width, U32 height);

constexpr U32 fourCC(const char (&text)[5])
{
   return U32(U8(text[0])) | U32(U8(text[1])) << 8 | U32(U8(text[2])) << 16 | U32(U8(text[3])) << 24;
}

/// The header words of a DDS file that the reader looks at.
struct DdsHeader
{
   U32 flags = 0x1 | 0x1000; ///< capabilities and pixel format
   U32 width = 4, height = 4;
   U32 levels = 0;
   U32 pixelFlags = 0;
   U32 fourCC = 0;
   U32 bits = 0;
   U32 masks[4] = {};
   U32 caps = 0x1000, caps2 = 0;
};
/// The magic, the header and payload counting bytes.
std::vector<U8> ddsFile(const DdsHeader& header, size_t payload);
/// A DXT5 header with a level count.
DdsHeader dxt5(U32 width, U32 height, U32 levels);

/// A BMP file in the standard layout, built byte by byte.
struct BmpFixture
{
   S32 width = 2, height = 2; ///< a negative height stores the top row first
   U16 bits = 24;
   U32 infoSize = 40;
   U32 compression = 0;
   std::vector<U32> masks = {}; ///< behind a 40-byte header, or inside a larger one (red, green, blue, alpha)
   U32 colorsUsed = 0;
   std::vector<U8> table = {};             ///< colour table entries (blue, green, red, 0)
   U32 gap = 0;                            ///< bytes between the table and the pixels
   std::vector<std::vector<U8>> rows = {}; ///< stored rows, each padded here to four bytes
};
std::vector<U8> bmpFile(const BmpFixture& fixture);
/// A BMP colour table of n entries; entry i is red 10i+1, green 10i+2, blue 10i+3.
std::vector<U8> bmpTable(U32 n);

struct GifFixture
{
   int screenWidth = 4;
   int screenHeight = 4;
   int background = 0;
   std::vector<U8> screenColors; ///< RGB triples; empty for no screen colour map
   bool controlExtensionFirst = false;
   int transparentIndex = -1; ///< of the control extension; -1 for none
   int left = 0, top = 0, width = 4, height = 4;
   bool interlaced = false;
   std::vector<U8> localColors; ///< RGB triples; empty for none
   std::vector<U8> indices;     ///< in stored order
};
std::vector<U8> makeGif(const GifFixture& fixture);
} // namespace bitmapTest
