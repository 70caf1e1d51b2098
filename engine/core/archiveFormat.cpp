#include "core/archiveFormat.h"

#include <cstring>

#include "console/console.h"
#include "core/resManager.h"
#include "platform/platform.h"

namespace ArchiveFormat
{
namespace
{
const char* const CompressionNames[CompressionCount] = {"stored", "deflate", "lzma"};

U32 readU32(const U8* in)
{
   return U32(in[0]) | (U32(in[1]) << 8) | (U32(in[2]) << 16) | (U32(in[3]) << 24);
}

void writeU32(U8* out, U32 value)
{
   out[0] = U8(value);
   out[1] = U8(value >> 8);
   out[2] = U8(value >> 16);
   out[3] = U8(value >> 24);
}

/// The string at offset, or none when it does not end inside the table.
const char* tableString(const U8* table, U32 tableSize, U32 offset)
{
   if (offset >= tableSize)
      return nullptr;
   const void* end = std::memchr(table + offset, 0, tableSize - offset);
   return end ? reinterpret_cast<const char*>(table + offset) : nullptr;
}

/// Bytes the entry occupies in the file (0 for an unknown compression: never read).
U32 storedBytes(const EntryRecord& record)
{
   switch (record.compression)
   {
      case Stored: return record.uncompressedSize;
      case Deflate:
      case LZMA: return record.compressedSize;
      default: return 0;
   }
}
} // namespace

const char* compressionName(U32 compression)
{
   return compression < CompressionCount ? CompressionNames[compression] : nullptr;
}

bool compressionFromName(const char* name, U32& compression)
{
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
   for (U32 i = 0; i < HeaderSize / 4; i++)
      writeU32(out + i * 4, header.*HeaderFields[i]);
}

void encodeEntryRecord(const EntryRecord& record, U8 out[EntryRecordSize])
{
   for (U32 i = 0; i < EntryRecordSize / 4; i++)
      writeU32(out + i * 4, record.*EntryFields[i]);
}

Header decodeHeader(const U8 in[HeaderSize])
{
   Header header;
   for (U32 i = 0; i < HeaderSize / 4; i++)
      header.*HeaderFields[i] = readU32(in + i * 4);
   return header;
}

EntryRecord decodeEntryRecord(const U8 in[EntryRecordSize])
{
   EntryRecord record;
   for (U32 i = 0; i < EntryRecordSize / 4; i++)
      record.*EntryFields[i] = readU32(in + i * 4);
   return record;
}

U64 tablesSize(const Header& header)
{
   return U64(header.stringTableSize) + U64(header.entryCount) * EntryRecordSize;
}

bool readHeader(const U8* bytes, U32 size, U64 fileSize, Header& out, const char* archiveName)
{
   if (size < HeaderSize || fileSize < HeaderSize)
   {
      Con::errorf("Archive '%s': file too short for a header", archiveName);
      return false;
   }
   out = decodeHeader(bytes);
   if (out.magic != Magic)
   {
      Con::errorf("Archive '%s': bad magic 0x%08X", archiveName, out.magic);
      return false;
   }
   if (out.version != Version)
   {
      Con::errorf("Archive '%s': unsupported version 0x%X", archiveName, out.version);
      return false;
   }
   if (tablesSize(out) > fileSize - HeaderSize)
   {
      Con::errorf("Archive '%s': string table (%u bytes) and %u entries run past the end of the file",
                  archiveName, out.stringTableSize, out.entryCount);
      return false;
   }
   return true;
}

bool readEntries(const Header& header, const U8* tables, U64 fileSize,
                 std::vector<Entry>& out, const char* archiveName)
{
   const U8* strings = tables;
   const U8* records = tables + header.stringTableSize;
   out.clear();
   out.reserve(header.entryCount);
   for (U32 i = 0; i < header.entryCount; i++)
   {
      const EntryRecord record = decodeEntryRecord(records + U64(i) * EntryRecordSize);
      const char* directory = tableString(strings, header.stringTableSize, record.directoryOffset);
      const char* name = tableString(strings, header.stringTableSize, record.nameOffset);
      if (!directory || !name)
      {
         Con::errorf("Archive '%s': entry %u names a string outside the string table", archiveName, i);
         return false;
      }
      if (U64(record.dataOffset) + storedBytes(record) > fileSize)
      {
         Con::errorf("Archive '%s': entry '%s' (offset %u, %u bytes) runs past the end of the file",
                     archiveName, name, record.dataOffset, storedBytes(record));
         return false;
      }
      if (record.compression != Stored && record.uncompressedSize > MaxEntrySize)
      {
         Con::errorf("Archive '%s': entry '%s' declares %u bytes, more than the %u allowed",
                     archiveName, name, record.uncompressedSize, MaxEntrySize);
         return false;
      }
      Entry& entry = out.emplace_back();
      joinEntryPath(entry.path, directory, name);
      entry.compression = record.compression;
      entry.dataOffset = record.dataOffset;
      entry.uncompressedSize = record.uncompressedSize;
      entry.compressedSize = record.compressedSize;
   }
   return true;
}

bool readArchive(const U8* bytes, U64 size, std::vector<Entry>& out, const char* archiveName)
{
   Header header;
   const U32 headerBytes = size < HeaderSize ? U32(size) : HeaderSize;
   if (!readHeader(bytes, headerBytes, size, header, archiveName))
      return false;
   return readEntries(header, bytes + HeaderSize, size, out, archiveName);
}

void joinEntryPath(char out[MaxPathLength + 1], const char* directory, const char* name)
{
   joinResourcePath(out, MaxPathLength + 1, directory, name);
}
} // namespace ArchiveFormat
