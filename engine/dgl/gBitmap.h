// GBitmap: the engine's in-memory picture, in one of twelve pixel formats,
// with an optional chain of smaller levels, six faces for a cube map and a
// palette for palettized pictures.
//
// Layout: every level (and every face) lies back to back in `pixels`. Level
// i of a face is max(width >> i, 1) by max(height >> i, 1) pixels, rows top
// to bottom without gaps; `mipLevelOffsets[i]` is its byte offset inside the
// face and `faceOffsets[k]` the offset of cube face k (+X, -X, +Y, -Y, +Z,
// -Z). A side of 0 counts as 1 wherever a size is read. At most 14 levels
// exist, so a bitmap with a full chain is at most 8192 pixels on a side.
//
// The readers and writers of the files live beside this class (one source
// file per format); each reads a Stream and answers bool.
#pragma once

#include "core/resManager.h"
#include "dgl/gPalette.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "math/mRect.h"

class Stream;

// The pixel formats, one row each, in the order of their values (which
// files store): the enum, the names the texture report prints, the sizes
// and the way each goes to GL (textureUpload.cpp) come from here.
//   X(format, value, bytes per pixel, bytes per 4x4 block, GL internal format, GL pixel format, GL component type)
// Bytes per pixel as GBitmap::allocate sets them (DDS sets 0 for DXT); a
// block size of 0 marks a format that is not block-compressed.
#define TEXTURE_FORMATS(X)                                                                                             \
   /* 1 byte: index into the palette */                                                                               \
   X(Palettized, 0, 1, 0, GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, GL_UNSIGNED_BYTE)                                      \
   /* 1 byte; GL has no intensity pixel format, so it comes in as luminance */                                        \
   X(Intensity, 1, 1, 0, GL_INTENSITY8, GL_LUMINANCE, GL_UNSIGNED_BYTE)                                               \
   /* red, green, blue */                                                                                             \
   X(RGB, 2, 3, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE)                                                                 \
   /* red, green, blue, alpha */                                                                                      \
   X(RGBA, 3, 4, 0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)                                                              \
   /* 1 byte */                                                                                                       \
   X(Alpha, 4, 1, 0, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE)                                                           \
   /* 16-bit word */                                                                                                  \
   X(RGB565, 5, 2, 0, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5)                                                       \
   /* 16-bit word: red bits 15-11, green 10-6, blue 5-1, alpha bit 0 */                                               \
   X(RGB5551, 6, 2, 0, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1)                                                \
   /* 1 byte */                                                                                                       \
   X(Luminance, 7, 1, 0, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE)                                               \
   /* blue, green, red */                                                                                             \
   X(BGR, 8, 3, 0, GL_RGB8, GL_BGR_EXT, GL_UNSIGNED_BYTE)                                                             \
   /* blue, green, red, alpha */                                                                                      \
   X(BGRA, 9, 4, 0, GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE)                                                          \
   /* S3TC, 8 bytes per 4x4 block */                                                                                  \
   X(DXT1, 10, 1, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0)                                                          \
   /* S3TC, 16 bytes per 4x4 block */                                                                                 \
   X(DXT5, 11, 1, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0)

/// A bitmap's pixel format (TEXTURE_FORMATS).
enum class TextureFormat : U32
{
#define TEXTURE_FORMAT_ENUM(format, value, pixelBytes, blockBytes, glInternal, glPixels, glType) format = value,
   TEXTURE_FORMATS(TEXTURE_FORMAT_ENUM)
#undef TEXTURE_FORMAT_ENUM
};
#define TEXTURE_FORMAT_ONE(...) +1
constexpr U32 TextureFormatCount = 0 TEXTURE_FORMATS(TEXTURE_FORMAT_ONE);
#undef TEXTURE_FORMAT_ONE
static_assert(TextureFormatCount == 12 && U32(TextureFormat::DXT5) == TextureFormatCount - 1,
              "the rows are the formats 0 to 11, in order");

/// What the code needs to know of a format: one row per format.
struct TextureFormatInfo
{
   const char* name;
   /// Bytes per pixel as GBitmap::allocate sets them (DDS sets 0 for DXT).
   U32 bytesPerPixel;
   /// Bytes per 4x4 block of the block-compressed formats; 0 for the others.
   U32 blockBytes;
};

/// The row of a format; an unknown value gives the row of RGB.
const TextureFormatInfo& getTextureFormatInfo(TextureFormat format);
/// True for the twelve values of TextureFormat (file readers check with it).
bool isTextureFormat(U32 value);
/// Bytes of one w x h level: whole 4x4 blocks for the block formats,
/// w x h x bytesPerPixel otherwise (sides of 0 count as 1); at most
/// TextureLevelBytesLimit, so sums of a few levels never wrap.
constexpr U64 TextureLevelBytesLimit = U64(1) << 62;
U64 textureLevelBytes(TextureFormat format, U32 bytesPerPixel, U32 width, U32 height);

