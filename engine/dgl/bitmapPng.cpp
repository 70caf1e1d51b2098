// PNG through libpng 1.6. libpng's memory comes from the frame allocator
// (freeing does nothing; every read and write puts the water mark back), and
// its errors leave by longjmp: the functions that call setjmp hold nothing
// that needs destroying, and their callers own the bitmap and the streams.
#include <png.h>

#include <vector>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

namespace
{
// Reads and writes PNG pictures through libpng callbacks that share one PngContext. BitmapReadPng
// takes the signature, decodePng picks the bitmap format from the colour type and has libpng
// expand the samples to it, and the scratch bitmap is handed over on success. For writing,
// writePNGWithSettings finds the colour type and encodePng sends the rows, while writePNG either
// uses one fixed setting or searches for the one with the smallest output. A FrameAllocatorScope
// is opened before libpng allocates anything, since pngFree gives nothing back.
constexpr U32 PngSignatureBytes = 8;
/// The row table holds this many rows.
constexpr U32 MaxPngRows = 8192;
/// The writers refuse taller pictures.
constexpr U32 MaxWrittenRows = 4095;

/// The bitmap format for each PNG colour type, without and with a
/// transparency chunk (grey with transparency needs room for the alpha).
struct PngColorRule
{
   int colorType;
   TextureFormat opaque;
   TextureFormat transparent;
};
const PngColorRule ReadRules[] = {
   {PNG_COLOR_TYPE_GRAY, TextureFormat::Alpha, TextureFormat::RGBA},
   {PNG_COLOR_TYPE_RGB, TextureFormat::RGB, TextureFormat::RGBA},
   {PNG_COLOR_TYPE_PALETTE, TextureFormat::RGB, TextureFormat::RGBA},
   {PNG_COLOR_TYPE_GRAY_ALPHA, TextureFormat::RGBA, TextureFormat::RGBA},
   {PNG_COLOR_TYPE_RGB_ALPHA, TextureFormat::RGBA, TextureFormat::RGBA},
};

/// The PNG colour type each writable bitmap format becomes.
struct PngWriteRule
{
   TextureFormat format;
   int colorType;
};
const PngWriteRule WriteRules[] = {
   {TextureFormat::RGB, PNG_COLOR_TYPE_RGB},
   {TextureFormat::RGBA, PNG_COLOR_TYPE_RGB_ALPHA},
   {TextureFormat::Alpha, PNG_COLOR_TYPE_GRAY},
};

TextureFormat formatForColorType(int colorType, bool transparent)
{
   for (const PngColorRule& rule : ReadRules)
      if (rule.colorType == colorType)
         return transparent ? rule.transparent : rule.opaque;
   return TextureFormat::RGB;
}

/// What libpng's callbacks reach through its pointers.
struct PngContext
{
   BoundedReader* reader = nullptr; ///< reading
   Stream* stream = nullptr;        ///< writing
   // Set by pngWrite, which lets encoding run on to its end; writePNGWithSettings looks at it
   // afterwards.
   bool writeFailed = false;
   bool tooTall = false;
   char error[256] = {};
   png_structp png = nullptr;
   png_infop info = nullptr;
   png_infop endInfo = nullptr;
};

void pngError(png_structp png, png_const_charp message)
{
   PngContext* context = static_cast<PngContext*>(png_get_error_ptr(png));
   // The text is copied out because it is printed after the libpng structs are gone, and
   // png_longjmp does not return.
   dSprintf(context->error, sizeof(context->error), "%s", message ? message : "");
   png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

png_voidp pngAllocate(png_structp, png_alloc_size_t size)
{
   // FrameAllocator is given a U32, and cutting a larger size down would return too small a block.
   // libpng treats null as out of memory.
   return size > U32_MAX ? nullptr : FrameAllocator::alloc(U32(size));
}

void pngFree(png_structp, png_voidp) {}

void pngRead(png_structp png, png_bytep data, size_t length)
{
   PngContext* context = static_cast<PngContext*>(png_get_io_ptr(png));
   // png_error does not return, so libpng does not go on to use a block that could not be read.
   if (!context->reader->readBytes(length, data))
      png_error(png, "Read Error: the file ends early");
}

void pngWrite(png_structp png, png_bytep data, size_t length)
{
   PngContext* context = static_cast<PngContext*>(png_get_io_ptr(png));
   if (length > U32_MAX || !context->stream->write(U32(length), data))
      context->writeFailed = true;
}

void pngFlush(png_structp) {}

/// Decodes into image; false on any libpng error or a refused size.
bool decodePng(PngContext* context, GBitmap* image)
{
   context->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, context, pngError, pngWarning, context,
                                           pngAllocate, pngFree);
   if (!context->png)
      return false;
   context->info = png_create_info_struct(context->png);
   context->endInfo = context->info ? png_create_info_struct(context->png) : nullptr;
   // endInfo is null if either creation failed, so this one test covers both, and info may be null
   // here.
   if (!context->endInfo)
   {
      png_destroy_read_struct(&context->png, context->info ? &context->info : nullptr, nullptr);
      return false;
   }
   // From here on a libpng error lands in this branch. The jump buffer is reached through the png
   // struct, so it cannot be set before that exists.
   if (setjmp(png_jmpbuf(context->png)))
   {
      png_destroy_read_struct(&context->png, &context->info, &context->endInfo);
      return false;
   }
   png_structp png = context->png;
   png_infop info = context->info;
   png_set_read_fn(png, context, pngRead);
   // BitmapReadPng has already taken these 8 bytes; without this call libpng would look for the
   // signature again.
   png_set_sig_bytes(png, PngSignatureBytes);
   png_read_info(png, info);

   png_uint_32 width, height;
   int bitDepth, colorType;
   png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
   // Left without png_error, since this case has its own message, chosen by tooTall.
   if (height > MaxPngRows)
   {
      context->tooTall = true;
      png_destroy_read_struct(&context->png, &context->info, &context->endInfo);
      return false;
   }
   if (!checkDecodedSize(*context->reader, width, height))
      png_error(png, context->reader->reason());

   // png_read_info has read the chunks ahead of the pixel data, so a transparency chunk is known
   // by now.
   const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
   const TextureFormat format = formatForColorType(colorType, transparent);
   if (bitDepth == 16)
      png_set_strip_16(png);
   // Palettes, grey below 8 bits and transparency chunks all expand to 8-bit samples.
   png_set_expand(png);
   // Grey with alpha has two samples after expansion but RGBA needs four, so grey is repeated into
   // red, green and blue. Opaque grey keeps its single sample and fits Alpha.
   if (!(colorType & PNG_COLOR_MASK_COLOR) && format == TextureFormat::RGBA)
      png_set_gray_to_rgb(png);
   png_set_interlace_handling(png);
   // Makes the conversions above count in png_get_rowbytes; any further one has to be requested
   // before this call.
   png_read_update_info(png, info);

   const U32 bytesPerPixel = getTextureFormatInfo(format).bytesPerPixel;
   const size_t rowBytes = png_get_rowbytes(png, info);
   // A picture 100 wide in RGBA must give rows of 400 bytes. The row pointers below are spaced by
   // this figure, so larger rows would run past the bitmap's pixels.
   if (rowBytes != size_t(width) * bytesPerPixel)
      png_error(png, "the decoded rows do not fit the bitmap format");
   if (!image->allocate(width, height, false, format))
      png_error(png, "the picture is too large");

   // Comes from the frame allocator, so no path has to free it. A height of 0 still asks for one
   // entry.
   png_bytepp rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * (height ? height : 1)));
   for (U32 y = 0; y < height; y++)
      rows[y] = image->pixels + y * rowBytes;
   png_read_image(png, rows);
   // Reads the chunks after the pixels, so an error there still refuses a picture whose rows have
   // all arrived.
   png_read_end(png, context->endInfo);
   png_destroy_read_struct(&context->png, &context->info, &context->endInfo);
   return true;
}

