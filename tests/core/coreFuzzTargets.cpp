// Fuzz targets of core readers, one source for three programs:
//   language_file (FUZZ_LANGUAGE_FILE): input = a language file
//   zlib_stream (FUZZ_ZLIB_STREAM), lzma_stream (FUZZ_LZMA_STREAM): input =
//       the entry's uncompressed size (4 bytes, little-endian, taken modulo
//       1 MiB), then its compressed bytes
// Seeds: language images of the tests' writer, and entries compressed by
// the archive writer.
#include <string>
#include <vector>

#include "core/compressedSubStream.h"
#include "core/frameAllocator.h"
#include "core/langTable.h"
#include "core/memStream.h"
#include "fuzzTarget.h"
#include "langFileImage.h"
#include "platform/platform.h"
#include "support/testSupport.h"
#include "vraWriter.h"

namespace
{
typedef std::vector<U8> Bytes;

void setUp()
{
   testSupport::startConsole();
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
}

#if defined(FUZZ_LANGUAGE_FILE)
void fuzzInput(const U8* data, size_t size)
{
   Bytes bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   LangFile language("Fuzz");
   language.readFromStream(stream);
   // Every string it kept is whole and reads back as text.
   for (U32 id = 0; id < language.getStringCount(); ++id)
   {
      const char* text = language.getString(id);
      if (!text || dStrlen(text) >= LangFile::UTF8BufferSize)
         fuzzFail("a language string is missing or longer than its buffer");
   }
   if (language.getString(language.getStringCount()) != nullptr)
      fuzzFail("a string past the end was handed out");
}

void addSeeds(FuzzSeeds& seeds)
{
   seeds.add("plain.lso", languageImage({"Hello", "", "World"}));
   seeds.add("latin1.lso", languageImage({"caf\xE9", std::string(255, '\xFF'), "end"}));
   seeds.add("cut.lso", languageImage({"whole", "cut off"}).substr(0, 10));
}
#else
#if defined(FUZZ_ZLIB_STREAM)
typedef ZipSubRStream Decoder;
constexpr U32 Compression = ArchiveFormat::Deflate;
#else
typedef LZMASubRStream Decoder;
constexpr U32 Compression = ArchiveFormat::LZMA;
#endif

void fuzzInput(const U8* data, size_t size)
{
   if (size < 4)
      return;
   const U32 uncompressed = (U32(data[0]) | U32(data[1]) << 8 | U32(data[2]) << 16 | U32(data[3]) << 24) % (1u << 20);
   Bytes bytes(data + 4, data + size);
   MemStream inner(U32(bytes.size()), bytes.data(), true, false);
   Decoder stream;
   stream.attachStream(&inner);
   stream.SetCompressedSize(U32(bytes.size()));
   stream.DecodeEntry(uncompressed);
   if (stream.getStatus() != Stream::StreamOk)
      return;
   // A decoded entry holds exactly its size, all readable.
   if (stream.getStreamSize() != uncompressed)
      fuzzFail("a decoded entry is not the size it was decoded for");
   Bytes out(uncompressed);
   if (uncompressed && !stream.read(uncompressed, out.data()))
      fuzzFail("a decoded entry cannot be read whole");
}

void addSeeds(FuzzSeeds& seeds)
{
   const std::string text = "datablock ItemData(Sword) { damage = 10; };\n";
   const Bytes contents[] = {Bytes(text.begin(), text.end()), Bytes(5000, 'a'), Bytes{}};
   int index = 0;
   for (const Bytes& content : contents)
   {
      Bytes packed;
      std::string error;
      if (!VraWriter::compress(Compression, content.data(), content.size(), packed, error))
         fuzzFail("a seed does not compress");
      const U32 n = U32(content.size());
      seeds.add("entry" + std::to_string(index++),
                joinSeed({U8(n), U8(n >> 8), U8(n >> 16), U8(n >> 24)}, packed.data(), packed.size()));
   }
}
#endif
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   fuzzInput(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   addSeeds(seeds);
}
