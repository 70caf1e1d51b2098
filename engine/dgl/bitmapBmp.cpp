// Windows BMP files in the standard layout: a 14-byte file header, an
// information header of 40, 108 or 124 bytes, the colour table right after
// it, then the pixels from the offset the file header names, every row
// padded to a multiple of four bytes, bottom row first (top row first for a
// negative height). 1, 4 and 8 bits per pixel read as palettized pictures,
// 24 bits as RGB, 16 and 32 bits through their channel masks (given by
// BI_BITFIELDS, else the standard ones) as RGB, or RGBA when an alpha mask
// is given. The writer writes 8 and 24 bits in the same layout.
#include <bit>

#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

namespace
{
constexpr U16 BmpSignature = 0x4D42; // "BM"
constexpr U32 FileHeaderBytes = 14;
constexpr U32 InfoHeaderBytes = 40;
constexpr U32 V4HeaderBytes = 108;
constexpr U32 V5HeaderBytes = 124;
constexpr U32 ColorTableBytes = GPalette::ColorCount * 4;
constexpr U32 CompressionRgb = 0;
constexpr U32 CompressionBitFields = 3;

enum MaskIndex
{
   MaskRed,
   MaskGreen,
   MaskBlue,
   MaskAlpha,
   MaskCount
};

struct BmpHeader
{
   U32 dataOffset = 0;
   U32 infoSize = 0;
   S32 width = 0;
   S32 height = 0; ///< negative: rows top down
   U16 bitsPerPixel = 0;
   U32 compression = 0;
   U32 colorsUsed = 0;
   U32 masks[MaskCount] = {}; ///< for 16 and 32 bits
};

/// The standard masks of 16 (5-5-5) and 32 (8-8-8, no alpha) bits per pixel.
void setDefaultMasks(BmpHeader& header)
{
   const bool sixteen = header.bitsPerPixel == 16;
   header.masks[MaskRed] = sixteen ? 0x7C00 : 0x00FF0000;
   header.masks[MaskGreen] = sixteen ? 0x03E0 : 0x0000FF00;
   header.masks[MaskBlue] = sixteen ? 0x001F : 0x000000FF;
   header.masks[MaskAlpha] = 0;
}

bool readMasks(BoundedReader& reader, U32 count, BmpHeader& header)
{
   for (U32 i = 0; i < count; i++)
      if (!reader.readU32(header.masks[i]))
         return false;
   return true;
}

/// Reads both headers and any masks behind them; the reader is left where
/// the colour table starts.
bool readHeaders(BoundedReader& reader, BmpHeader& header)
{
   // The signature, the planes and the sizes the file gives for itself are not looked at.
   U16 signature, reserved, planes;
   U32 fileSize, imageSize, xResolution, yResolution, important;
   if (!reader.readU16(signature) || !reader.readU32(fileSize) || !reader.readU16(reserved) ||
       !reader.readU16(reserved) || !reader.readU32(header.dataOffset) || !reader.readU32(header.infoSize))
      return false;
   if (header.infoSize != InfoHeaderBytes && header.infoSize != V4HeaderBytes && header.infoSize != V5HeaderBytes)
      return reader.fail("a %u-byte information header is not read", header.infoSize);
   if (!reader.readS32(header.width) || !reader.readS32(header.height) || !reader.readU16(planes) ||
       !reader.readU16(header.bitsPerPixel) || !reader.readU32(header.compression) || !reader.readU32(imageSize) ||
       !reader.readU32(xResolution) || !reader.readU32(yResolution) || !reader.readU32(header.colorsUsed) ||
       !reader.readU32(important))
      return false;
   // The larger headers hold all four masks; the 40-byte one is followed by three when BI_BITFIELDS.
   if (header.infoSize > InfoHeaderBytes)
      return readMasks(reader, MaskCount, header) && reader.skip(header.infoSize - InfoHeaderBytes - 16);
   return header.compression != CompressionBitFields || readMasks(reader, 3, header);
}

/// Checks the size, bit count and compression; 16 and 32 bits without
/// BI_BITFIELDS get the standard masks.
bool checkPixelFormat(BoundedReader& reader, BmpHeader& header)
{
   if (header.width <= 0 || header.height == 0)
      return reader.fail("%dx%d holds no pixels", header.width, header.height);
   const U16 bits = header.bitsPerPixel;
   if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
      return reader.fail("%u bits per pixel are not read", bits);
   const bool masked = bits == 16 || bits == 32;
   if (header.compression == CompressionBitFields ? !masked : header.compression != CompressionRgb)
      return reader.fail("compression %u of %u bits per pixel is not read", header.compression, bits);
   if (masked && header.compression == CompressionRgb)
      setDefaultMasks(header);
   return true;
}

bool readColorTable(BoundedReader& reader, const BmpHeader& header, GPalette& palette)
{
   const U32 count = header.colorsUsed ? header.colorsUsed : 1u << header.bitsPerPixel;
   if (!reader.checkLimit(count, GPalette::ColorCount, "colour count"))
      return false;
   const U8* entries = reader.take(count * 4);
   if (!entries)
      return false;
   // Colours the file does not list stay black.
   for (U32 i = 0; i < count; i++, entries += 4)
      palette.colors[i] = {entries[2], entries[1], entries[0], 255};
   return true;
}

/// One channel of a masked pixel word, scaled to 0-255.
struct MaskedChannel
{
   U32 mask = 0;
   U32 shift = 0;
   U32 largest = 0;

