/*
 * Keeps a picture's mip levels and cube faces in one byte array, and filters, converts, pads,
 * copies and loads it. allocate sets format and size, then layOutLevels works out the offsets that
 * getBits adds to the start of the array. The two chain builders extend a one-level bitmap through
 * allocate and then compute levels in ascending order, so level 0 must hold its pixels first. Most
 * format filters are reached through mipFilterTable, which starts as the portable routines here
 * and can be replaced. Loading by name tries a list of suffixes, while loadResource picks a reader
 * by the name's extension.
 */
#include "dgl/gBitmap.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/stream.h"
#include "platform/platform.h"

namespace
{
/// Indexed by TextureFormat.
const TextureFormatInfo FormatTable[TextureFormatCount] = {
#define TEXTURE_FORMAT_INFO(format, value, pixelBytes, blockBytes, glInternal, glPixels, glType)                       \
   {#format, pixelBytes, blockBytes},
   TEXTURE_FORMATS(TEXTURE_FORMAT_INFO)
#undef TEXTURE_FORMAT_INFO
};

// A side of 0 counts as 1 in the size arithmetic, so even an empty bitmap is measured as one pixel
// or one block.
U32 atLeastOne(U32 side) { return side ? side : 1; }
// Rounds down and stops at 1: a side of 5 gives 2, then 1, then 1 again.
U32 halved(U32 side) { return std::max(atLeastOne(side) >> 1, 1u); }

// ---- the portable level filters ---------------------------------------------------

/// The one byte-channel box filter. Each destination channel is the rounded
/// mean of the 2 x 2 block above it; a source of one row uses that row twice,
/// and a source of one column averages two rows only.
void halveByteChannels(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth, U32 channels)
{
   const U32 sw = atLeastOne(sourceWidth), sh = atLeastOne(sourceHeight);
   const U32 dw = halved(sw), dh = halved(sh);
   const U32 stride = sw * channels;
   for (U32 y = 0; y < dh; y++)
   {
      // The clamp to sh - 1 makes a single row its own partner. An odd last row is not sampled: 5
      // rows give 2, read from rows 0 to 3.
      const U8* top = source + std::min(2 * y, sh - 1) * stride;
      const U8* bottom = source + std::min(2 * y + 1, sh - 1) * stride;
      for (U32 x = 0; x < dw; x++)
      {
         const U32 left = std::min(2 * x, sw - 1) * channels;
         const U32 right = std::min(2 * x + 1, sw - 1) * channels;
         for (U32 c = 0; c < channels; c++)
         {
            // With one column, left and right are the same pixel, so two samples are averaged with
            // + 1 for rounding: 10 and 13 give 24 >> 1 = 12. Four samples take + 2 instead: 1, 2,
            // 2 and 2 give 9 >> 2 = 2.
            if (sw == 1)
               *destination++ = U8((top[left + c] + bottom[left + c] + 1) >> 1);
            else
               *destination++ =
                  U8((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c] + 2) >> 2);
         }
      }
   }
}

/// Where the red, green and blue fields of an RGB5551 word start.
constexpr U32 Fields5551[] = {11, 6, 1};

/// The RGB5551 box filter: each field the sum of its 2 x 2 block shifted
/// right by 2, alpha bit 0; a side of 1 uses its one row or column twice.
void halve5551(const U16* source, U16* destination, U32 sourceHeight, U32 sourceWidth)
{
   const U32 sw = atLeastOne(sourceWidth), sh = atLeastOne(sourceHeight);
   const U32 dw = halved(sw), dh = halved(sh);
   for (U32 y = 0; y < dh; y++)
   {
      const U16* top = source + std::min(2 * y, sh - 1) * sw;
      const U16* bottom = source + std::min(2 * y + 1, sh - 1) * sw;
      for (U32 x = 0; x < dw; x++)
      {
         const U32 left = std::min(2 * x, sw - 1), right = std::min(2 * x + 1, sw - 1);
         U32 word = 0;
         for (U32 shift : Fields5551)
         {
            // Each field is masked to 5 bits before adding, so the sum stays at or below 124 and
            // cannot carry into its neighbour. The shift truncates, unlike the byte filter: 31,
            // 31, 31 and 30 sum to 123 and give 30.
            const U32 sum = ((top[left] >> shift) & 31) + ((top[right] >> shift) & 31) +
                            ((bottom[left] >> shift) & 31) + ((bottom[right] >> shift) & 31);
            word |= (sum >> 2) << shift;
         }
         *destination++ = U16(word);
      }
   }
}

// Packs in place from the front, keeping the top five bits of each channel and setting the alpha
// bit. The pixel 255, 128, 0 becomes fields 31, 16 and 0 with alpha 1, the word 0xFC01.
void rgbToRgb5551(U8* pixels, U32 pixelCount)
{
   for (U32 i = 0; i < pixelCount; i++)
   {
      const U8* rgb = pixels + i * 3;
      const U16 word = U16((rgb[0] >> 3) << 11 | (rgb[1] >> 3) << 6 | (rgb[2] >> 3) << 1 | 1);
      // Read before write: word i ends before pixel i + 1 starts.
      dMemcpy(pixels + i * 2, &word, 2);
   }
}

// Palette indices are not colours, so their mean would name an unrelated entry. The level is
// filled with index 0 and the source is not read.
void palettizedLevel(const U8*, U8* destination, U32 sourceHeight, U32 sourceWidth)
{
   dMemset(destination, 0, halved(sourceWidth) * halved(sourceHeight));
}

void rgbaLevel(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth)
{
   halveByteChannels(source, destination, sourceHeight, sourceWidth, 4);
}

void rgbLevel(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth)
{
   halveByteChannels(source, destination, sourceHeight, sourceWidth, 3);
}

// Takes the destination's sides where the other level filters take the source's, and doubles them
// to get the source. filterLevel therefore calls it only when the source is exactly twice as large
// both ways.
void rgb5551Level(const U16* source, U16* destination, U32 destinationHeight, U32 destinationWidth)
{
   halve5551(source, destination, 2 * destinationHeight, 2 * destinationWidth);
}

bool isBlockFormat(TextureFormat format) { return getTextureFormatInfo(format).blockBytes != 0; }
} // namespace

