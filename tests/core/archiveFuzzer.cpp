// Fuzz target: an archive image; its tables are read, then every entry it lists.
#include "archiveFuzzInput.h"
#include "core/frameAllocator.h"
#include "fuzzTarget.h"
#include "vraWriter.h"

int fuzzOne(const U8* data, size_t size)
{
   // The size check makes this set-up run once, as fuzzOne is called many times in one process and
   // the allocator outlives each call.
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
   if (!archiveTest::readArchiveImage(data, size))
      fuzzFail("an opened entry's stream is not the size its entry declares");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   const std::string text = "datablock ItemData(Sword) { damage = 10; };\n";
   std::vector<U8> contents(text.begin(), text.end());
   std::vector<VraWriter::InputEntry> entries = {
      {"scripts/stored.cs", contents, ArchiveFormat::Stored},
      {"scripts/zlib.cs", contents, ArchiveFormat::Deflate},
      {"data/lzma.cs", contents, ArchiveFormat::LZMA},
   };
   // Each seed holds the first i + 1 entries: archive1.vra has just the stored one, archive3.vra
   // all three, so a mutation can start from an image with one, two or three kinds of compression.
   for (size_t i = 0; i < entries.size(); ++i)
   {
      std::vector<VraWriter::InputEntry> one(entries.begin(), entries.begin() + i + 1);
      std::vector<U8> image;
      std::string error;
      if (!VraWriter::buildArchive(one, image, error))
         fuzzFail(error.c_str());
      seeds.add("archive" + std::to_string(i + 1) + ".vra", image);
   }
}
