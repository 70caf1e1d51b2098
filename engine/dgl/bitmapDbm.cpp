// The engine's own bitmap files: ".dbm" (any format, versioned) and ".bm8"
// (palettized), plus the checks every reader of a level table shares.
#include <cinttypes>

#include "dgl/bitmapFileSupport.h"
#include "platform/platform.h"

namespace bitmapFiles
{
// Reads and writes the engine's two bitmap formats and gives the other readers their common steps.
// A read goes through readInto, which runs a format's own function on a scratch GBitmap and hands
// the picture over only when that function returns true. The format functions read fields in
// stored order, have checkLevelLayout test the level table, and only then call setLevels, which
// copies the pixels. Each writer puts its fields in the order its reader takes them, so a change
// to one side needs its match on the other.
bool checkLevelLayout(BoundedReader& reader, TextureFormat format, U32 bytesPerPixel, U32 width, U32 height,
                      U32 levelCount, const U32* offsets, U32 byteSize)
{
   if (!reader.checkLimit(levelCount, GBitmap::MaxMipLevels, "level count"))
      return false;
   U64 end = 0;
   const U32 checked = levelCount ? levelCount : 1;
   // Keeps end at the byte where the next level must start. If three levels take 64, 16 and 4
   // bytes, the offsets must be 0, 64 and 80, and byteSize at least 84; a gap, an overlap or a
   // different order fails. Bytes left over after the last level are accepted.
   for (U32 level = 0; level < checked; level++)
   {
      if (offsets[level] != end)
         return reader.fail("level %u starts at %u instead of %" PRIu64, level, offsets[level], end);
      end += textureLevelBytes(format, bytesPerPixel, width >> level, height >> level);
      if (end > byteSize)
         return reader.fail("%ux%u with %u levels needs more than the %u pixel bytes", width, height, levelCount,
                            byteSize);
   }
   return true;
}

bool checkDecodedSize(BoundedReader& reader, U64 width, U64 height)
{
   // Both sides arrive as U64, so the product of two 32-bit sizes cannot wrap round and slip under
   // the limit.
   if (width * height > GBitmap::MaxDecodedPixels)
      return reader.fail("%" PRIu64 "x%" PRIu64 " is larger than %" PRIu64 " pixels", width, height,
                         GBitmap::MaxDecodedPixels);
   return true;
}

// The old pixel pointer is overwritten without being freed, so the bitmap must come in with no
// pixel array of its own. A size of 0 still leaves a non-null pointer.
void copyPixels(GBitmap& bitmap, const U8* bytes, U32 byteSize)
{
   bitmap.pixels = new U8[byteSize];
   bitmap.byteSize = byteSize;
   if (byteSize)
      dMemcpy(bitmap.pixels, bytes, byteSize);
}

void setLevels(GBitmap& image, TextureFormat format, U32 bytesPerPixel, U32 width, U32 height, U32 levelCount,
               const U32* offsets, const U8* bytes, U32 byteSize)
{
   image.internalFormat = format;
   image.bytesPerPixel = bytesPerPixel;
   image.width = width;
   image.height = height;
   image.numMipLevels = levelCount;
   // Copies every slot, not just the first levelCount, so callers must pass a full array with the
   // spare slots set.
   std::copy(offsets, offsets + GBitmap::MaxMipLevels, image.mipLevelOffsets);
   copyPixels(image, bytes, byteSize);
}

bool readInto(GBitmap& bitmap, Stream& stream, const char* kind, bool (*read)(BoundedReader&, GBitmap&))
{
   FileInput input(stream);
   GBitmap image;
   if (!read(input.reader(), image))
      return refuseFile(kind, bitmap, input.reader());
   bitmap.takeImage(image);
   return true;
}
} // namespace bitmapFiles

using namespace bitmapFiles;