const GBitmap::MipFilterTable GBitmap::portableMipFilters = {rgbToRgb5551, palettizedLevel, rgbaLevel, rgbLevel,
                                                            rgb5551Level};
// The level builders and setFormat call through this copy, so replacing its entries leaves
// portableMipFilters intact.
GBitmap::MipFilterTable GBitmap::mipFilterTable = GBitmap::portableMipFilters;

// A value outside the table gets the RGB row instead of an index past the end.
const TextureFormatInfo& getTextureFormatInfo(TextureFormat format)
{
   const U32 index = U32(format);
   return FormatTable[index < TextureFormatCount ? index : U32(TextureFormat::RGB)];
}

bool isTextureFormat(U32 value) { return value < TextureFormatCount; }

// Block formats ignore bytesPerPixel and round each side up to whole 4 x 4 blocks: at 8 bytes a
// block, 5 x 5 needs 2 * 2 * 8 = 32 bytes. The product is formed in 128 bits and capped, so huge
// sides give a large size and not a small wrapped one.
U64 textureLevelBytes(TextureFormat format, U32 bytesPerPixel, U32 width, U32 height)
{
   const U64 w = atLeastOne(width), h = atLeastOne(height);
   const U32 block = getTextureFormatInfo(format).blockBytes;
   // Below 2^64 even for sides read from a damaged file; readers compare it with what they hold.
   const unsigned __int128 bytes = block ? (unsigned __int128)((w + 3) / 4) * ((h + 3) / 4) * block
                                         : (unsigned __int128)(w * h) * bytesPerPixel;
   return bytes > TextureLevelBytesLimit ? TextureLevelBytesLimit : U64(bytes);
}

// ---- construction and storage ---------------------------------------------------------

GBitmap::GBitmap() { resetLayout(); }

GBitmap::GBitmap(U32 w, U32 h, bool extrudeMips, TextureFormat format) : GBitmap()
{
   allocate(w, h, extrudeMips, format);
}

