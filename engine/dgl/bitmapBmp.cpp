// Windows BMP files of 8 bits (palettized) and 24 bits (RGB). Rows are
// width x bytes per pixel long, not padded to four bytes, for writer and
// reader alike.
#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

namespace
{
constexpr U16 BmpSignature = 0x4D42; // "BM"
constexpr U32 FileHeaderBytes = 14;
constexpr U32 InfoHeaderBytes = 40;
constexpr U32 ColorTableBytes = GPalette::ColorCount * 4;

struct BmpHeader
{
   S32 width = 0;
   S32 height = 0; ///< negative: rows top down
   U16 bitsPerPixel = 0;
   U32 colorsUsed = 0;
};

bool readHeaders(BoundedReader& reader, BmpHeader& header)
{
   // The signature, sizes, compression and data offset are not looked at.
   U16 signature, reserved, planes;
   U32 fileSize, dataOffset, infoSize, compression, imageSize, xResolution, yResolution, important;
   return reader.readU16(signature) && reader.readU32(fileSize) && reader.readU16(reserved) &&
          reader.readU16(reserved) && reader.readU32(dataOffset) && reader.readU32(infoSize) &&
          reader.readS32(header.width) && reader.readS32(header.height) && reader.readU16(planes) &&
          reader.readU16(header.bitsPerPixel) && reader.readU32(compression) && reader.readU32(imageSize) &&
          reader.readU32(xResolution) && reader.readU32(yResolution) && reader.readU32(header.colorsUsed) &&
          reader.readU32(important);
}

bool readColorTable(BoundedReader& reader, U32 colorsUsed, GPalette& palette)
{
   const U32 count = colorsUsed ? colorsUsed : GPalette::ColorCount;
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

bool readBmpImage(BoundedReader& reader, GBitmap& image)
{
   BmpHeader header;
   if (!readHeaders(reader, header))
      return false;
   if (header.width <= 0 || header.height == 0)
      return reader.fail("%dx%d holds no pixels", header.width, header.height);
   const bool topDown = header.height < 0;
   const U32 width = U32(header.width);
   const U32 height = topDown ? U32(-S64(header.height)) : U32(header.height);

   TextureFormat format = TextureFormat::RGB;
   if (header.bitsPerPixel == 8)
   {
      GPalette* palette = new GPalette;
      image.setPalette(palette);
      if (!readColorTable(reader, header.colorsUsed, *palette))
         return false;
      format = TextureFormat::Palettized;
   }
   const U32 bytesPerPixel = getTextureFormatInfo(format).bytesPerPixel;
   const U64 rowBytes = U64(width) * bytesPerPixel;
   if (!reader.checkCount(rowBytes * height, 1, "pixel byte"))
      return false;

   image.allocate(width, height, false, format);
   for (U32 row = 0; row < height; row++)
   {
      U8* destination = image.pixels + (topDown ? row : height - 1 - row) * rowBytes;
      reader.readBytes(size_t(rowBytes), destination);
   }
   if (format == TextureFormat::RGB)
      for (U8* p = image.pixels; p < image.pixels + rowBytes * height; p += 3)
         std::swap(p[0], p[2]);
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
   const U32 imageSize = rowBytes * height;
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
   output.putU32(0); // no compression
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
   }
   return output.writeTo(stream);
}
