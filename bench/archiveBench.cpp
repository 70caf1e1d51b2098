// Archive reading speed, each against a plain baseline on the same bytes so
// the engine's overhead reads as a ratio:
// - 1000 small stored entries opened and read through the archive manager,
//   against fseek/fread of the same ranges of the archive file;
// - a 10 MB deflate entry and a 10 MB LZMA entry opened (decoded whole)
//   through the archive manager, against plain zlib raw inflate and liblzma
//   raw LZMA1 decoding of the same compressed bytes held in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <lzma.h>
#include <zlib.h>

#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "vraWriter.h"

namespace
{
// Every benchmark draws on one shared Fixture, which writes a temporary archive, registers it with
// the archive manager and also keeps the archive's bytes and entry list in memory. The archive
// cases open entries by path through the manager. The plain cases look up an entry's offset and
// sizes first, then go straight to the file or the memory image, so both sides work on identical
// data. Fixture construction and lookups happen before the timed loops.
constexpr int SmallEntryCount = 1000;
constexpr size_t SmallEntrySize = 300;
constexpr size_t BigEntrySize = 10u << 20;

/// Text-like contents: words from a small vocabulary in a pseudo-random order.
std::vector<U8> makeContents(size_t size, U32 seed)
{
   // The list has 12 words, and the modulus in the loop below must change with it.
   static const char* const words[] = {"stone ", "tree ", "river ", "castle ", "night ", "ember ", "wolf ", "gate ",
                                       "\n", "42 ", "0.5 ", "shadow "};
   std::vector<U8> bytes;
   bytes.reserve(size);
   U32 state = seed;
   while (bytes.size() < size)
   {
      // A linear congruential step that wraps at 32 bits, so a seed always gives the same bytes.
      // The word is picked from the upper bits, as the low bits of such a generator repeat
      // quickly. Seed 0 gives state 1013904223, whose upper half is 15470, and 15470 % 12 = 2
      // selects "river ".
      state = state * 1664525u + 1013904223u;
      // The size test inside the word loop cuts the last word short, so the result has exactly the
      // requested length.
      for (const char* w = words[(state >> 16) % 12]; *w && bytes.size() < size; w++)
         bytes.push_back(U8(*w));
   }
   return bytes;
}

/// The fixture archive, built once: small stored entries and the two big ones.
struct Fixture
{
   std::string file;
   std::vector<std::string> smallPaths;
   // Read back from the finished image; each dataOffset is a position both in image and in the
   // file on disk.
   std::vector<ArchiveFormat::Entry> entries;
   std::vector<U8> image;
   std::vector<U8> bigContents;

   Fixture()
   {
      StringTable::create();
      // The frame allocator is sized only if nothing has done so already.
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
      std::vector<VraWriter::InputEntry> input;
      for (int i = 0; i < SmallEntryCount; i++)
      {
         smallPaths.push_back("small/dir" + std::to_string(i % 10) + "/entry" + std::to_string(i) + ".txt");
         // The index serves as the seed, so the entries do not all hold the same text. Entry 123
         // becomes "small/dir3/entry123.txt".
         input.push_back({smallPaths.back(), makeContents(SmallEntrySize, U32(i)), ArchiveFormat::Stored});
      }
      bigContents = makeContents(BigEntrySize, 99);
      // Both big entries hold the same bytes, which makes the deflate and LZMA timings comparable
      // with each other.
      input.push_back({"big/deflate.bin", bigContents, ArchiveFormat::Deflate});
      input.push_back({"big/lzma.bin", bigContents, ArchiveFormat::LZMA});
      std::string error;
      // The process id keeps two runs at the same time from overwriting each other's archive.
      file = (std::filesystem::temp_directory_path() / ("archiveBench" + std::to_string(getpid()) + ".vra")).string();
      // The steps depend on each other and stop at the first failure: build the image, write it
      // out, then parse its entries. No benchmark can run without them, hence the abort.
      if (!VraWriter::buildArchive(input, image, error) || !VraWriter::writeFile(file.c_str(), image, error) ||
          !ArchiveFormat::readArchive(image.data(), image.size(), entries, file.c_str()))
      {
         std::fprintf(stderr, "archiveBench: %s\n", error.c_str());
         std::abort();
      }
      ArchiveMgr::GetShared()->AddArchiveFile(file.c_str());
   }
   ~Fixture()
   {
      // The manager is released before the file it was given is deleted.
      ArchiveMgr::ReleaseShared();
      std::remove(file.c_str());
   }