// Pixels and palette are duplicated, so each bitmap frees its own. The resource base is built
// fresh and takes nothing from the other bitmap.
GBitmap::GBitmap(const GBitmap& other) : ResourceObj()
{
   internalFormat = other.internalFormat;
   byteSize = other.byteSize;
   width = other.width;
   height = other.height;
   bytesPerPixel = other.bytesPerPixel;
   numMipLevels = other.numMipLevels;
   isCubemap = other.isCubemap;
   hasPrebuiltLevels = other.hasPrebuiltLevels;
   std::copy(std::begin(other.mipLevelOffsets), std::end(other.mipLevelOffsets), mipLevelOffsets);
   std::copy(std::begin(other.faceOffsets), std::end(other.faceOffsets), faceOffsets);
   if (other.pixels)
   {
      pixels = new U8[byteSize];
      dMemcpy(pixels, other.pixels, byteSize);
   }
   if (other.palette)
      palette = new GPalette(*other.palette);
}

GBitmap::~GBitmap() { deleteImage(); }

ResourceObj* GBitmap::create() { return new GBitmap; }

void GBitmap::resetLayout()
{
   // NoOffset marks levels and faces that are not laid out; getBits checks the level count and
   // isCubemap before it uses an offset.
   std::fill(std::begin(mipLevelOffsets), std::end(mipLevelOffsets), NoOffset);
   std::fill(std::begin(faceOffsets), std::end(faceOffsets), NoOffset);
   isCubemap = false;
}

// Needs format, sides and bytesPerPixel set beforehand. Each level starts at the running total: 4
// x 4 RGB with all levels has offsets 0, 48 and 60 and a byteSize of 63. The cube layout is
// dropped, and on false byteSize keeps its old value.
bool GBitmap::layOutLevels(bool extrudeMips)
{
   resetLayout();
   numMipLevels = 1;
   mipLevelOffsets[0] = 0;
   U64 size = textureLevelBytes(internalFormat, bytesPerPixel, width, height);
   if (extrudeMips)
   {
      // At least once, so 1 x 1 gets two levels; 14 levels hold a side of 8192.
      U32 w = atLeastOne(width), h = atLeastOne(height);
      do
      {
         mipLevelOffsets[numMipLevels] = U32(size);
         w = halved(w);
         h = halved(h);
         numMipLevels++;
         size += textureLevelBytes(internalFormat, bytesPerPixel, w, h);
      } while ((w > 1 || h > 1) && numMipLevels < MaxMipLevels);
   }
   // Offsets were cut to 32 bits as they were stored. Each one is at most the total, so this
   // single test covers them all.
   if (size > U32_MAX)
      return false;
   byteSize = U32(size);
   return true;
}

// The old bytes are carried over as a plain prefix and the rest is filled with 255. That keeps
// level 0 intact when the chain builders only add levels, but rows do not line up again if the
// width or format changes. On failure the old pixels are freed as well and the bitmap is left
// empty.
bool GBitmap::allocate(U32 w, U32 h, bool extrudeMips, TextureFormat format)
{
   U8* oldPixels = pixels;
   // Saved now because layOutLevels overwrites byteSize, and the copy below must not read past the
   // old array.
   const U32 oldSize = byteSize;
   internalFormat = format;
   width = w;
   height = h;
   bytesPerPixel = getTextureFormatInfo(format).bytesPerPixel;
   if (!layOutLevels(extrudeMips))
   {
      delete[] oldPixels;
      pixels = nullptr;
      byteSize = width = height = numMipLevels = 0;
      return false;
   }

   pixels = new U8[byteSize];
   dMemset(pixels, 255, byteSize);
   if (oldPixels)
   {
      dMemcpy(pixels, oldPixels, std::min(oldSize, byteSize));
      delete[] oldPixels;
   }
   return true;
}

// Frees both owned arrays and can be called repeatedly. Format and level offsets keep their old
// values, which getBits does not reach while pixels is null.
void GBitmap::deleteImage()
{
   delete[] pixels;
   pixels = nullptr;
   byteSize = width = height = numMipLevels = 0;
   isCubemap = hasPrebuiltLevels = false;
   delete palette;
   palette = nullptr;
}

