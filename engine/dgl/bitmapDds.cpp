// DirectDraw Surface files: the magic, the 124-byte header as 31 words, then
// every level of every face.
#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

namespace
{
// Turns a DDS file into a GBitmap without converting pixels: the header words are read into one
// array, checked, and matched against FormatRules to find the engine format. The level offsets are
// then worked out from the picture's size, as the header has no table of them, and the bytes are
// copied as they stand. For a cube map the same level offsets serve each face, and faceOffsets
// says where each face begins.
constexpr U32 fourCC(char a, char b, char c, char d)
{
   // The first character lands in the low byte, so 'D', 'D', 'S', ' ' gives 0x20534444. Going
   // through U8 keeps a negative char from spreading its sign into the higher bytes.
   return U32(U8(a)) | U32(U8(b)) << 8 | U32(U8(c)) << 16 | U32(U8(d)) << 24;
}

enum : U32
{
   HeaderWords = 32, // with the magic
   HeaderSize = 124,

   FlagCaps = 0x1,
   FlagPixelFormat = 0x1000,
   FlagMipMapCount = 0x20000,

   PixelAlphaPixels = 0x1,
   PixelAlpha = 0x2,
   PixelFourCC = 0x4,
   PixelRGB = 0x40,
   PixelLuminance = 0x20000,

   CapsComplex = 0x8,
   Caps2CubeMap = 0x200,
   Caps2AllFaces = 0xFC00,
};

/// Word positions in the header (word 0 is the magic).
enum : U32
{
   WordMagic = 0,
   WordSize = 1,
   WordFlags = 2,
   WordHeight = 3,
   WordWidth = 4,
   WordLevelCount = 7,
   WordPixelFlags = 20,
   WordFourCC = 21,
   WordBitCount = 22,
   // The four mask words must stay consecutive and in this order, because matches reaches them as
   // WordRedMask + i.
   WordRedMask = 23,
   WordGreenMask = 24,
   WordBlueMask = 25,
   WordAlphaMask = 26,
   WordCaps = 27,
   WordCaps2 = 28,
};

/// One pixel-format rule; the first that matches wins.
struct DdsFormatRule
{
   U32 requiredFlags;
   U32 forbiddenFlags;
   U32 fourCC; ///< checked when not 0 (masks and bit count are not)
   U32 bitCount;
   U32 masks[4];      ///< red, green, blue, alpha
   U32 checkedMasks;  ///< bit i: masks[i] must match
   TextureFormat format;
   U32 bytesPerPixel;
};

const DdsFormatRule FormatRules[] = {
   {PixelRGB, PixelAlphaPixels, 0, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, 0x7, TextureFormat::BGR, 3},
   {PixelRGB | PixelAlphaPixels, 0, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0xF,
    TextureFormat::BGRA, 4},
   {PixelRGB | PixelAlphaPixels, 0, 0, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, 0xF,
    TextureFormat::RGBA, 4},
   {PixelAlpha, PixelRGB, 0, 8, {0, 0, 0, 0x000000FF}, 0x8, TextureFormat::Alpha, 1},
   {PixelLuminance, PixelRGB, 0, 8, {0x000000FF, 0, 0, 0}, 0xF, TextureFormat::Alpha, 1},
   {PixelFourCC, 0, fourCC('D', 'X', 'T', '1'), 0, {}, 0, TextureFormat::DXT1, 0},
   {PixelFourCC, 0, fourCC('D', 'X', 'T', '5'), 0, {}, 0, TextureFormat::DXT5, 0},
};

bool matches(const DdsFormatRule& rule, const U32 (&words)[HeaderWords])
{
   const U32 flags = words[WordPixelFlags];
   if ((flags & rule.requiredFlags) != rule.requiredFlags || (flags & rule.forbiddenFlags))
      return false;
   if (rule.fourCC)
      return words[WordFourCC] == rule.fourCC;
   if (words[WordBitCount] != rule.bitCount)
      return false;
   // With checkedMasks 0x7, bits 0 to 2 are set, so words 23 to 25 are compared and the alpha mask
   // in word 26 is ignored.
   for (U32 i = 0; i < 4; i++)
      if ((rule.checkedMasks & (1u << i)) && words[WordRedMask + i] != rule.masks[i])
         return false;
   return true;
}

// Clearing the lowest set bit leaves 0 when there was only one: 64 & 63 is 0, but 96 & 95 is 64. A
// value of 0 passes as well.
bool isPowerOfTwo(U32 value) { return (value & (value - 1)) == 0; }

bool readDdsImage(BoundedReader& reader, GBitmap& image)
{
   U32 words[HeaderWords];
   for (U32& word : words)
      if (!reader.readU32(word))
         return false;
   if (words[WordMagic] != fourCC('D', 'D', 'S', ' ') || words[WordSize] != HeaderSize)
      return reader.fail("it has no DDS header");
   if ((words[WordFlags] & (FlagCaps | FlagPixelFormat)) != (FlagCaps | FlagPixelFormat))
      return reader.fail("the header lacks its capabilities or pixel format");
   const U32 width = words[WordWidth], height = words[WordHeight];
   if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
      return reader.fail("%ux%u is not a power of two on each side", width, height);

   // The count word is used only when its flag is set; a missing or zero count means one level.
   U32 levels = words[WordFlags] & FlagMipMapCount ? words[WordLevelCount] : 1;
   if (!levels)
      levels = 1;
   if (!reader.checkLimit(levels, GBitmap::MaxMipLevels, "level count"))
      return false;

   const DdsFormatRule* rule = nullptr;
   for (const DdsFormatRule& candidate : FormatRules)
      if (matches(candidate, words))
      {
         rule = &candidate;
         break;
      }
   if (!rule)
      return reader.fail("its pixel format is not one the engine reads");

   // A file that marks only some of the six faces is read as one flat picture.
   const bool cube = (words[WordCaps] & CapsComplex) && (words[WordCaps2] & Caps2CubeMap) &&
                     (words[WordCaps2] & Caps2AllFaces) == Caps2AllFaces;
   const U32 faces = cube ? GBitmap::CubeFaceCount : 1;
   U64 faceSize = 0;
   U32 offsets[GBitmap::MaxMipLevels];
   std::fill(std::begin(offsets), std::end(offsets), GBitmap::NoOffset);
   // Sizes are added up for one face. Levels of 64, 16 and 4 bytes give offsets 0, 64 and 80 and a
   // faceSize of 84, so a cube needs 504 bytes and its face 2 starts at 168. The total for all
   // faces is tested at every level, in 64 bits, before it is cut down to U32 and taken.
   for (U32 level = 0; level < levels; level++)
   {
      offsets[level] = U32(faceSize);
      faceSize += textureLevelBytes(rule->format, rule->bytesPerPixel, width >> level, height >> level);
      if (!reader.checkCount(faceSize * faces, 1, "pixel byte"))
         return false;
   }
   const U32 byteSize = U32(faceSize * faces);
   setLevels(image, rule->format, rule->bytesPerPixel, width, height, levels, offsets, reader.take(byteSize), byteSize);
   image.isCubemap = cube;
   if (cube)
      for (U32 face = 0; face < faces; face++)
         image.faceOffsets[face] = U32(face * faceSize);
   image.hasPrebuiltLevels = true;
   return true;
}
} // namespace

bool GBitmap::readDds(Stream& stream) { return readInto(*this, stream, "DDS bitmap", readDdsImage); }