bool encodePng(PngContext* context, const GBitmap* bitmap, int colorType, U32 level, U32 strategy, U32 filters)
{
   context->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, context, pngError, pngWarning, context,
                                            pngAllocate, pngFree);
   if (!context->png)
      return false;
   context->info = png_create_info_struct(context->png);
   if (!context->info)
   {
      png_destroy_write_struct(&context->png, nullptr);
      return false;
   }
   if (setjmp(png_jmpbuf(context->png)))
   {
      png_destroy_write_struct(&context->png, &context->info);
      return false;
   }
   png_structp png = context->png;
   png_set_write_fn(png, context, pngWrite, pngFlush);
   // These settings have to be in place before png_write_info and the first row.
   png_set_compression_strategy(png, int(strategy));
   png_set_compression_window_bits(png, 15);
   png_set_compression_level(png, int(level));
   png_set_filter(png, PNG_FILTER_TYPE_BASE, int(filters));
   png_set_IHDR(png, context->info, bitmap->getWidth(), bitmap->getHeight(), 8, colorType, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
   png_write_info(png, context->info);
   const U32 rowBytes = bitmap->getWidth() * bitmap->bytesPerPixel;
   for (U32 y = 0; y < bitmap->getHeight(); y++)
      png_write_row(png, bitmap->pixels + y * rowBytes);
   png_write_end(png, context->info);
   png_destroy_write_struct(&context->png, &context->info);
   return true;
}

