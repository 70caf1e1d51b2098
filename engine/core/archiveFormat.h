// The packed archive file format (".vra"): the one description of its bytes
// that the engine's reader and our packer tool both use.
//
// Layout (every integer a little-endian u32, offsets from the file start):
//   header        magic, version, string table size S, entry count N
//   string table  S bytes of zero-terminated strings
//   entry table   N records of six u32 fields (EntryFields below)
//   entry data    anywhere after, at the offsets the records give
// An entry's path is directory + "/" + name (the name alone for an empty
// directory). Stored data is the contents; deflate data is a raw deflate
// stream (no zlib or gzip header); LZMA data is 5 property bytes then the raw
// LZMA stream, its size taken from the entry.
//
// Rules: archives are outside input. Every count, offset and size is checked
// against the table or file it points into before anything is read
// (core/boundedReader.h), and a bad archive is refused whole with the one
// console error "Archive <file> is damaged: <reason>.".
#pragma once

#include <vector>

#include "platform/types.h"

namespace ArchiveFormat
{
constexpr U32 Magic = 0xAC2FF34Fu;
constexpr U32 Version = 0x10000u;
constexpr U32 HeaderSize = 16;
constexpr U32 EntryRecordSize = 24;
/// Longest entry path kept (a 512-byte buffer with its terminator).
constexpr U32 MaxPathLength = 511;
/// Largest contents a compressed entry may declare: decoding allocates the
/// whole entry at once, so a corrupt size must not ask for gigabytes.
/// (Stored entries are bounded by the file itself.)
constexpr U32 MaxEntrySize = 256u << 20;
/// LZMA property bytes before the raw stream: lc/lp/pb, then a u32 dictionary size.
constexpr U32 LzmaPropertySize = 5;

enum Compression : U32
{
   Stored = 0,
   Deflate = 1,
   LZMA = 2,
   CompressionCount
};

/// Name of a compression ("stored", "deflate", "lzma"); none for an unknown value.
const char* compressionName(U32 compression);
/// The compression a name stands for (any case); false for an unknown name.
bool compressionFromName(const char* name, U32& compression);

struct Header
{
   U32 magic = Magic;
   U32 version = Version;
   U32 stringTableSize = 0;
   U32 entryCount = 0;
};

struct EntryRecord
{
   U32 directoryOffset = 0; ///< into the string table
   U32 nameOffset = 0;      ///< into the string table
   U32 compression = Stored;
   U32 dataOffset = 0;       ///< absolute, in the archive file
   U32 uncompressedSize = 0;
   U32 compressedSize = 0;   ///< bytes of data for deflate and LZMA (props included)
};

/// The on-disk field order of the two records; encoding and decoding both walk these.
inline constexpr U32 Header::*HeaderFields[] = {
   &Header::magic, &Header::version, &Header::stringTableSize, &Header::entryCount};
inline constexpr U32 EntryRecord::*EntryFields[] = {
   &EntryRecord::directoryOffset, &EntryRecord::nameOffset, &EntryRecord::compression,
   &EntryRecord::dataOffset, &EntryRecord::uncompressedSize, &EntryRecord::compressedSize};

/// A checked entry: its path and where its bytes lie.
struct Entry
{
   char path[MaxPathLength + 1];
   U32 compression;
   U32 dataOffset;
   U32 uncompressedSize;
   U32 compressedSize;
};

void encodeHeader(const Header& header, U8 out[HeaderSize]);
void encodeEntryRecord(const EntryRecord& record, U8 out[EntryRecordSize]);

/// Decodes and checks a header against the file's size: magic, version, and
/// string and entry tables that fit in the file. archiveName is for the error.
bool readHeader(const U8* bytes, U32 size, U64 fileSize, Header& out, const char* archiveName);
/// Bytes of string table plus entry table following the header.
U64 tablesSize(const Header& header);
/// Decodes and checks the tables (tablesSize bytes after the header): every
/// string inside the string table, every entry's data inside the file and
/// a compressed entry's declared size within MaxEntrySize. Fills out in
/// file order.
bool readEntries(const Header& header, const U8* tables, U64 fileSize,
                 std::vector<Entry>& out, const char* archiveName);
/// Reads a whole archive image held in memory: readHeader, then readEntries.
bool readArchive(const U8* bytes, U64 size, std::vector<Entry>& out, const char* archiveName);

/// The directory + "/" + name rule, cut to MaxPathLength characters.
void joinEntryPath(char out[MaxPathLength + 1], const char* directory, const char* name);
} // namespace ArchiveFormat
