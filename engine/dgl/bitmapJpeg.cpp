// JPEG through libjpeg (version 62). The library's errors, and its warnings
// about damaged data, leave by longjmp instead of ending the program; the
// functions that call setjmp hold nothing that needs destroying.
#include <cstdio> // jpeglib.h needs FILE
#include <csetjmp>

#include <jerror.h>
#include <jpeglib.h>

#include "dgl/bitmapFileSupport.h"

using namespace bitmapFiles;

// Decodes and encodes JPEG pictures by giving libjpeg callbacks that work on a BoundedReader or a
// Stream. readJpegImage and writeJPEG own a JpegRead or JpegWrite, which bundles the library's
// state, the error text and the callback data, and pass its address to decodeJpeg or encodeJpeg.
// Because that state lives in the caller's frame, it is still valid after an error jumps back to
// setjmp. Grey pictures map to TextureFormat::Alpha and coloured ones to RGB, in both directions.
S32 GBitmap::jpegQuality = 90;

namespace
{
constexpr U32 MaxWrittenRows = 4095;
constexpr U32 DestinationBufferBytes = 4096;

struct JpegErrors
{
   // Must stay the first member: jpegErrorExit gets the whole struct by casting the manager
   // pointer that libjpeg holds.
   jpeg_error_mgr manager;
   jmp_buf jump;
   char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info)
{
   JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
   errors->manager.format_message(info, errors->message);
   // libjpeg expects error_exit not to return. The text is formatted before the jump, while the
   // library's message code and parameters are at hand.
   longjmp(errors->jump, 1);
}

/// Warnings that mean the data is damaged or cut short end the read.
bool isDamagedDataWarning(int code)
{
   return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
          code == JWRN_MUST_RESYNC;
}

void jpegEmitMessage(j_common_ptr info, int level)
{
   // Level -1 marks a warning and 0 or more a trace message. Traces, and warnings outside the
   // list, are dropped and decoding goes on.
   if (level < 0 && isDamagedDataWarning(info->err->msg_code))
      jpegErrorExit(info);
}

void jpegOutputMessage(j_common_ptr) {}

jpeg_error_mgr* installErrors(JpegErrors& errors)
{
   // Fills in the whole manager, so the three replacements have to come after it.
   jpeg_std_error(&errors.manager);
   errors.manager.error_exit = jpegErrorExit;
   errors.manager.emit_message = jpegEmitMessage;
   errors.manager.output_message = jpegOutputMessage;
   return &errors.manager;
}

// ---- the source: the file's bytes, handed over at once ------------------------------

struct JpegSource
{
   jpeg_source_mgr manager;
   BoundedReader* reader;
};

// Nothing to prepare: JpegRead starts zeroed, so bytes_in_buffer is 0 and the library's first
// request goes to sourceFill.
void sourceInit(j_decompress_ptr) {}

boolean sourceFill(j_decompress_ptr info)
{
   JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
   // The first call hands over everything that is left. A later call finds nothing, which means
   // the library wanted more after the last byte, so the picture was cut short.
   const size_t count = source->reader->remaining();
   if (count == 0)
   {
      // Damaged data: the warning ends the read.
      WARNMS(info, JWRN_JPEG_EOF);
      static const JOCTET endOfImage[] = {0xFF, JPEG_EOI};
      source->manager.next_input_byte = endOfImage;
      source->manager.bytes_in_buffer = sizeof(endOfImage);
      return TRUE;
   }
   source->manager.next_input_byte = source->reader->take(count);
   source->manager.bytes_in_buffer = count;
   return TRUE;
}

void sourceSkip(j_decompress_ptr info, long count)
{
   JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
   if (count <= 0)
      return;
   // A skip may run past the buffer: with 40 bytes there and 100 to skip, 40 are dropped,
   // sourceFill runs, and the other 60 come off the new buffer. At the end of the file
   // sourceFill's warning jumps out, so the loop cannot spin.
   while (size_t(count) > source->manager.bytes_in_buffer)
   {
      count -= long(source->manager.bytes_in_buffer);
      sourceFill(info);
   }
   source->manager.next_input_byte += count;
   source->manager.bytes_in_buffer -= size_t(count);
}

void sourceTerm(j_decompress_ptr) {}

// ---- the destination: a small buffer emptied into the stream ----------------------------

struct JpegDestination
{
   jpeg_destination_mgr manager;
   Stream* stream;
   JOCTET buffer[DestinationBufferBytes];
};

void destinationInit(j_compress_ptr info)
{
   JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
   destination->manager.next_output_byte = destination->buffer;
   destination->manager.free_in_buffer = DestinationBufferBytes;
}

boolean destinationEmpty(j_compress_ptr info)
{
   JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
   // libjpeg wants the full buffer written here, whatever free_in_buffer says.
   if (!destination->stream->write(DestinationBufferBytes, destination->buffer))
      ERREXIT(info, JERR_FILE_WRITE);
   destinationInit(info);
   return TRUE;
}

void destinationTerm(j_compress_ptr info)
{
   JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
   // Only the used part is left to write: 1000 bytes free means 3096 to go.
   const U32 count = DestinationBufferBytes - U32(destination->manager.free_in_buffer);
   if (count && !destination->stream->write(count, destination->buffer))
      ERREXIT(info, JERR_FILE_WRITE);
}

// ---- decoding and encoding --------------------------------------------------------------

struct JpegRead
{
   jpeg_decompress_struct info = {};
   JpegErrors errors = {};
   JpegSource source = {};
};

bool decodeJpeg(JpegRead* read, GBitmap* image)
{
   jpeg_decompress_struct& info = read->info;
   info.err = installErrors(read->errors);
   if (setjmp(read->errors.jump))
   {
      jpeg_destroy_decompress(&info);
      return false;
   }
   jpeg_create_decompress(&info);
   read->source.manager.init_source = sourceInit;
   read->source.manager.fill_input_buffer = sourceFill;
   read->source.manager.skip_input_data = sourceSkip;
   read->source.manager.resync_to_restart = jpeg_resync_to_restart;
   read->source.manager.term_source = sourceTerm;
   // jpeg_create_decompress clears the struct but keeps err, so the source can be set only after
   // it, while the error handlers had to be in place before.
   info.src = &read->source.manager;
   jpeg_read_header(&info, TRUE);

   // By now jpeg_read_header has chosen the output colours: YCbCr data comes out as RGB, while
   // CMYK stays CMYK and is refused.
   if (info.out_color_space != JCS_GRAYSCALE && info.out_color_space != JCS_RGB)
   {
      dSprintf(read->errors.message, sizeof(read->errors.message), "colour space %d is neither grey nor RGB",
               int(info.out_color_space));
      jpeg_destroy_decompress(&info);
      return false;
   }
   if (!checkDecodedSize(*read->source.reader, info.image_width, info.image_height))
   {
      // readJpegImage reports errors.message, so the reader's reason is copied there.
      dSprintf(read->errors.message, sizeof(read->errors.message), "%s", read->source.reader->reason());
      jpeg_destroy_decompress(&info);
      return false;
   }
   jpeg_start_decompress(&info);
   const TextureFormat format = info.out_color_space == JCS_GRAYSCALE ? TextureFormat::Alpha : TextureFormat::RGB;
   const U32 rowBytes = info.output_width * U32(info.output_components);
   // ERREXIT jumps to the setjmp branch above, which cleans up. The component check keeps the
   // decoded rows as wide as those of the bitmap format.
   if (U32(info.output_components) != getTextureFormatInfo(format).bytesPerPixel ||
       !image->allocate(info.output_width, info.output_height, false, format))
      ERREXIT(&info, JERR_BAD_ALLOC_CHUNK);
   while (info.output_scanline < info.output_height)
   {
      JSAMPROW row = image->pixels + info.output_scanline * rowBytes;
      jpeg_read_scanlines(&info, &row, 1);
   }
   jpeg_finish_decompress(&info);
   jpeg_destroy_decompress(&info);
   return true;
}

struct JpegWrite
{
   jpeg_compress_struct info = {};
   JpegErrors errors = {};
   JpegDestination destination = {};
};

bool encodeJpeg(JpegWrite* write, const GBitmap* bitmap)
{
   jpeg_compress_struct& info = write->info;
   info.err = installErrors(write->errors);
   if (setjmp(write->errors.jump))
   {
      jpeg_destroy_compress(&info);
      return false;
   }
   jpeg_create_compress(&info);
   write->destination.manager.init_destination = destinationInit;
   write->destination.manager.empty_output_buffer = destinationEmpty;
   write->destination.manager.term_destination = destinationTerm;
   info.dest = &write->destination.manager;

   info.image_width = bitmap->getWidth();
   info.image_height = bitmap->getHeight();
   info.input_components = int(bitmap->bytesPerPixel);
   info.in_color_space = bitmap->internalFormat == TextureFormat::RGB ? JCS_RGB : JCS_GRAYSCALE;
   // Needs in_color_space set and resets the quality tables, so it stands between the two.
   jpeg_set_defaults(&info);
   jpeg_set_quality(&info, GBitmap::jpegQuality, FALSE);
   jpeg_start_compress(&info, TRUE);
   const U32 rowBytes = info.image_width * bitmap->bytesPerPixel;
   while (info.next_scanline < info.image_height)
   {
      JSAMPROW row = bitmap->pixels + info.next_scanline * rowBytes;
      jpeg_write_scanlines(&info, &row, 1);
   }
   // Flushes the last bytes through destinationTerm, so a stream failure can still surface here.
   jpeg_finish_compress(&info);
   jpeg_destroy_compress(&info);
   return true;
}
} // namespace

namespace
{
bool readJpegImage(BoundedReader& reader, GBitmap& image)
{
   JpegRead read;
   read.source.reader = &reader;
   return decodeJpeg(&read, &image) || reader.fail("%s", read.errors.message);
}
} // namespace

bool GBitmap::readJPEG(Stream& stream) { return readInto(*this, stream, "JPEG bitmap", readJpegImage); }

bool GBitmap::writeJPEG(Stream& stream) const
{
   if ((internalFormat != TextureFormat::RGB && internalFormat != TextureFormat::Alpha) || height > MaxWrittenRows ||
       !pixels)
      return false;
   JpegWrite write;
   write.destination.stream = &stream;
   // The buffer is emptied as it fills, so a failure may leave part of a picture in the stream.
   return encodeJpeg(&write, this);
}
