#include "vraWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <lzma.h>
#include <zlib.h>

namespace VraWriter
{
namespace
{
bool deflateRaw(const U8* data, size_t size, std::vector<U8>& out, std::string& error)
{
   z_stream z{};
   // Window bits -15: a bare deflate stream, the form the reader inflates.
   if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
   {
      error = "deflateInit2 failed";
      return false;
   }
   out.resize(deflateBound(&z, uLong(size)));
   z.next_in = const_cast<Bytef*>(data);
   z.avail_in = uInt(size);
   z.next_out = out.data();
   z.avail_out = uInt(out.size());
   const int result = deflate(&z, Z_FINISH);
   out.resize(z.total_out);
   deflateEnd(&z);
   if (result != Z_STREAM_END)
   {
      error = "deflate failed";
      return false;
   }
   return true;
}

bool lzmaRaw(const U8* data, size_t size, std::vector<U8>& out, std::string& error)
{
   lzma_options_lzma options;
   lzma_lzma_preset(&options, 6);
   // A dictionary larger than the contents buys nothing and costs the reader memory.
   if (options.dict_size > size)
      options.dict_size = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : U32(size);
   lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

   U8 properties[ArchiveFormat::LzmaPropertySize];
   if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
   {
      error = "lzma_properties_encode failed";
      return false;
   }
   lzma_stream z = LZMA_STREAM_INIT;
   if (lzma_raw_encoder(&z, filters) != LZMA_OK)
   {
      error = "lzma_raw_encoder failed";
      return false;
   }
   out.assign(properties, properties + sizeof(properties));
   out.resize(sizeof(properties) + size + size / 2 + 4096);
   z.next_in = data;
   z.avail_in = size;
   z.next_out = out.data() + sizeof(properties);
   z.avail_out = out.size() - sizeof(properties);
   lzma_ret result;
   while ((result = lzma_code(&z, LZMA_FINISH)) == LZMA_OK)
   {
      // Out of room: grow and go on where the encoder stopped.
      const size_t used = out.size() - z.avail_out;
      out.resize(out.size() * 2);
      z.next_out = out.data() + used;
      z.avail_out = out.size() - used;
   }
   out.resize(out.size() - z.avail_out);
   lzma_end(&z);
   if (result != LZMA_STREAM_END)
   {
      error = "lzma encoding failed";
      return false;
   }
   return true;
}

/// The string table: each distinct text once, the empty text at offset 0.
class StringTableBuilder
{
public:
   StringTableBuilder() { add(""); }
   U32 add(const std::string& text)
   {
      auto found = mOffsets.find(text);
      if (found != mOffsets.end())
         return found->second;
      const U32 offset = U32(mBytes.size());
      mBytes.insert(mBytes.end(), text.begin(), text.end());
      mBytes.push_back(0);
      mOffsets.emplace(text, offset);
      return offset;
   }
   const std::vector<U8>& bytes() const { return mBytes; }

private:
   std::vector<U8> mBytes;
   std::map<std::string, U32> mOffsets;
};
} // namespace

bool compress(U32 compression, const U8* data, size_t size, std::vector<U8>& out, std::string& error)
{
   switch (compression)
   {
      case ArchiveFormat::Stored: out.assign(data, data + size); return true;
      case ArchiveFormat::Deflate: return deflateRaw(data, size, out, error);
      case ArchiveFormat::LZMA: return lzmaRaw(data, size, out, error);
      default: error = "unknown compression"; return false;
   }
}

bool buildArchive(const std::vector<InputEntry>& entries, std::vector<U8>& image, std::string& error)
{
   StringTableBuilder strings;
   std::vector<ArchiveFormat::EntryRecord> records(entries.size());
   std::vector<std::vector<U8>> data(entries.size());
   for (size_t i = 0; i < entries.size(); i++)
   {
      const InputEntry& entry = entries[i];
      if (entry.path.empty() || entry.path.size() > ArchiveFormat::MaxPathLength || entry.path.back() == '/')
      {
         error = "bad entry path '" + entry.path + "'";
         return false;
      }
      const size_t slash = entry.path.rfind('/');
      records[i].directoryOffset = slash == std::string::npos ? strings.add("") : strings.add(entry.path.substr(0, slash));
      records[i].nameOffset = strings.add(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
      records[i].compression = entry.compression;
      records[i].uncompressedSize = U32(entry.contents.size());
      if (!compress(entry.compression, entry.contents.data(), entry.contents.size(), data[i], error))
      {
         error = entry.path + ": " + error;
         return false;
      }
      records[i].compressedSize = entry.compression == ArchiveFormat::Stored ? 0 : U32(data[i].size());
   }

   ArchiveFormat::Header header;
   header.stringTableSize = U32(strings.bytes().size());
   header.entryCount = U32(entries.size());
   U64 offset = ArchiveFormat::HeaderSize + ArchiveFormat::tablesSize(header);
   for (size_t i = 0; i < entries.size(); i++)
   {
      records[i].dataOffset = U32(offset);
      offset += data[i].size();
   }
   if (offset > U32_MAX)
   {
      error = "archive would exceed 4 GiB";
      return false;
   }

   image.assign(ArchiveFormat::HeaderSize, 0);
   ArchiveFormat::encodeHeader(header, image.data());
   image.insert(image.end(), strings.bytes().begin(), strings.bytes().end());
   for (const ArchiveFormat::EntryRecord& record : records)
   {
      U8 bytes[ArchiveFormat::EntryRecordSize];
      ArchiveFormat::encodeEntryRecord(record, bytes);
      image.insert(image.end(), bytes, bytes + sizeof(bytes));
   }
   for (const std::vector<U8>& bytes : data)
      image.insert(image.end(), bytes.begin(), bytes.end());
   return true;
}

bool writeFile(const char* path, const std::vector<U8>& bytes, std::string& error)
{
   FILE* file = std::fopen(path, "wb");
   if (!file)
   {
      error = std::string("cannot create '") + path + "': " + std::strerror(errno);
      return false;
   }
   const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
   const bool closed = std::fclose(file) == 0;
   if (!written || !closed)
   {
      error = std::string("cannot write '") + path + "'";
      return false;
   }
   return true;
}

bool readFile(const char* path, std::vector<U8>& bytes, std::string& error)
{
   FILE* file = std::fopen(path, "rb");
   if (!file)
   {
      error = std::string("cannot open '") + path + "': " + std::strerror(errno);
      return false;
   }
   bytes.clear();
   U8 block[65536];
   size_t got;
   while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
      bytes.insert(bytes.end(), block, block + got);
   const bool failed = std::ferror(file) != 0;
   std::fclose(file);
   if (failed)
   {
      error = std::string("cannot read '") + path + "'";
      return false;
   }
   return true;
}
} // namespace VraWriter