const PngWriteRule* writeRuleFor(TextureFormat format)
{
   for (const PngWriteRule& rule : WriteRules)
      if (rule.format == format)
         return &rule;
   return nullptr;
}

/// One entry of the 120-trial search, in search order.
struct PngSetting
{
   U32 level;
   U32 strategy;
   U32 filters;
};
// Six filter sets, two strategies and ten levels make the 120 trials.
constexpr U32 TrialFilterSets[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                                   PNG_ALL_FILTERS};
constexpr U32 TrialStrategies[] = {0 /* Z_DEFAULT_STRATEGY */, 1 /* Z_FILTERED */};
constexpr U32 TrialBufferBytes = 4194304;
} // namespace

bool BitmapReadPng(GBitmap& bitmap, Stream& stream)
{
   FileInput input(stream);
   BoundedReader& reader = input.reader();
   const U8* signature = reader.take(PngSignatureBytes);
   if (!signature || png_sig_cmp(signature, 0, PngSignatureBytes) != 0)
   {
      reader.fail("it has no PNG signature");
      return refuseFile("PNG bitmap", bitmap, reader);
   }

   FrameAllocatorScope scope;
   PngContext context;
   context.reader = &reader;
   // Decoding goes into this scratch image, so a failure leaves the caller's bitmap as it was.
   GBitmap image;
   if (!decodePng(&context, &image))
   {
      if (context.tooTall)
         Con::errorf("Error, cannot load pngs taller than %u pixels!", MaxPngRows);
      else
         Con::errorf("Error reading PNG file:\n %s", context.error);
      return false;
   }
   bitmap.takeImage(image);
   return true;
}

bool GBitmap::writePNGWithSettings(Stream& stream, U32 compressionLevel, U32 strategy, U32 filters) const
{
   const PngWriteRule* rule = writeRuleFor(internalFormat);
   if (!rule || height > MaxWrittenRows || !pixels)
      return false;
   // Each write gives its memory back, so a run of trials never fills the allocator.
   FrameAllocatorScope scope;
   PngContext context;
   context.stream = &stream;
   if (!encodePng(&context, this, rule->colorType, compressionLevel, strategy, filters))
   {
      Con::errorf("Error reading PNG file:\n %s", context.error);
      return false;
   }
   // encodePng can return true although the stream refused bytes; the flag tells.
   return !context.writeFailed;
}

bool GBitmap::writePNG(Stream& stream, bool compressHard) const
{
   FrameAllocatorScope scope;
   if (!compressHard)
      return writePNGWithSettings(stream, 6, 0, PNG_ALL_FILTERS);

   std::vector<U8> buffer(TrialBufferBytes);
   MemStream trial(TrialBufferBytes, buffer.data());
   PngSetting best = {6, 0, PNG_ALL_FILTERS};
   U32 bestSize = U32_MAX;
   for (U32 level = 0; level <= 9; level++)
      for (U32 strategy : TrialStrategies)
         for (U32 filters : TrialFilterSets)
         {
            // All trials share one buffer; going back to 0 makes the position afterwards count
            // this trial's bytes alone.
            trial.setPosition(0);
            writePNGWithSettings(trial, level, strategy, filters);
            // Later settings win only when strictly smaller.
            if (trial.getPosition() < bestSize)
            {
               bestSize = trial.getPosition();
               best = {level, strategy, filters};
            }
         }
   // Later trials may have overwritten the winner's bytes, so its setting is run once more, this
   // time into the real stream.
   return writePNGWithSettings(stream, best.level, best.strategy, best.filters);
}