namespace
{
constexpr U32 DbmVersion = 3;

bool readDbmImage(BoundedReader& reader, GBitmap& image)
{
   U32 version, format, byteSize;
   if (!reader.readU32(version) || !reader.readU32(format))
      return false;
   // Must come before the cast and the getTextureFormatInfo lookup below, which take the number as
   // a valid format.
   if (!isTextureFormat(format))
      return reader.fail("format %u is unknown", format);
   if (!reader.readCount(byteSize, 1, "pixel byte"))
      return false;
   const U8* bytes = reader.take(byteSize);
   U32 width, height, levels, offsets[GBitmap::MaxMipLevels];
   if (!bytes || !reader.readU32(width) || !reader.readU32(height) || !reader.readU32(levels))
      return false;
   // The file stores all the slots whatever the level count, so the table has a fixed length.
   for (U32& offset : offsets)
      if (!reader.readU32(offset))
         return false;

   const TextureFormat textureFormat = TextureFormat(format);
   const U32 bytesPerPixel = getTextureFormatInfo(textureFormat).bytesPerPixel;
   if (!checkLevelLayout(reader, textureFormat, bytesPerPixel, width, height, levels, offsets, byteSize))
      return false;
   if (textureFormat == TextureFormat::Palettized)
   {
      GPalette* palette = new GPalette;
      image.setPalette(palette);
      if (!palette->readBlock(reader))
         return false;
   }
   setLevels(image, textureFormat, bytesPerPixel, width, height, levels, offsets, bytes, byteSize);
   return true;
}

bool readBm8Image(BoundedReader& reader, GBitmap& image)
{
   U32 byteSize, width, height, bytesPerPixel, levels;
   if (!reader.readU32(byteSize) || !reader.readU32(width) || !reader.readU32(height) ||
       !reader.readU32(bytesPerPixel) || !reader.readU32(levels))
      return false;
   if (bytesPerPixel != 1)
      return reader.fail("a palettized picture has %u bytes per pixel", bytesPerPixel);
   // Has to precede the loop: the array below has MaxMipLevels slots, and a larger count would
   // write past it.
   if (!reader.checkLimit(levels, GBitmap::MaxMipLevels, "level count"))
      return false;
   U32 offsets[GBitmap::MaxMipLevels];
   std::fill(std::begin(offsets), std::end(offsets), GBitmap::NoOffset);
   for (U32 level = 0; level < levels; level++)
      if (!reader.readU32(offsets[level]))
         return false;
   if (!levels)
      offsets[0] = 0; // the file stores no offset for the one level it has
   GPalette* palette = new GPalette;
   image.setPalette(palette);
   // The palette lies between the header and the pixels, so the size read first is tested only
   // once the reader stands at the bytes it counts.
   if (!palette->readBlock(reader) || !reader.checkCount(byteSize, 1, "pixel byte"))
      return false;
   const U8* bytes = reader.take(byteSize);
   if (!bytes ||
       !checkLevelLayout(reader, TextureFormat::Palettized, bytesPerPixel, width, height, levels, offsets, byteSize))
      return false;
   setLevels(image, TextureFormat::Palettized, bytesPerPixel, width, height, levels, offsets, bytes, byteSize);
   return true;
}
} // namespace

bool GBitmap::readDbm(Stream& stream) { return readInto(*this, stream, "DBM bitmap", readDbmImage); }

bool GBitmap::writeDbm(Stream& stream) const
{
   if (internalFormat == TextureFormat::Palettized && !palette)
      return false;
   FileOutput output;
   output.putU32(DbmVersion);
   output.putU32(U32(internalFormat));
   output.putU32(pixels ? byteSize : 0);
   output.putBytes(pixels, pixels ? byteSize : 0);
   output.putU32(width);
   output.putU32(height);
   output.putU32(numMipLevels);
   for (U32 offset : mipLevelOffsets)
      output.putU32(offset);
   if (internalFormat == TextureFormat::Palettized)
      palette->writeBlock(output);
   return output.writeTo(stream);
}

bool GBitmap::readBm8(Stream& stream) { return readInto(*this, stream, "BM8 bitmap", readBm8Image); }

bool GBitmap::writeBm8(Stream& stream) const
{
   // The file has no format field: only palettized pictures fit it.
   if (internalFormat != TextureFormat::Palettized || !palette)
      return false;
   FileOutput output;
   output.putU32(pixels ? byteSize : 0);
   output.putU32(width);
   output.putU32(height);
   output.putU32(bytesPerPixel);
   output.putU32(numMipLevels);
   // Unlike the DBM file, only the offsets in use are stored; a count of 0 stores none, and
   // readBm8Image then supplies 0 for its one level.
   for (U32 level = 0; level < numMipLevels && level < MaxMipLevels; level++)
      output.putU32(mipLevelOffsets[level]);
   palette->writeBlock(output);
   output.putBytes(pixels, pixels ? byteSize : 0);
   return output.writeTo(stream);
}