class GBitmap : public ResourceObj
{
public:
   static constexpr U32 MaxMipLevels = 14;
   static constexpr U32 CubeFaceCount = 6;
   static constexpr U32 NoOffset = 0xFFFFFFFFu;

   TextureFormat internalFormat = TextureFormat::RGB;
   /// Every level and face back to back (owned); null when empty.
   U8* pixels = nullptr;
   U32 byteSize = 0;
   U32 width = 0;
   U32 height = 0;
   U32 bytesPerPixel = 0;
   U32 numMipLevels = 0;
   U32 mipLevelOffsets[MaxMipLevels];
   /// Owned; only palettized bitmaps have one.
   GPalette* palette = nullptr;
   bool isCubemap = false;
   /// Levels came with the file: the texture manager never builds its own.
   bool hasPrebuiltLevels = false;
   U32 faceOffsets[CubeFaceCount];

   /// Empty: format RGB, sizes 0, no palette, offsets NoOffset.
   GBitmap();
   GBitmap(U32 width, U32 height, bool extrudeMips = false, TextureFormat format = TextureFormat::RGB);
   /// Deep copy of pixels, fields and palette.
   GBitmap(const GBitmap& other);
   GBitmap& operator=(const GBitmap&) = delete;
   ~GBitmap() override;

   /// The resource manager's factory: a new empty bitmap.
   static ResourceObj* create();

   /// Sets format and size and lays out level 0 (and, with extrudeMips, every
   /// level down to 1 x 1). The new array is filled with 255, then the old
   /// bytes that fit are copied over, so level 0 survives a re-layout.
   /// False, leaving the bitmap empty, when the layout passes 4 GB.
   bool allocate(U32 width, U32 height, bool extrudeMips = false, TextureFormat format = TextureFormat::RGB);
   /// Frees pixels and palette; sizes and level count become 0, both flags
   /// false; format and bytes per pixel stay.
   void deleteImage();
   /// Takes over the other bitmap's picture (pixels, format, sizes, levels,
   /// faces, flags, palette), leaving it empty; the resource part stays.
   void takeImage(GBitmap& source);
   /// Takes ownership of the palette (deleting the one held before).
   void setPalette(GPalette* newPalette);
   const GPalette* getPalette() const { return palette; }

   // ---- levels -------------------------------------------------------------
   U32 getWidth(U32 level = 0) const;
   U32 getHeight(U32 level = 0) const;
   U32 getNumMipLevels() const { return numMipLevels; }
   /// Bytes of one level of one face.
   U32 getLevelSize(U32 level) const;
   /// The first byte of a level of a face; null when the bitmap has no such level.
   const U8* getBits(U32 level = 0, U32 face = 0) const;
   U8* getWritableBits(U32 level = 0, U32 face = 0);

   /// Fills levels 1 and up of the first face from level 0, laying the levels
   /// out first when there is only one. With clearBorders every level from 1
   /// gets a frame of zero bytes (levels of a side of 2 or less become all zero).
   void buildMipChain(bool clearBorders = false);
   /// Levels for a detail texture: each level's contrast about 128 halves
   /// again, and the last level is grey.
   void buildDetailMipChain();
   /// Null when both sides are powers of two; else a new bitmap (the
   /// caller's) of the next powers of two holding level 0, its last column
   /// and row repeated into the new space.
   GBitmap* extendToPowerOfTwo() const;

   // ---- pixels of level 0 (x, y from the top left) ------------------------------
   /// False outside the picture, for a palettized bitmap without palette,
   /// and for RGB565, DXT1 and DXT5. RGB5551 gives its raw 5-bit fields.
   bool getPixelColor(U32 x, U32 y, ColorI& color) const;
   /// As getPixelColor; false as well for palettized bitmaps (no colour is
   /// matched to an index). One-byte formats store the alpha.
   bool setPixelColor(U32 x, U32 y, const ColorI& color);
   /// The same with red and blue exchanged in the caller's colour.
   bool getPixelColorBGRA(U32 x, U32 y, ColorI& color) const;
   bool setPixelColorBGRA(U32 x, U32 y, const ColorI& color);
   /// Copies the source's rectangle of level 0 to the point of this level 0;
   /// nothing unless the formats match, both rectangles lie inside and the
   /// height is not 0.
   void copyRect(const GBitmap* source, const RectI& rect, const Point2I& destination);
   /// Converts RGB to RGB5551 (every level, in place); true at once for the
   /// current format; false from any format but RGB; from RGB to anything
   /// else only the level offsets are laid out again.
   bool setFormat(TextureFormat format);