   explicit MaskedChannel(U32 bits) : mask(bits)
   {
      if (bits)
      {
         shift = U32(std::countr_zero(bits));
         largest = bits >> shift;
      }
   }
   U8 operator()(U32 word) const
   {
      if (!largest)
         return 0;
      const U64 value = (word & mask) >> shift;
      return U8((value * 255 + largest / 2) / largest);
   }
};

/// Unpacks one stored row into the bitmap row.
class RowDecoder
{
public:
   RowDecoder(const BmpHeader& header, U32 width, U32 bytesPerPixel)
      : mBits(header.bitsPerPixel), mWidth(width), mBytesPerPixel(bytesPerPixel), mRed(header.masks[MaskRed]),
        mGreen(header.masks[MaskGreen]), mBlue(header.masks[MaskBlue]), mAlpha(header.masks[MaskAlpha])
   {
   }

   void decode(const U8* source, U8* destination) const
   {
      if (mBits <= 8)
         unpackIndices(source, destination);
      else if (mBits == 24)
         for (U32 x = 0; x < mWidth; x++, source += 3, destination += 3)
         {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
         }
      else
         unmask(source, destination);
   }

private:
   /// 1, 4 or 8 bits per index, the leftmost pixel in the highest bits of a byte.
   void unpackIndices(const U8* source, U8* destination) const
   {
      const U32 perByte = 8 / mBits;
      const U8 lowBits = U8((1u << mBits) - 1);
      for (U32 x = 0; x < mWidth; x++)
      {
         const U32 slot = x % perByte;
         destination[x] = U8(source[x / perByte] >> (8 - mBits * (slot + 1))) & lowBits;
      }
   }

   void unmask(const U8* source, U8* destination) const
   {
      const U32 bytes = mBits / 8;
      for (U32 x = 0; x < mWidth; x++, source += bytes, destination += mBytesPerPixel)
      {
         U32 word = 0;
         for (U32 i = 0; i < bytes; i++)
            word |= U32(source[i]) << (8 * i);
         destination[0] = mRed(word);
         destination[1] = mGreen(word);
         destination[2] = mBlue(word);
         if (mBytesPerPixel == 4)
            destination[3] = mAlpha(word);
      }
   }