// Moves the image without copying a pixel and leaves the source empty. Taking from itself must
// return at once, since deleteImage would free the very image being taken.
void GBitmap::takeImage(GBitmap& source)
{
   if (&source == this)
      return;
   deleteImage();
   internalFormat = source.internalFormat;
   pixels = source.pixels;
   byteSize = source.byteSize;
   width = source.width;
   height = source.height;
   bytesPerPixel = source.bytesPerPixel;
   numMipLevels = source.numMipLevels;
   std::copy(std::begin(source.mipLevelOffsets), std::end(source.mipLevelOffsets), mipLevelOffsets);
   palette = source.palette;
   isCubemap = source.isCubemap;
   hasPrebuiltLevels = source.hasPrebuiltLevels;
   std::copy(std::begin(source.faceOffsets), std::end(source.faceOffsets), faceOffsets);
   // These two must be cleared before source.deleteImage, which would otherwise free the memory
   // this bitmap now owns.
   source.pixels = nullptr;
   source.palette = nullptr;
   source.deleteImage();
}

// The bitmap owns its palette, so the previous one is deleted and the new one must not be freed
// elsewhere. Passing the palette already held does nothing; deleting it first would leave a
// dangling pointer. Null removes the palette.
void GBitmap::setPalette(GPalette* newPalette)
{
   if (newPalette == palette)
      return;
   delete palette;
   palette = newPalette;
}

// ---- levels --------------------------------------------------------------------------

U32 GBitmap::getWidth(U32 level) const { return std::max(atLeastOne(width) >> std::min(level, 31u), 1u); }

// The shift is capped at 31 because shifting a U32 by 32 or more is undefined. A height of 5 gives
// 5, 2, 1 and then 1 for every further level.
U32 GBitmap::getHeight(U32 level) const { return std::max(atLeastOne(height) >> std::min(level, 31u), 1u); }

U32 GBitmap::getLevelSize(U32 level) const
{
   return U32(textureLevelBytes(internalFormat, bytesPerPixel, getWidth(level), getHeight(level)));
}

// Null means there is no such level or face, so callers can probe with it. Face 0 is valid for
// flat bitmaps too and starts at offset 0. Level 0 is accepted even when numMipLevels is 0, and
// the second bound keeps the index inside mipLevelOffsets.
const U8* GBitmap::getBits(U32 level, U32 face) const
{
   if (!pixels || level >= std::max(numMipLevels, 1u) || level >= MaxMipLevels)
      return nullptr;
   U32 faceOffset = 0;
   if (face)
   {
      if (!isCubemap || face >= CubeFaceCount)
         return nullptr;
      faceOffset = faceOffsets[face];
   }
   return pixels + faceOffset + mipLevelOffsets[level];
}

U8* GBitmap::getWritableBits(U32 level, U32 face)
{
   return const_cast<U8*>(static_cast<const GBitmap*>(this)->getBits(level, face));
}

// Computes one level from the level before it, so level must be at least 1 and the previous one
// finished. BGR and BGRA share the RGB and RGBA filters because channels are averaged separately
// and their order does not matter.
void GBitmap::filterLevel(U32 level)
{
   const U8* source = getBits(level - 1);
   U8* destination = getWritableBits(level);
   const U32 sw = getWidth(level - 1), sh = getHeight(level - 1);
   switch (internalFormat)
   {
   case TextureFormat::Palettized:
      mipFilterTable.palettized(source, destination, sh, sw);
      break;
   case TextureFormat::RGB:
   case TextureFormat::BGR:
      mipFilterTable.rgb(source, destination, sh, sw);
      break;
   case TextureFormat::RGBA:
   case TextureFormat::BGRA:
      mipFilterTable.rgba(source, destination, sh, sw);
      break;
   case TextureFormat::RGB5551:
   {
      const U16* source16 = reinterpret_cast<const U16*>(source);
      U16* destination16 = reinterpret_cast<U16*>(destination);
      // An odd side, or one already at 1, fails the test below: 1 x 4 shrinks to 1 x 2, where sw
      // is 1 but 2 * dw is 2, so the clamping halve5551 is used.
      const U32 dw = getWidth(level), dh = getHeight(level);
      // The table's routine assumes a source exactly twice the destination.
      if (sw == 2 * dw && sh == 2 * dh)
         mipFilterTable.rgb5551(source16, destination16, dh, dw);
      else
         halve5551(source16, destination16, sh, sw);
      break;
   }
   case TextureFormat::Intensity:
   case TextureFormat::Alpha:
   case TextureFormat::Luminance:
      // One-byte levels are averaged too; left unbuilt they would be solid white.
      halveByteChannels(source, destination, sh, sw, 1);
      break;
   // There is no filter for these formats; the level keeps the bytes it has.
   case TextureFormat::RGB565:
   case TextureFormat::DXT1:
   case TextureFormat::DXT5:
      break;
   }
}

