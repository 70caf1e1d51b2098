// One fuzz input for the archive reader, shared by the bounded fuzz loop in
// the tests and the libFuzzer program: read the tables of an archive image,
// then open and read every entry they list.
#pragma once

#include <vector>

#include "core/archiveMgr.h"
#include "core/memStream.h"

namespace archiveTest
{
/// False when an opened entry's stream is not the size its entry declares.
inline bool readArchiveImage(const U8* data, size_t size)
{
   std::vector<ArchiveFormat::Entry> entries;
   if (!ArchiveFormat::readArchive(data, size, entries, "fuzz"))
      return true;
   std::vector<U8> image(data, data + size);
   MemStream archive(U32(image.size()), image.data(), true, false);
   bool sizesHold = true;
   for (const ArchiveFormat::Entry& entry : entries)
   {
      Stream* stream = openArchiveEntry(&archive, U32(image.size()), entry.compression, entry.dataOffset,
                                        entry.uncompressedSize, entry.compressedSize, nullptr);
      if (!stream)
         continue;
      sizesHold = sizesHold && stream->getStreamSize() == entry.uncompressedSize;
      std::vector<U8> out(stream->getStreamSize() + 16);
      stream->read(U32(out.size()), out.data());
      delete stream;
   }
   return sizesHold;
}
} // namespace archiveTest
