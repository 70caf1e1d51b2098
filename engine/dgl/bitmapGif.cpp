// GIF through giflib 5: the first image of the file, placed on its screen.
// Clear pixels are those of the transparent index of the graphic control
// extension before the image, or, in a file without one, of the screen's
// background index.
#include <gif_lib.h>

#include <vector>

#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

namespace
{
int gifRead(GifFileType* gif, GifByteType* buffer, int length)
{
   BoundedReader* reader = static_cast<BoundedReader*>(gif->UserData);
   const size_t count = length > 0 ? std::min(size_t(length), reader->remaining()) : 0;
   reader->readBytes(count, buffer);
   return int(count);
}

/// Closes the file however the read ends.
struct GifFile
{
   GifFileType* gif = nullptr;
   ~GifFile()
   {
      int error;
      if (gif)
         DGifCloseFile(gif, &error);
   }
};

bool gifFailed(BoundedReader& reader, GifFileType* gif)
{
   const char* text = GifErrorString(gif ? gif->Error : 0);
   return reader.fail("%s", text ? text : "the GIF library refused it");
}

/// Transparency of the first image, from the graphic control extension before it.
struct ImageControl
{
   bool present = false;
   int transparentIndex = NO_TRANSPARENT_COLOR;
};

/// Skips extensions up to the first image descriptor, then reads it; the
/// last well-formed graphic control extension on the way is kept.
bool findFirstImage(BoundedReader& reader, GifFileType* gif, ImageControl& control)
{
   for (;;)
   {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR)
         return gifFailed(reader, gif);
      if (type == IMAGE_DESC_RECORD_TYPE)
         return DGifGetImageDesc(gif) != GIF_ERROR || gifFailed(reader, gif);
      if (type != EXTENSION_RECORD_TYPE)
         return reader.fail("it holds no image");
      int code;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
         return gifFailed(reader, gif);
      GraphicsControlBlock gcb;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
         control = {true, gcb.TransparentColor};
      while (block)
         if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return gifFailed(reader, gif);
   }
}

/// The stored row that holds each picture row: interlaced images store
/// every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
std::vector<U32> storedRowOrder(U32 height, bool interlaced)
{
   std::vector<U32> rows;
   rows.reserve(height);
   if (!interlaced)
      for (U32 y = 0; y < height; y++)
         rows.push_back(y);
   else
   {
      const U32 starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
      for (U32 pass = 0; pass < 4; pass++)
         for (U32 y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
   }
   return rows;
}

bool readGifImage(BoundedReader& reader, GBitmap& image)
{
   int error = 0;
   GifFile file;
   file.gif = DGifOpen(&reader, gifRead, &error);
   if (!file.gif)
   {
      const char* text = GifErrorString(error);
      return reader.fail("%s", text ? text : "it is not a GIF image");
   }
   GifFileType* gif = file.gif;
   ImageControl control;
   if (!findFirstImage(reader, gif, control))
      return false;

   const U32 screenWidth = U32(std::max(gif->SWidth, 1)), screenHeight = U32(std::max(gif->SHeight, 1));
   if (!checkDecodedSize(reader, screenWidth, screenHeight))
      return false;
   const GifImageDesc& desc = gif->Image;
   const U32 width = desc.Width > 0 ? U32(desc.Width) : screenWidth;
   const U32 height = desc.Height > 0 ? U32(desc.Height) : screenHeight;
   if (desc.Left < 0 || desc.Top < 0 || U64(desc.Left) + width > screenWidth || U64(desc.Top) + height > screenHeight)
      return reader.fail("the image at %d,%d of %ux%u reaches past the %ux%u screen", desc.Left, desc.Top, width,
                         height, screenWidth, screenHeight);

   std::vector<GifPixelType> indices(size_t(width) * height);
   if (DGifGetLine(gif, indices.data(), int(indices.size())) == GIF_ERROR)
      return gifFailed(reader, gif);
   const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
   if (!map || !map->Colors)
      return reader.fail("it has no colour map");

   // A graphic control extension says which index is clear, if any; a file
   // without one has its background index clear (unless that is 0).
   const int clearIndex = control.present ? control.transparentIndex : gif->SBackGroundColor;
   const bool withAlpha = control.present ? clearIndex != NO_TRANSPARENT_COLOR : clearIndex != 0;
   const TextureFormat format = withAlpha ? TextureFormat::RGBA : TextureFormat::RGB;
   image.allocate(screenWidth, screenHeight, false, format);
   const U32 bpp = image.bytesPerPixel;
   const std::vector<U32> rows = storedRowOrder(height, desc.Interlace);
   for (U32 stored = 0; stored < height; stored++)
   {
      const GifPixelType* source = indices.data() + size_t(stored) * width;
      U8* destination = image.pixels + ((U64(desc.Top) + rows[stored]) * screenWidth + U32(desc.Left)) * bpp;
      for (U32 x = 0; x < width; x++, destination += bpp)
      {
         const GifPixelType index = source[x];
         const bool clear = withAlpha && index == clearIndex;
         // An index past the map is black.
         const GifColorType color = index < map->ColorCount && !clear ? map->Colors[index] : GifColorType{};
         destination[0] = color.Red;
         destination[1] = color.Green;
         destination[2] = color.Blue;
         if (withAlpha)
            destination[3] = clear ? 0 : 255;
      }
   }
   return true;
}
} // namespace

bool GBitmap::readGif(Stream& stream) { return readInto(*this, stream, "GIF bitmap", readGifImage); }
