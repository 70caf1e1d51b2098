// zlib and liblzma opened on first use (openOnUse.h): one line a function
// the engine calls.
#include <lzma.h>
#include <zlib.h>

#include "openOnUse.h"

namespace
{
// The constexpr constructor makes this a constant-initialised object, so a stub called while other
// files' globals are still being set up already finds the name and a null handle.
OpenOnUseLibrary zlib("libz.so.1", "its compressed files");
// Kept apart from zlib because each object is opened by its own stubs: inflating data does not
// load liblzma.
OpenOnUseLibrary lzma("liblzma.so.5", "its compressed archives");
} // namespace

// X(result, name, (parameters), (arguments))
#define ZLIB_STUB_FUNCTIONS(X)                                                                                        \
   X(int, inflate, (z_streamp strm, int flush), (strm, flush))                                                        \
   X(int, inflateEnd, (z_streamp strm), (strm))                                                                       \
   X(int, inflateInit2_, (z_streamp strm, int windowBits, const char* version, int stream_size),                      \
     (strm, windowBits, version, stream_size))                                                                        \
   X(int, inflateInit_, (z_streamp strm, const char* version, int stream_size), (strm, version, stream_size))

// Names with a trailing underscore are in the table because zlib.h's inflateInit and inflateInit2
// are macros that call them.
#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(zlib, result, name, parameters, arguments)
// For inflateEnd this yields a function whose static looks up "inflateEnd" through zlib's handle,
// which finds the library's own function and not the stub of the same name. The stream state stays
// in the caller's z_stream; the stub keeps only the pointer.
ZLIB_STUB_FUNCTIONS(STUB)
#undef STUB

// X(result, name, (parameters), (arguments))
#define LZMA_STUB_FUNCTIONS(X)                                                                                        \
   X(lzma_ret, lzma_code, (lzma_stream * strm, lzma_action action), (strm, action))                                   \
   X(void, lzma_end, (lzma_stream * strm), (strm))                                                                    \
   X(lzma_ret, lzma_properties_decode,                                                                                \
     (lzma_filter * filter, const lzma_allocator* allocator, const uint8_t* props, size_t props_size),                \
     (filter, allocator, props, props_size))                                                                          \
   X(lzma_ret, lzma_raw_decoder, (lzma_stream * strm, const lzma_filter* filters), (strm, filters))

#define STUB(result, name, parameters, arguments) OPEN_ON_USE_STUB(lzma, result, name, parameters, arguments)
LZMA_STUB_FUNCTIONS(STUB)
#undef STUB