// Zeroes the outermost ring of pixels. When a side is 2 or less every pixel belongs to the ring,
// so the whole level is cleared.
void GBitmap::clearLevelBorders(U32 level)
{
   U8* bits = getWritableBits(level);
   const U32 w = getWidth(level), h = getHeight(level);
   if (w <= 2 || h <= 2)
   {
      dMemset(bits, 0, getLevelSize(level));
      return;
   }
   const U32 stride = w * bytesPerPixel;
   dMemset(bits, 0, stride);
   dMemset(bits + (h - 1) * stride, 0, stride);
   // The first and last rows are done, so the inner rows lose just their first and last pixel; the
   // last one starts bytesPerPixel before the end of the row.
   for (U32 y = 1; y + 1 < h; y++)
   {
      dMemset(bits + y * stride, 0, bytesPerPixel);
      dMemset(bits + y * stride + stride - bytesPerPixel, 0, bytesPerPixel);
   }
}

// A bitmap with one level is first reallocated with a full chain. One that already has more keeps
// its layout, and its existing levels are recomputed where a filter exists for the format.
void GBitmap::buildMipChain(bool clearBorders)
{
   if (!pixels)
      return;
   if (numMipLevels <= 1 && !allocate(width, height, true, internalFormat))
      return;
   // Each level reads the one before it, so the order must ascend. Borders are cleared in a second
   // pass; doing it here would average their zeros into the smaller levels.
   for (U32 level = 1; level < numMipLevels; level++)
      filterLevel(level);
   // A frame of whole blocks means nothing for block-compressed levels.
   if (clearBorders && !isBlockFormat(internalFormat))
      for (U32 level = 1; level < numMipLevels; level++)
         clearLevelBorders(level);
}

// Builds a chain that fades to the middle value 128 as levels get smaller, so that a detail
// texture loses its contrast step by step. Level 0 is left as it is.
void GBitmap::buildDetailMipChain()
{
   if (!pixels)
      return;
   if (numMipLevels <= 1 && !allocate(width, height, true, internalFormat))
      return;
   // Detail textures are RGB; other byte formats are filtered per byte
   // channel of their own pixel size, so nothing reaches past a level.
   const U32 channels = bytesPerPixel;
   // Two-byte pixels are turned away because their packed fields do not end at byte borders, and
   // averaging single bytes would mix them.
   if (isBlockFormat(internalFormat) || (channels != 1 && channels != 3 && channels != 4))
      return;
   // All levels are averaged before any is faded. In a single pass each level would inherit the
   // fade of the one before and then be faded again.
   for (U32 level = 1; level < numMipLevels; level++)
      halveByteChannels(getBits(level - 1), getWritableBits(level), getHeight(level - 1), getWidth(level - 1),
                        channels);
   for (U32 level = 1; level + 1 < numMipLevels; level++)
   {
      U8* bits = getWritableBits(level);
      const U32 count = getWidth(level) * getHeight(level) * channels;
      // The weight of the original value halves with each level and 128 supplies the rest. A byte
      // of 200 becomes (200 + 128) >> 1 = 164 at level 1, (200 + 384) >> 2 = 146 at level 2 and
      // (200 + 896) >> 3 = 137 at level 3.
      for (U32 i = 0; i < count; i++)
         bits[i] = U8((bits[i] + (128u << level) - 128) >> level);
   }
   // The fading loop stops before the last level, whose single pixel is set to the final value
   // outright.
   dMemset(getWritableBits(numMipLevels - 1), 128, channels);
}

