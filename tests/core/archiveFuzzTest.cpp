// A bounded fuzz loop: mutated archives go through the table reader and the
// entry decoders; none may read out of bounds (ASan), allocate without
// limit, hang or hand out a stream larger than its entry declares.
#include "archiveTestSupport.h"

#include "archiveFuzzInput.h"

#include <algorithm>

#include "core/compressedSubStream.h"
#include "core/memStream.h"

using namespace archiveTest;

namespace
{
struct Mutator
{
   U32 state;
   U32 next() { return state = state * 1103515245u + 12345u, state >> 8; }

   /// One of: flip bits, overwrite a u32 field with an edge value, cut the image.
   void mutate(std::vector<U8>& image)
   {
      static const U32 edges[] = {0, 1, 4, 5, 0x7F, 0xFF, 0x1000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
      switch (next() % 4)
      {
         case 0:
            for (U32 n = 1 + next() % 4; n > 0; n--)
               image[next() % image.size()] ^= U8(1u << (next() % 8));
            break;
         case 1:
         {
            // A field of the header or the entry table, where damage matters most.
            const size_t tables = std::min<size_t>(image.size() - 4, entryRecordAt(image, 0) + 4 * ArchiveFormat::EntryRecordSize);
            writeU32(image, (next() % (tables / 4)) * 4, edges[next() % (sizeof(edges) / sizeof(edges[0]))]);
            break;
         }
         case 2: image.resize(next() % image.size()); break;
         default: image[next() % image.size()] = U8(next()); break;
      }
   }
};

/// An accepted archive's entries with their decoded contents (none for an
/// entry that does not open).
struct ReadBack
{
   bool accepted = false;
   std::vector<ArchiveFormat::Entry> entries;
   std::vector<std::vector<U8>> contents;
};

ReadBack readBack(std::vector<U8> image)
{
   ReadBack out;
   out.accepted = ArchiveFormat::readArchive(image.data(), image.size(), out.entries, "fuzz.vra");
   MemStream archive(U32(image.size()), image.data(), true, false);
   for (const ArchiveFormat::Entry& entry : out.entries)
   {
      Stream* stream = openArchiveEntry(&archive, U32(image.size()), entry.compression, entry.dataOffset,
                                        entry.uncompressedSize, entry.compressedSize, nullptr);
      out.contents.push_back(readAll(stream));
      delete stream;
   }
   return out;
}

/// Whether a mutated archive still holds entry e exactly as the original
/// held o: the same record and the same stored bytes.
bool intact(const ArchiveFormat::Entry& e, const std::vector<U8>& image, const ArchiveFormat::Entry& o,
            const std::vector<U8>& original)
{
   if (std::string(e.path) != o.path || e.compression != o.compression || e.dataOffset != o.dataOffset ||
       e.uncompressedSize != o.uncompressedSize || e.compressedSize != o.compressedSize)
      return false;
   const size_t stored = o.compression == ArchiveFormat::Stored ? o.uncompressedSize : o.compressedSize;
   return size_t(o.dataOffset) + stored <= image.size() &&
          std::equal(original.begin() + o.dataOffset, original.begin() + o.dataOffset + stored,
                     image.begin() + o.dataOffset);
}
} // namespace

TEST_F(ArchiveFixture, MutatedArchivesNeverMisbehave)
{
   const std::vector<U8> original = buildImage({
      {"readme.txt", bytesOf("hello there"), ArchiveFormat::Stored},
      {"textures/a.png", makeContents(3000, true), ArchiveFormat::Deflate},
      {"shapes/b.dts", makeContents(3000, true, 3), ArchiveFormat::LZMA},
      {"empty.bin", {}, ArchiveFormat::Stored},
   });
   const ReadBack before = readBack(original);
   ASSERT_TRUE(before.accepted);
   ASSERT_EQ(before.contents[0], bytesOf("hello there"));
   ASSERT_EQ(before.contents[1], makeContents(3000, true));
   int intactSeen = 0;
   Mutator mutator{12345};
   const U32 mark = FrameAllocator::getWaterMark();
   for (int i = 0; i < 3000; i++)
   {
      std::vector<U8> image = original;
      for (U32 n = 1 + mutator.next() % 3; n > 0 && image.size() > 8; n--)
         mutator.mutate(image);
      clearConsole();
      ASSERT_TRUE(readArchiveImage(image.data(), image.size())) << "iteration " << i;
      ASSERT_EQ(FrameAllocator::getWaterMark(), mark) << "iteration " << i;

      // A refused archive says so once; an accepted one gives back every
      // entry the mutation left alone, byte for byte.
      clearConsole();
      const ReadBack got = readBack(image);
      if (!got.accepted)
      {
         ASSERT_EQ(consoleErrors().size(), 1u) << "iteration " << i;
         EXPECT_NE(consoleErrors()[0].find("Archive fuzz.vra is damaged: "), std::string::npos) << consoleErrors()[0];
         continue;
      }
      for (size_t e = 0; e < got.entries.size(); e++)
         for (size_t o = 0; o < before.entries.size(); o++)
            if (intact(got.entries[e], image, before.entries[o], original))
            {
               EXPECT_EQ(got.contents[e], before.contents[o]) << "iteration " << i << " entry " << got.entries[e].path;
               intactSeen++;
            }
   }
   EXPECT_GT(intactSeen, 1000) << "the loop compared too few intact entries to show anything";
}

// The same through real files and the archive manager, fewer rounds.
TEST_F(ArchiveFixture, MutatedArchiveFilesLoadOrFailCleanly)
{
   const std::vector<U8> original = buildImage({
      {"a.txt", bytesOf("stored text"), ArchiveFormat::Stored},
      {"b.bin", makeContents(2000, true), ArchiveFormat::Deflate},
      {"c.bin", makeContents(2000, true, 2), ArchiveFormat::LZMA},
   });
   Mutator mutator{777};
   for (int i = 0; i < 60; i++)
   {
      std::vector<U8> image = original;
      mutator.mutate(image);
      if (image.size() < 8)
         continue;
      ArchiveMgr::GetShared()->AddArchiveFile(
         writeBytes("fuzz" + std::to_string(i) + ".vra", image).c_str());
      ArchiveMgr::ReleaseShared(); // a fresh manager, so every round gets a slot
      clearConsole();
      ArchiveMgr::GetShared()->AddArchiveFile(path("fuzz" + std::to_string(i) + ".vra").c_str());
      const std::vector<std::string> errors = consoleErrors();
      EXPECT_LE(std::count_if(errors.begin(), errors.end(),
                              [](const std::string& line) { return line.find("is damaged") != std::string::npos; }),
                1)
         << "a refused archive prints one error (round " << i << ")";
      for (const char* entry : {"a.txt", "b.bin", "c.bin"})
      {
         Stream* stream = ArchiveMgr::GetShared()->OpenStream(entry);
         std::vector<U8> out(stream ? stream->getStreamSize() : 0);
         if (stream && !out.empty())
            stream->read(U32(out.size()), out.data());
         delete stream;
      }
      ArchiveMgr::ReleaseShared();
   }
}