   U32 mBits;
   U32 mWidth;
   U32 mBytesPerPixel;
   MaskedChannel mRed, mGreen, mBlue, mAlpha;
};

/// The stored size of a row: its bits rounded up to whole 32-bit words.
U64 storedRowBytes(U64 width, U32 bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

TextureFormat formatOf(const BmpHeader& header)
{
   if (header.bitsPerPixel <= 8)
      return TextureFormat::Palettized;
   if (header.bitsPerPixel != 24 && header.masks[MaskAlpha])
      return TextureFormat::RGBA;
   return TextureFormat::RGB;
}

bool readBmpImage(BoundedReader& reader, GBitmap& image)
{
   BmpHeader header;
   if (!readHeaders(reader, header) || !checkPixelFormat(reader, header))
      return false;
   const bool topDown = header.height < 0;
   const U32 width = U32(header.width);
   const U32 height = topDown ? U32(-S64(header.height)) : U32(header.height);
   if (!checkDecodedSize(reader, width, height))
      return false;

   const TextureFormat format = formatOf(header);
   if (format == TextureFormat::Palettized)
   {
      GPalette* palette = new GPalette;
      image.setPalette(palette);
      if (!readColorTable(reader, header, *palette))
         return false;
   }
   const size_t headersEnd = reader.position();
   if (header.dataOffset < headersEnd)
      return reader.fail("the pixels at %u start inside the %zu header bytes", header.dataOffset, headersEnd);
   if (!reader.seek(header.dataOffset))
      return false;
   const U64 stride = storedRowBytes(width, header.bitsPerPixel);
   if (!reader.checkCount(stride * height, 1, "pixel byte"))
      return false;
   const U8* rows = reader.take(size_t(stride * height));

   image.allocate(width, height, false, format);
   const RowDecoder decoder(header, width, image.bytesPerPixel);
   const size_t rowBytes = size_t(width) * image.bytesPerPixel;
   for (U32 row = 0; row < height; row++)
      decoder.decode(rows + row * stride, image.pixels + (topDown ? row : height - 1 - row) * rowBytes);
   return true;
}
} // namespace

bool GBitmap::readBmp(Stream& stream) { return readInto(*this, stream, "BMP bitmap", readBmpImage); }

bool GBitmap::writeBmp(Stream& stream) const
{
   const bool palettized = internalFormat == TextureFormat::Palettized;
   if ((!palettized && internalFormat != TextureFormat::RGB) || (palettized && !palette) || !pixels)
      return false;
   const U32 bytesPerPixel = palettized ? 1 : 3;
   const U32 rowBytes = width * bytesPerPixel;
   const U32 stride = U32(storedRowBytes(width, bytesPerPixel * 8));
   const U32 imageSize = stride * height;
   const U32 dataOffset = FileHeaderBytes + InfoHeaderBytes + (palettized ? ColorTableBytes : 0);

   FileOutput output;
   output.putU16(BmpSignature);
   output.putU32(dataOffset + imageSize);
   output.putU16(0);
   output.putU16(0);
   output.putU32(dataOffset);
   output.putU32(InfoHeaderBytes);
   output.putU32(width);
   output.putU32(height);
   output.putU16(1);
   output.putU16(U16(bytesPerPixel * 8));
   output.putU32(CompressionRgb);
   output.putU32(imageSize);
   for (U32 i = 0; i < 4; i++) // resolutions and colour counts
      output.putU32(0);
   if (palettized)
      for (const ColorI& c : palette->colors)
      {
         output.putU8(c.blue);
         output.putU8(c.green);
         output.putU8(c.red);
         output.putU8(0);
      }
   for (U32 row = height; row-- > 0;)
   {
      const U8* source = pixels + row * rowBytes;
      if (palettized)
         output.putBytes(source, rowBytes);
      else
         for (U32 x = 0; x < width; x++, source += 3)
         {
            output.putU8(source[2]);
            output.putU8(source[1]);
            output.putU8(source[0]);
         }
      for (U32 pad = rowBytes; pad < stride; pad++)
         output.putU8(0);
   }
   return output.writeTo(stream);
}