// Null means both sides are powers of two already, not that something failed; otherwise the caller
// owns the new one-level bitmap. The picture is padded, not scaled: 5 x 3 becomes 8 x 4, where
// columns 5 to 7 repeat column 4 and row 3 repeats row 2.
GBitmap* GBitmap::extendToPowerOfTwo() const
{
   const U32 w = atLeastOne(width), h = atLeastOne(height);
   const U32 newWidth = nextPowerOfTwo(w), newHeight = nextPowerOfTwo(h);
   if (newWidth == w && newHeight == h)
      return nullptr;

   GBitmap* result = new GBitmap(newWidth, newHeight, false, internalFormat);
   const U32 bpp = bytesPerPixel;
   const U32 rowBytes = w * bpp, newRowBytes = newWidth * bpp;
   if (pixels)
   {
      for (U32 y = 0; y < h; y++)
      {
         U8* row = result->pixels + y * newRowBytes;
         dMemcpy(row, pixels + y * rowBytes, rowBytes);
         for (U32 x = w; x < newWidth; x++)
            dMemcpy(row + x * bpp, row + (w - 1) * bpp, bpp);
      }
      // Copies the last row after it was widened in the result, so the corner beyond both edges is
      // filled too.
      for (U32 y = h; y < newHeight; y++)
         dMemcpy(result->pixels + y * newRowBytes, result->pixels + (h - 1) * newRowBytes, newRowBytes);
   }
   // The result gets its own copy, since each bitmap deletes its palette.
   if (internalFormat == TextureFormat::Palettized && palette)
      result->setPalette(new GPalette(*palette));
   return result;
}

// ---- pixels --------------------------------------------------------------------------

bool GBitmap::pixelAddress(U32 x, U32 y, U8*& address) const
{
   if (!pixels || x >= width || y >= height)
      return false;
   // The address lies in level 0 of the first face. Widening y to 64 bits keeps y * width from
   // wrapping.
   address = pixels + (U64(y) * width + x) * bytesPerPixel;
   return true;
}

// color is written only when the result is true. One-channel formats repeat their value in all
// four components, and a palettized bitmap without a palette has no colour to give.
bool GBitmap::getPixelColor(U32 x, U32 y, ColorI& color) const
{
   U8* p;
   if (!pixelAddress(x, y, p))
      return false;
   switch (internalFormat)
   {
   case TextureFormat::Palettized:
      if (!palette)
         return false;
      color = palette->colors[p[0]];
      return true;
   case TextureFormat::Intensity:
   case TextureFormat::Alpha:
   case TextureFormat::Luminance:
      color = {p[0], p[0], p[0], p[0]};
      return true;
   case TextureFormat::RGB:
      color = {p[0], p[1], p[2], 255};
      return true;
   case TextureFormat::RGBA:
      color = {p[0], p[1], p[2], p[3]};
      return true;
   case TextureFormat::BGR:
      color = {p[2], p[1], p[0], 255};
      return true;
   case TextureFormat::BGRA:
      color = {p[2], p[1], p[0], p[3]};
      return true;
   case TextureFormat::RGB5551:
   {
      U16 word;
      dMemcpy(&word, p, 2);
      // The colour fields come back in their stored range of 0 to 31, not stretched to 255, while
      // alpha becomes 0 or 255. The word 0xFC01 reads as 31, 16, 0, 255.
      color = {U8(word >> 11), U8((word >> 6) & 31), U8((word >> 1) & 31), U8(word & 1 ? 255 : 0)};
      return true;
   }
   case TextureFormat::RGB565:
   case TextureFormat::DXT1:
   case TextureFormat::DXT5:
      break;
   }
   return false;
}

