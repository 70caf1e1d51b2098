// The PNG, JPEG and GIF libraries opened on first use (openOnUse.h): one
// line a function the engine calls.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "openOnUse.h"

namespace
{
// With no slash in the name, dlopen searches the loader's usual places. The name must stay that of
// the library whose png.h is compiled in, since dlsym matches names and knows nothing of parameter
// types. libpng does its own version check too: png_create_read_struct_2 and
// png_create_write_struct_2 pass user_png_ver on unchanged. The zlib that libpng is built on comes
// in as a dependency of this dlopen, without the zlib stubs having run. If opening fails, the
// message reads "Could not open libpng16.so.16", then the loader's reason and "the program needs
// it for its PNG images", and the exit status is 127.
OpenOnUseLibrary png("libpng16.so.16", "its PNG images");
// Callers read and write fields of the jpeglib.h structures directly, so this file name has to
// belong to a library with the same structure layout as that header. The jpeg_create_compress and
// jpeg_create_decompress macros pass the header's version and structure size to
// jpeg_CreateCompress and jpeg_CreateDecompress; the stubs hand both on untouched, so the library
// can compare them with its own. An error manager has to be in place before either call, so
// jpeg_std_error is often the call that opens the library. The address of a stub works as a
// callback too: jpeg_resync_to_restart placed in a source manager simply forwards when the library
// calls it.
OpenOnUseLibrary jpeg("libjpeg.so.62", "its JPEG images");
// The GIF table covers reading only: the DGif functions and GifErrorString. Writing a GIF would
// need the library's EGif functions added to the table, whereas the PNG and JPEG tables already
// hold both directions. The handle is not closed after use, which matters twice: the function
// pointers kept in the stubs' statics stay valid until the program ends, and so does the text
// GifErrorString returns, which lives inside the library. DGifOpen passes the caller's readFunc
// through as it is, so the library calls that function directly and no stub stands between them.
// GifFileType is a plain structure shared with callers, so gif_lib.h and this file name must
// change together.
OpenOnUseLibrary gif("libgif.so.7", "its GIF images");
} // namespace

// X(result, name, (parameters), (arguments))
#define PNG_STUB_FUNCTIONS(X)                                                                                         \
   X(png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))                                      \
   X(png_structp, png_create_read_struct_2,                                                                           \
     (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn,               \
      png_voidp mem_ptr, png_malloc_ptr malloc_fn, png_free_ptr free_fn),                                             \
     (user_png_ver, error_ptr, error_fn, warn_fn, mem_ptr, malloc_fn, free_fn))                                       \
   X(png_structp, png_create_write_struct_2,                                                                          \
     (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn,               \
      png_voidp mem_ptr, png_malloc_ptr malloc_fn, png_free_ptr free_fn),                                             \
     (user_png_ver, error_ptr, error_fn, warn_fn, mem_ptr, malloc_fn, free_fn))                                       \
   X(void, png_destroy_read_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr), \
     (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))                                                                   \
   X(void, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr),                             \
     (png_ptr_ptr, info_ptr_ptr))                                                                                     \
   X(png_uint_32, png_get_IHDR,                                                                                       \
     (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 * width, png_uint_32 * height,               \
      int* bit_depth, int* color_type, int* interlace_method, int* compression_method, int* filter_method),           \
     (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method))  \
   X(png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))                                           \
   X(png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))                                              \
   X(size_t, png_get_rowbytes, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))          \
   X(png_uint_32, png_get_valid, (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag),           \
     (png_ptr, info_ptr, flag))                                                                                       \
   X(png_voidp, png_malloc, (png_const_structrp png_ptr, png_alloc_size_t size), (png_ptr, size))                     \
   X(void, png_read_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))                            \
   X(void, png_read_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))                                \
   X(void, png_read_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))                           \
   X(void, png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))                    \
   X(void, png_set_IHDR,                                                                                              \
     (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth,          \
      int color_type, int interlace_method, int compression_method, int filter_method),                               \
     (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method))  \
   X(void, png_set_compression_level, (png_structrp png_ptr, int level), (png_ptr, level))                            \
   X(void, png_set_compression_strategy, (png_structrp png_ptr, int strategy), (png_ptr, strategy))                   \
   X(void, png_set_compression_window_bits, (png_structrp png_ptr, int window_bits), (png_ptr, window_bits))          \
   X(void, png_set_expand, (png_structrp png_ptr), (png_ptr))                                                         \
   X(void, png_set_filter, (png_structrp png_ptr, int method, int filters), (png_ptr, method, filters))               \
   X(void, png_set_gray_to_rgb, (png_structrp png_ptr), (png_ptr))                                                    \
   X(int, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))                                              \
   X(jmp_buf*, png_set_longjmp_fn, (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),           \
     (png_ptr, longjmp_fn, jmp_buf_size))                                                                             \
   X(void, png_set_read_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn),                        \
     (png_ptr, io_ptr, read_data_fn))                                                                                 \
   X(void, png_set_sig_bytes, (png_structrp png_ptr, int num_bytes), (png_ptr, num_bytes))                            \
   X(void, png_set_strip_16, (png_structrp png_ptr), (png_ptr))                                                       \
   X(void, png_set_write_fn,                                                                                          \
     (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn),               \
     (png_ptr, io_ptr, write_data_fn, output_flush_fn))                                                               \
   X(int, png_sig_cmp, (png_const_bytep sig, size_t start, size_t num_to_check), (sig, start, num_to_check))          \
   X(void, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))                           \
   X(void, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))                    \
   X(void, png_write_row, (png_structrp png_ptr, png_const_bytep row), (png_ptr, row))