   // A linear search that aborts on an unknown path, so callers never receive a missing entry. It
   // is too slow to belong in a timed loop.
   const ArchiveFormat::Entry& entry(const char* path) const
   {
      for (const ArchiveFormat::Entry& e : entries)
         if (std::string(e.path) == path)
            return e;
      std::abort();
   }
};

Fixture& fixture()
{
   // Built on the first call and destroyed at normal program exit, which removes the temporary
   // file.
   static Fixture f;
   return f;
}

void BM_SmallStoredEntries_Archive(benchmark::State& state)
{
   Fixture& f = fixture();
   std::vector<U8> buffer(SmallEntrySize);
   for (auto _ : state)
      for (const std::string& path : f.smallPaths)
      {
         // The caller owns the returned stream, so the time per entry covers opening, reading and
         // deleting it.
         Stream* stream = ArchiveMgr::GetShared()->OpenStream(path.c_str());
         stream->read(U32(buffer.size()), buffer.data());
         benchmark::DoNotOptimize(buffer.data());
         delete stream;
      }
   state.SetItemsProcessed(state.iterations() * SmallEntryCount);
}
BENCHMARK(BM_SmallStoredEntries_Archive)->Unit(benchmark::kMicrosecond);

void BM_SmallStoredEntries_PlainFread(benchmark::State& state)
{
   Fixture& f = fixture();
   std::vector<U8> buffer(SmallEntrySize);
   // Offsets are gathered beforehand to keep the searches out of the timing. Reading at them
   // yields the contents directly because these entries are stored uncompressed.
   std::vector<U32> offsets;
   for (const std::string& path : f.smallPaths)
      offsets.push_back(f.entry(path.c_str()).dataOffset);
   FILE* file = std::fopen(f.file.c_str(), "rb");
   for (auto _ : state)
      for (U32 offset : offsets)
      {
         std::fseek(file, long(offset), SEEK_SET);
         benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
      }
   std::fclose(file);
   state.SetItemsProcessed(state.iterations() * SmallEntryCount);
}
BENCHMARK(BM_SmallStoredEntries_PlainFread)->Unit(benchmark::kMicrosecond);

void openBigEntry(benchmark::State& state, const char* path)
{
   Fixture& f = fixture();
   for (auto _ : state)
   {
      Stream* stream = ArchiveMgr::GetShared()->OpenStream(path);
      // No read follows, since the decoding is done by the open itself. A null stream or a wrong
      // size is reported as an error.
      if (!stream || stream->getStreamSize() != BigEntrySize)
         state.SkipWithError("entry did not decode");
      delete stream;
   }
   // Throughput counts decoded bytes, as in the plain cases, so the rates can be compared
   // directly.
   state.SetBytesProcessed(state.iterations() * S64(f.bigContents.size()));
}

void BM_Deflate10MB_Archive(benchmark::State& state)
{
   openBigEntry(state, "big/deflate.bin");
}
BENCHMARK(BM_Deflate10MB_Archive)->Unit(benchmark::kMillisecond);

void BM_Deflate10MB_PlainZlib(benchmark::State& state)
{
   Fixture& f = fixture();
   const ArchiveFormat::Entry& e = f.entry("big/deflate.bin");
   std::vector<U8> out(e.uncompressedSize);
   for (auto _ : state)
   {
      z_stream z{};
      // Negative window bits select raw deflate, without zlib header or checksum, with a 32 KB
      // window.
      inflateInit2(&z, -15);
      z.next_in = f.image.data() + e.dataOffset;
      z.avail_in = e.compressedSize;
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      // The output buffer holds the whole entry, so a single Z_FINISH call must reach the end of
      // the stream; any other result is an error.
      if (inflate(&z, Z_FINISH) != Z_STREAM_END)
         state.SkipWithError("inflate failed");
      inflateEnd(&z);
   }
   state.SetBytesProcessed(state.iterations() * S64(out.size()));
}
BENCHMARK(BM_Deflate10MB_PlainZlib)->Unit(benchmark::kMillisecond);

void BM_Lzma10MB_Archive(benchmark::State& state)
{
   openBigEntry(state, "big/lzma.bin");
}
BENCHMARK(BM_Lzma10MB_Archive)->Unit(benchmark::kMillisecond);

void BM_Lzma10MB_PlainLiblzma(benchmark::State& state)
{
   Fixture& f = fixture();
   const ArchiveFormat::Entry& e = f.entry("big/lzma.bin");
   const U8* data = f.image.data() + e.dataOffset;
   std::vector<U8> out(e.uncompressedSize);
   for (auto _ : state)
   {
      // The LZMA_VLI_UNKNOWN element ends the filter list. The decoder options are not known yet
      // and are filled in from the entry's own property bytes.
      lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
      lzma_properties_decode(&filters[0], nullptr, data, ArchiveFormat::LzmaPropertySize);
      lzma_stream z = LZMA_STREAM_INIT;
      if (lzma_raw_decoder(&z, filters) != LZMA_OK)
         state.SkipWithError("lzma_raw_decoder failed");
      // The property bytes sit in front of the compressed data, so the start moves past them and
      // the input size shrinks by the same amount.
      z.next_in = data + ArchiveFormat::LzmaPropertySize;
      z.avail_in = e.compressedSize - ArchiveFormat::LzmaPropertySize;
      z.next_out = out.data();
      z.avail_out = out.size();
      // Stops when the output is full or when lzma_code returns anything but LZMA_OK. Space left
      // over afterwards means that the entry decoded short.
      while (z.avail_out > 0 && lzma_code(&z, LZMA_RUN) == LZMA_OK)
      {
      }
      if (z.avail_out != 0)
         state.SkipWithError("lzma decoding failed");
      lzma_end(&z);
      // lzma_properties_decode allocated the options with malloc, as it was given no allocator,
      // and lzma_end does not release them.
      free(filters[0].options);
   }
   state.SetBytesProcessed(state.iterations() * S64(out.size()));
}
BENCHMARK(BM_Lzma10MB_PlainLiblzma)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
