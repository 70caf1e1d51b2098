// Bitmap output helpers of the drawing surface: the fast PNG writer and the
// console converter "png2jpg", which splits a PNG into a colour JPEG and,
// for a PNG with alpha, a greyscale JPEG of the alpha.
#include <string>

#include "console/console.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

bool GBitmap::writePNGFast(const GBitmap& bitmap, Stream& stream)
{
   FrameAllocatorScope scope;
   // Level 0, the default strategy and no row filter (filter set 8).
   return bitmap.writePNGWithSettings(stream, 0, 0, 8);
}

namespace
{
/// The path with its first ".png" and everything after it replaced by suffix
/// (suffix appended when the path holds no ".png").
std::string jpegName(const char* path, const char* suffix)
{
   std::string name = path;
   const size_t at = name.find(".png");
   if (at != std::string::npos)
      name.erase(at);
   return name + suffix;
}

bool writeJpegFile(const GBitmap& image, const std::string& name, const char* what)
{
   FileStream stream;
   if (!Platform::isWritablePath(name.c_str()) || !stream.open(name.c_str(), File::FileWrite))
   {
      Con::printf("Error: unable to open file: %s for writing\n", name.c_str());
      return false;
   }
   if (!image.writeJPEG(stream))
   {
      Con::printf("Error: couldn't write %s as a jpg\n", what);
      return false;
   }
   return true;
}

/// The colour and alpha of an RGBA bitmap as an RGB and an Alpha bitmap.
void splitAlpha(const GBitmap& source, GBitmap& colour, GBitmap& alpha)
{
   const U32 width = source.width ? source.width : 1, height = source.height ? source.height : 1;
   colour.allocate(width, height, false, TextureFormat::RGB);
   alpha.allocate(width, height, false, TextureFormat::Alpha);
   const U8* from = source.getBits();
   U8* rgb = colour.getWritableBits();
   U8* a = alpha.getWritableBits();
   for (U32 i = 0; i < width * height; ++i)
   {
      rgb[3 * i] = from[4 * i];
      rgb[3 * i + 1] = from[4 * i + 1];
      rgb[3 * i + 2] = from[4 * i + 2];
      a[i] = from[4 * i + 3];
   }
}
} // namespace

S32 png2jpg(const char* path, S32 quality)
{
   GBitmap::jpegQuality = quality;
   Con::printf("Converting file: %s", path);
   const std::string colourName = jpegName(path, ".jpg");
   const std::string alphaName = jpegName(path, ".alpha.jpg");

   Stream* stream = ResourceAccess::openStream(path);
   if (!stream)
   {
      Con::printf("Error: unable to open file: %s for reading\n", path);
      return -1;
   }
   GBitmap bitmap;
   const bool read = BitmapReadPng(bitmap, *stream);
   ResourceAccess::closeStream(stream);
   if (!read)
   {
      Con::printf("Error: unable to read %s as a .PNG\n", path);
      return -1;
   }
   if (bitmap.internalFormat != TextureFormat::RGB && bitmap.internalFormat != TextureFormat::RGBA)
   {
      Con::printf("Error: %s is not a 24 or 32-bit .PNG\n", path);
      return -1;
   }

   GBitmap colour, alpha;
   const bool hasAlpha = bitmap.internalFormat == TextureFormat::RGBA;
   if (hasAlpha)
   {
      splitAlpha(bitmap, colour, alpha);
      Con::printf("texture: width=%i, height=%i\n", S32(bitmap.width), S32(bitmap.height));
   }
   if (!writeJpegFile(hasAlpha ? colour : bitmap, colourName, "RGB"))
      return -1;
   if (!hasAlpha)
      return 0;
   GBitmap::jpegQuality = 60;
   return writeJpegFile(alpha, alphaName, "alpha") ? 0 : -1;
}

ConsoleFunction(png2jpg, S32, 2, 3, "") { return png2jpg(argv[1], argc > 2 ? dAtoi(argv[2]) : 90); }