// False means the pixel is outside the bitmap or its format cannot be written, and nothing has
// changed.
bool GBitmap::setPixelColor(U32 x, U32 y, const ColorI& color)
{
   U8* p;
   if (!pixelAddress(x, y, p))
      return false;
   switch (internalFormat)
   {
   case TextureFormat::Intensity:
   case TextureFormat::Alpha:
   case TextureFormat::Luminance:
      // One-channel formats store the alpha component and ignore the colour; getPixelColor then
      // returns that value in all four.
      p[0] = color.alpha;
      return true;
   case TextureFormat::RGB:
   case TextureFormat::RGBA:
      p[0] = color.red;
      p[1] = color.green;
      p[2] = color.blue;
      if (internalFormat == TextureFormat::RGBA)
         p[3] = color.alpha;
      return true;
   case TextureFormat::BGR:
   case TextureFormat::BGRA:
      p[0] = color.blue;
      p[1] = color.green;
      p[2] = color.red;
      if (internalFormat == TextureFormat::BGRA)
         p[3] = color.alpha;
      return true;
   case TextureFormat::RGB5551:
   {
      // Takes fields of 0 to 31, as getPixelColor returns them. Larger values are masked and not
      // scaled, so 32 becomes 0. Any alpha but 0 sets the bit.
      const U16 word = U16((color.red & 31) << 11 | (color.green & 31) << 6 | (color.blue & 31) << 1 |
                           (color.alpha != 0));
      dMemcpy(p, &word, 2);
      return true;
   }
   case TextureFormat::Palettized: // no colour is matched to an index
   case TextureFormat::RGB565:
   case TextureFormat::DXT1:
   case TextureFormat::DXT5:
      break;
   }
   return false;
}

namespace
{
// Swapping twice restores the colour, so the same function serves reading and writing.
ColorI swapRedBlue(const ColorI& c) { return {c.blue, c.green, c.red, c.alpha}; }
} // namespace

bool GBitmap::getPixelColorBGRA(U32 x, U32 y, ColorI& color) const
{
   ColorI rgba;
   if (!getPixelColor(x, y, rgba))
      return false;
   color = swapRedBlue(rgba);
   return true;
}

bool GBitmap::setPixelColorBGRA(U32 x, U32 y, const ColorI& color) { return setPixelColor(x, y, swapRedBlue(color)); }

namespace
{
// Sums are taken in 64 bits so that a large point plus extent cannot overflow. Negative values are
// refused, while an empty extent on the edge is accepted.
bool rectInside(const Point2I& point, const Point2I& extent, U32 width, U32 height)
{
   return point.x >= 0 && point.y >= 0 && extent.x >= 0 && extent.y >= 0 && S64(point.x) + extent.x <= S64(width) &&
          S64(point.y) + extent.y <= S64(height);
}
} // namespace

// Works on level 0 and neither converts nor clips: if the formats differ, or the rectangle leaves
// either bitmap, nothing is copied.
void GBitmap::copyRect(const GBitmap* source, const RectI& rect, const Point2I& destination)
{
   if (!source || !source->pixels || !pixels || source->internalFormat != internalFormat || rect.extent.y == 0)
      return;
   if (!rectInside(rect.point, rect.extent, source->width, source->height) ||
       !rectInside(destination, rect.extent, width, height))
      return;
   const U32 rowBytes = U32(rect.extent.x) * bytesPerPixel;
   for (S32 row = 0; row < rect.extent.y; row++)
   {
      const U8* from = source->pixels + (U64(rect.point.y + row) * source->width + rect.point.x) * bytesPerPixel;
      U8* to = pixels + (U64(destination.y + row) * width + destination.x) * bytesPerPixel;
      // When a bitmap copies from itself and the rectangle shifts sideways, a row overlaps its own
      // destination, which dMemcpy does not allow.
      dMemmove(to, from, rowBytes);
   }
}

// Converts in place and returns true at once if the format is already right. An unsupported pair
// returns false with the bitmap unchanged.
bool GBitmap::setFormat(TextureFormat format)
{
   if (format == internalFormat)
      return true;
   // RGB to RGB5551 is the one conversion there is.
   if (internalFormat != TextureFormat::RGB || format != TextureFormat::RGB5551)
      return false;
   // Levels and faces lie back to back, so byteSize / 3 counts the pixels of all of them and one
   // call packs the lot. It must run while byteSize still describes three-byte pixels.
   if (pixels)
      mipFilterTable.rgbToRgb5551(pixels, byteSize / 3);
   const U32 levels = std::max(numMipLevels, 1u);
   const bool cube = isCubemap;
   internalFormat = format;
   bytesPerPixel = 2;
   // The same levels (and faces) again, packed for two bytes a pixel.
   U64 faceSize = 0;
   // getLevelSize depends on the format and pixel size, which is why both are set first. For 4 x 4
   // with three levels the offsets 0, 48 and 60 become 0, 32 and 40, and faceSize ends at 42.
   for (U32 level = 0; level < levels; level++)
   {
      mipLevelOffsets[level] = U32(faceSize);
      faceSize += getLevelSize(level);
   }
   if (cube)
      for (U32 face = 0; face < CubeFaceCount; face++)
         faceOffsets[face] = U32(face * faceSize);
   // Only the recorded size shrinks; the array keeps its old length.
   if (pixels)
      byteSize = U32(faceSize * (cube ? CubeFaceCount : 1));
   return true;
}

