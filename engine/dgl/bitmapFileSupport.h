// What the bitmap file readers share (internal to engine/dgl).
#pragma once

#include "dgl/fileBytes.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"

namespace bitmapFiles
{
/// Checks a level table read from a file: at most 14 levels, each starting
/// where the one before ends, all inside byteSize. Level 0 is checked even
/// for a count of 0.
bool checkLevelLayout(BoundedReader& reader, TextureFormat format, U32 bytesPerPixel, U32 width, U32 height,
                      U32 levelCount, const U32* offsets, U32 byteSize);

/// Refuses a decoded picture above GBitmap::MaxDecodedPixels.
bool checkDecodedSize(BoundedReader& reader, U64 width, U64 height);

/// Copies byteSize bytes into a new pixel array of the bitmap.
void copyPixels(GBitmap& bitmap, const U8* bytes, U32 byteSize);

/// Sets a checked level table and the pixels (offset slots past the levels
/// as given).
void setLevels(GBitmap& image, TextureFormat format, U32 bytesPerPixel, U32 width, U32 height, U32 levelCount,
               const U32* offsets, const U8* bytes, U32 byteSize);

/// Runs a reader over the stream into a scratch bitmap: the bitmap takes
/// the picture on success; a refusal is reported as "<kind> <file> is
/// damaged: <reason>." and leaves the bitmap as it was.
bool readInto(GBitmap& bitmap, Stream& stream, const char* kind, bool (*read)(BoundedReader&, GBitmap&));
} // namespace bitmapFiles
