/*
 * Encodes and validates an archive's header and tables, and turns the entry records into a list
 * with joined paths. Reading goes from the header, which gives the table sizes, to the string
 * table and then the entry records behind it. Each check makes the arithmetic or access after it
 * valid, so their order matters. The first failed check leaves its reason in the reader, and the
 * public functions report it with the archive's name. Encoding and decoding walk the same field
 * lists, which keeps both on one layout.
 */
#include "core/archiveFormat.h"

#include <cstring>

#include "core/boundedReader.h"
#include "core/resManager.h"
#include "platform/platform.h"

namespace ArchiveFormat
{
namespace
{
// Indexed by the compression number stored in a record, so the order of the names is part of the
// format.
const char* const CompressionNames[CompressionCount] = {"stored", "deflate", "lzma"};

void writeU32(U8* out, U32 value)
{
   // Lowest byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
   out[0] = U8(value);
   out[1] = U8(value >> 8);
   out[2] = U8(value >> 16);
   out[3] = U8(value >> 24);
}

/// The string at offset, or none when it does not end inside the table.
const char* tableString(const U8* table, U32 tableSize, U32 offset)
{
   // Also keeps tableSize - offset below from wrapping around to a huge search length.
   if (offset >= tableSize)
      return nullptr;
   const void* end = std::memchr(table + offset, 0, tableSize - offset);
   return end ? reinterpret_cast<const char*>(table + offset) : nullptr;
}

/// Bytes the entry occupies in the file (0 for an unknown compression: never read).
U32 storedBytes(const EntryRecord& record)
{
   // Stored data is measured by its uncompressed size; compressedSize is not consulted for it.
   switch (record.compression)
   {
      case Stored: return record.uncompressedSize;
      case Deflate:
      case LZMA: return record.compressedSize;
      default: return 0;
   }
}

/// Reads a record's fields in their on-disk order.
template <typename Record, size_t N>
bool readRecord(BoundedReader& in, Record& record, U32 Record::* const (&fields)[N])
{
   for (U32 Record::*field : fields)
      if (!in.readU32(record.*field))
         return false;
   return true;
}

/// The header's checks against the file's size; false with the reason in the reader.
bool checkHeader(BoundedReader& in, U64 fileSize, Header& out)
{
   // Both sizes count: the bytes at hand must hold a header, and fileSize - HeaderSize below must
   // not wrap.
   if (in.size() < HeaderSize || fileSize < HeaderSize)
      return in.fail("the file is too short for a header");
   readRecord(in, out, HeaderFields);
   if (out.magic != Magic)
      return in.fail("bad magic 0x%08X", out.magic);
   if (out.version != Version)
      return in.fail("unsupported version 0x%X", out.version);
   if (tablesSize(out) > fileSize - HeaderSize)
      return in.fail("string table (%u bytes) and %u entries run past the end of the file", out.stringTableSize,
                     out.entryCount);
   return true;
}

/// The entry table's checks; false with the reason in the reader.
bool checkEntries(BoundedReader& in, const Header& header, U64 fileSize, std::vector<Entry>& out)
{
   // Taking the strings first moves the reader on to the entry records. The count is checked
   // before it sizes the reservation.
   const U8* strings = in.take(header.stringTableSize);
   if (!strings || !in.checkCount(header.entryCount, EntryRecordSize, "entry"))
      return false;
   out.reserve(header.entryCount);
   for (U32 i = 0; i < header.entryCount; i++)
   {
      EntryRecord record;
      readRecord(in, record, EntryFields);
      const char* directory = tableString(strings, header.stringTableSize, record.directoryOffset);
      const char* name = tableString(strings, header.stringTableSize, record.nameOffset);
      if (!directory || !name)
         return in.fail("entry %u names a string outside the string table", i);
      // Added in 64 bits, since offset 4294967290 plus 10 bytes would wrap to 4 in 32 bits and
      // pass.
      if (U64(record.dataOffset) + storedBytes(record) > fileSize)
         return in.fail("entry '%s' (offset %u, %u bytes) runs past the end of the file", name, record.dataOffset,
                        storedBytes(record));
      // A stored entry's size was already held against the file's size above. A compressed one can
      // declare any output size, so it needs a limit of its own; exactly MaxEntrySize is accepted.
      if (record.compression != Stored && record.uncompressedSize > MaxEntrySize)
         return in.fail("entry '%s' declares %u bytes, more than the %u allowed", name, record.uncompressedSize,
                        MaxEntrySize);
      Entry& entry = out.emplace_back();
      joinEntryPath(entry.path, directory, name);
      entry.compression = record.compression;
      entry.dataOffset = record.dataOffset;
      entry.uncompressedSize = record.uncompressedSize;
      entry.compressedSize = record.compressedSize;
   }
   return true;
}
} // namespace

const char* compressionName(U32 compression)
{
   // An unknown number gives null, which callers must handle before printing it.
   return compression < CompressionCount ? CompressionNames[compression] : nullptr;
}

bool compressionFromName(const char* name, U32& compression)
{
   // Case is ignored, so "LZMA" gives 2. A null or unknown name returns false and leaves
   // compression untouched.
   for (U32 i = 0; i < CompressionCount; i++)
      if (name && dStrcasecmp(name, CompressionNames[i]) == 0)
      {
         compression = i;
         return true;
      }
   return false;
}

void encodeHeader(const Header& header, U8 out[HeaderSize])
{
   // One 32-bit field per four bytes, so HeaderFields must list HeaderSize / 4 members in file
   // order.
   for (U32 i = 0; i < HeaderSize / 4; i++)
      writeU32(out + i * 4, header.*HeaderFields[i]);
}

void encodeEntryRecord(const EntryRecord& record, U8 out[EntryRecordSize])
{
   for (U32 i = 0; i < EntryRecordSize / 4; i++)
      writeU32(out + i * 4, record.*EntryFields[i]);
}

U64 tablesSize(const Header& header)
{
   // Widened before multiplying, so a large entry count can't overflow and slip past the check in
   // checkHeader.
   return U64(header.stringTableSize) + U64(header.entryCount) * EntryRecordSize;
}

bool readHeader(const U8* bytes, U32 size, U64 fileSize, Header& out, const char* archiveName)
{
   // bytes may be just the start of the file, while fileSize is the whole file's. On failure out
   // may already hold some of the fields read.
   BoundedReader in(bytes, size);
   if (checkHeader(in, fileSize, out))
      return true;
   reportDamaged("Archive", archiveName, in);
   return false;
}

bool readEntries(const Header& header, const U8* tables, U64 fileSize, std::vector<Entry>& out,
                 const char* archiveName)
{
   out.clear();
   // tables must point at the tablesSize(header) bytes that follow the header, and header should
   // be one readHeader accepted.
   BoundedReader in(tables, tablesSize(header));
   if (checkEntries(in, header, fileSize, out))
      return true;
   // Drops entries added before the bad one, so a failure never leaves a partial list.
   out.clear();
   reportDamaged("Archive", archiveName, in);
   return false;
}

bool readArchive(const U8* bytes, U64 size, std::vector<Entry>& out, const char* archiveName)
{
   Header header;
   // A file shorter than a header passes its real size, and checkHeader then rejects it.
   const U32 headerBytes = size < HeaderSize ? U32(size) : HeaderSize;
   if (!readHeader(bytes, headerBytes, size, header, archiveName))
      return false;
   // readHeader has shown that the tables fit behind the header, so they lie within bytes.
   return readEntries(header, bytes + HeaderSize, size, out, archiveName);
}

void joinEntryPath(char out[MaxPathLength + 1], const char* directory, const char* name)
{
   // The capacity passed includes the terminator.
   joinResourcePath(out, MaxPathLength + 1, directory, name);
}
} // namespace ArchiveFormat