   // ---- files (one source file per format) ----------------------------------------
   // A reader fills this bitmap from the stream's position on and answers
   // whether the file was sound; a refused file is reported on one console
   // line ("<kind> <file> is damaged: <reason>.") and leaves the bitmap as it
   // was. Writers answer whether the stream took the whole file.

   /// The engine's versioned format: version 3, format, pixel bytes, size,
   /// levels, the 14 level offsets, and the palette block when palettized.
   bool readDbm(Stream& stream);
   bool writeDbm(Stream& stream) const;
   /// The palettized format: sizes, level offsets, palette block, pixels.
   bool readBm8(Stream& stream);
   bool writeBm8(Stream& stream) const;
   /// Windows BMP of 8 bits (palettized) or 24 bits (RGB), rows bottom up,
   /// not padded to four bytes; a negative height means rows top down.
   bool readBmp(Stream& stream);
   bool writeBmp(Stream& stream) const;
   /// DirectDraw Surface: BGR, BGRA, RGBA, Alpha, DXT1 and DXT5, with their
   /// levels and cube faces (the levels count as prebuilt).
   bool readDds(Stream& stream);

   /// PNG of RGB, RGBA or Alpha bitmaps, at most 4095 rows: the zlib level
   /// (0-9), strategy and PNG filter set given, or level 6 with every filter;
   /// compressHard tries 120 settings and writes with the smallest.
   bool writePNG(Stream& stream, bool compressHard = false) const;
   bool writePNGWithSettings(Stream& stream, U32 compressionLevel, U32 strategy, U32 filters) const;
   /// Level 0, default strategy, no row filter: the quickest PNG (png2jpg.cpp).
   static bool writePNGFast(const GBitmap& bitmap, Stream& stream);
   /// JPEG: greyscale as Alpha, colour as RGB; writing takes RGB or Alpha
   /// bitmaps of at most 4095 rows at jpegQuality.
   bool readJPEG(Stream& stream);
   bool writeJPEG(Stream& stream) const;
   static S32 jpegQuality;
   /// The first image of a GIF on its screen: RGBA when the background index
   /// is not 0 (background pixels transparent), else RGB.
   bool readGif(Stream& stream);

   /// Decoded pictures (PNG, JPEG, GIF) larger than this are refused: it is
   /// the largest picture a full level chain holds.
   static constexpr U64 MaxDecodedPixels = U64(8192) * 8192;

   /// The resource manager's loader of every bitmap type: the reader of the
   /// resource's extension (BitmapFileTypes).
   static bool loadResource(ResourceObj* resource, Stream* stream);

   // ---- finding bitmaps by name --------------------------------------------------
   /// The shared resource of the name as given, or with ".dbm", ".dds",
   /// ".jpg", ".png", ".gif" or ".bmp" appended (first hit); null otherwise.
   static GBitmap* load(const char* name);
   /// The same for the name without its extension; when nothing is found the
   /// folder just above the file is dropped (A/B/C/N becomes A/B/N) and the
   /// search repeats while the name has two "/".
   static GBitmap* loadSearchingUp(const char* name);

   // ---- level filters ------------------------------------------------------------
   /// The routines the level builders call through; the processor start-up
   /// installs its own for RGB and RGB5551.
   struct MipFilterTable
   {
      /// RGB bytes to RGB5551 words, in place from the front.
      void (*rgbToRgb5551)(U8* pixels, U32 pixelCount);
      /// Each writes the level below a sourceWidth x sourceHeight level.
      void (*palettized)(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth);
      void (*rgba)(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth);
      void (*rgb)(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth);
      /// Works from the destination size: the source is twice as wide and high.
      void (*rgb5551)(const U16* source, U16* destination, U32 destinationHeight, U32 destinationWidth);
   };
   static MipFilterTable mipFilterTable;
   /// The portable routines the table starts with.
   static const MipFilterTable portableMipFilters;

private:
   void resetLayout();
   bool layOutLevels(bool extrudeMips);
   void filterLevel(U32 level);
   void clearLevelBorders(U32 level);
   bool pixelAddress(U32 x, U32 y, U8*& address) const;
};

/// The PNG reader: 16-bit samples become 8, palettes and grey expand, a
/// transparency chunk adds alpha (format by the colour-type table); at most
/// 8192 rows.
bool BitmapReadPng(GBitmap& bitmap, Stream& stream);

/// The image files the resource manager reads into bitmaps, in registration order.
struct BitmapFileType
{
   const char* extension;
   bool (*read)(GBitmap& bitmap, Stream& stream);
};
extern const BitmapFileType BitmapFileTypes[7];