// ---- files -------------------------------------------------------------------------------

const BitmapFileType BitmapFileTypes[7] = {
   {".jpg", [](GBitmap& bitmap, Stream& stream) { return bitmap.readJPEG(stream); }},
   {".png", BitmapReadPng},
   {".gif", [](GBitmap& bitmap, Stream& stream) { return bitmap.readGif(stream); }},
   {".dds", [](GBitmap& bitmap, Stream& stream) { return bitmap.readDds(stream); }},
   {".dbm", [](GBitmap& bitmap, Stream& stream) { return bitmap.readDbm(stream); }},
   {".bmp", [](GBitmap& bitmap, Stream& stream) { return bitmap.readBmp(stream); }},
   {".bm8", [](GBitmap& bitmap, Stream& stream) { return bitmap.readBm8(stream); }},
};

// Picks the reader by the resource's name, not by the file's contents, and returns that reader's
// result. The cast also yields null for a null resource or one that is not a bitmap.
bool GBitmap::loadResource(ResourceObj* resource, Stream* stream)
{
   GBitmap* bitmap = dynamic_cast<GBitmap*>(resource);
   const char* name = resource ? resource->getName() : nullptr;
   if (!bitmap || !stream || !name)
      return false;
   const S32 dot = getFileExtensionOffset(name);
   // Case is ignored, so A.PNG finds the .png reader; an extension missing from the table ends in
   // false.
   for (const BitmapFileType& type : BitmapFileTypes)
      if (dStrcasecmp(name + dot, type.extension) == 0)
         return type.read(*bitmap, *stream);
   return false;
}

// ---- finding bitmaps by name ------------------------------------------------------------

namespace
{
// Order is priority: the name as given comes first, and if both a.dbm and a.png exist, loading "a"
// prefers a.dbm. A .bm8 file is found only when its extension is part of the name.
const char* const LoadSuffixes[] = {"", ".dbm", ".dds", ".jpg", ".png", ".gif", ".bmp"};

GBitmap* loadWithSuffixes(const std::string& name)
{
   // A resource that loads but is not a bitmap fails the cast, and the next suffix is tried.
   for (const char* suffix : LoadSuffixes)
      if (GBitmap* bitmap = dynamic_cast<GBitmap*>(ResourceAccess::load((name + suffix).c_str())))
         return bitmap;
   return nullptr;
}

/// A/B/C/N becomes A/B/N; false when the name has fewer than two "/".
bool dropFolderAboveFile(std::string& name)
{
   const size_t last = name.rfind('/');
   // With the last slash at 0, last - 1 below would wrap round and search the whole name again.
   if (last == std::string::npos || last == 0)
      return false;
   const size_t above = name.rfind('/', last - 1);
   if (above == std::string::npos)
      return false;
   // Removes the upper slash and the folder name but keeps the last slash. In a/b/c/n the slashes
   // are at 1, 3 and 5, so two characters go from 3 and a/b/n remains.
   name.erase(above, last - above);
   return true;
}
} // namespace

GBitmap* GBitmap::load(const char* name)
{
   if (!name || !*name)
      return nullptr;
   return loadWithSuffixes(name);
}

// Drops the extension, then tries every suffix in the given folder before moving one folder up.
// For a/b/n.png it tries a/b/n and then a/n; the bare n is not tried, because a name with one
// slash ends the search.
GBitmap* GBitmap::loadSearchingUp(const char* name)
{
   if (!name || !*name)
      return nullptr;
   std::string search = name;
   // An offset of 0 is taken to mean that there is no extension, and the name stays whole.
   if (const S32 dot = getFileExtensionOffset(name))
      search.resize(size_t(dot));
   do
   {
      if (GBitmap* bitmap = loadWithSuffixes(search))
         return bitmap;
   } while (dropFolderAboveFile(search));
   return nullptr;
}