// Passing STUB to the table by its bare name works because a function-like macro expands only when
// a bracket follows it, which happens once X has been replaced. The brackets around the parameters
// and the arguments hide their commas, so each row gives exactly four macro arguments. The row for
// png_get_rowbytes, for example, becomes a size_t function that ends in "return real (png_ptr,
// info_ptr);". Rows with a void result share the macro, as C++ lets a void function return a void
// expression. The #undef after the table is needed because the JPEG and GIF tables define STUB
// again with another library.
#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(png, result, name, parameters, arguments)
// libpng reports errors by a longjmp to the caller's setjmp, and that jump passes over the stub's
// frame, say that of png_read_image. This works because the stub has no local with a destructor,
// and because its static is fully set before the real function is entered; keep both true when
// changing OPEN_ON_USE_STUB. The png_jmpbuf macro calls png_set_longjmp_fn, whose stub has already
// returned the jmp_buf pointer when setjmp runs, so the saved frame is the caller's and not the
// stub's. png_error and png_longjmp stay out of this table because its stubs end in a return,
// which those two never reach.
PNG_STUB_FUNCTIONS(STUB)
#undef STUB

// These two never return: they leave by the caller's jump.
OPEN_ON_USE_NORETURN_STUB(png, png_error, (png_const_structrp png_ptr, png_const_charp error_message),
                          (png_ptr, error_message))
OPEN_ON_USE_NORETURN_STUB(png, png_longjmp, (png_const_structrp png_ptr, int val), (png_ptr, val))

// X(result, name, (parameters), (arguments))
#define JPEG_STUB_FUNCTIONS(X)                                                                                        \
   X(void, jpeg_CreateCompress, (j_compress_ptr cinfo, int version, size_t structsize), (cinfo, version, structsize)) \
   X(void, jpeg_CreateDecompress, (j_decompress_ptr cinfo, int version, size_t structsize),                           \
     (cinfo, version, structsize))                                                                                    \
   X(void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))                                                    \
   X(void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))                                                \
   X(void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))                                                     \
   X(boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))                                              \
   X(int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image), (cinfo, require_image))                  \
   X(JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),           \
     (cinfo, scanlines, max_lines))                                                                                   \
   X(boolean, jpeg_resync_to_restart, (j_decompress_ptr cinfo, int desired), (cinfo, desired))                        \
   X(void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))                                                        \
   X(void, jpeg_set_quality, (j_compress_ptr cinfo, int quality, boolean force_baseline),                             \
     (cinfo, quality, force_baseline))                                                                                \
   X(void, jpeg_start_compress, (j_compress_ptr cinfo, boolean write_all_tables), (cinfo, write_all_tables))          \
   X(boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))                                               \
   X(struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * err), (err))                                    \
   X(JDIMENSION, jpeg_write_scanlines, (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines),            \
     (cinfo, scanlines, num_lines))

#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(jpeg, result, name, parameters, arguments)
JPEG_STUB_FUNCTIONS(STUB)
#undef STUB

// X(result, name, (parameters), (arguments))
#define GIF_STUB_FUNCTIONS(X)                                                                                         \
   X(int, DGifCloseFile, (GifFileType * GifFile, int* ErrorCode), (GifFile, ErrorCode))                               \
   X(int, DGifExtensionToGCB,                                                                                         \
     (const size_t GifExtensionLength, const GifByteType* GifExtension, GraphicsControlBlock* GCB),                   \
     (GifExtensionLength, GifExtension, GCB))                                                                         \
   X(int, DGifGetExtension, (GifFileType * GifFile, int* GifExtCode, GifByteType** GifExtension),                     \
     (GifFile, GifExtCode, GifExtension))                                                                             \
   X(int, DGifGetExtensionNext, (GifFileType * GifFile, GifByteType * *GifExtension), (GifFile, GifExtension))        \
   X(int, DGifGetImageDesc, (GifFileType * GifFile), (GifFile))                                                       \
   X(int, DGifGetLine, (GifFileType * GifFile, GifPixelType * GifLine, int GifLineLen),                               \
     (GifFile, GifLine, GifLineLen))                                                                                  \
   X(int, DGifGetRecordType, (GifFileType * GifFile, GifRecordType * GifType), (GifFile, GifType))                    \
   X(GifFileType*, DGifOpen, (void* userPtr, InputFunc readFunc, int* Error), (userPtr, readFunc, Error))             \
   X(const char*, GifErrorString, (int ErrorCode), (ErrorCode))

#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(gif, result, name, parameters, arguments)
GIF_STUB_FUNCTIONS(STUB)
#undef STUB
