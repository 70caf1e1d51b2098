// Shared set-up of the resource, archive and compressed-stream tests:
// a private temporary folder, fixture archives built with the vrapack
// writer, and the console capture of tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "support/testSupport.h"
#include "vraWriter.h"

namespace archiveTest
{
inline std::vector<U8> bytesOf(const std::string& text)
{
   return std::vector<U8>(text.begin(), text.end());
}

/// Deterministic filler: compressible text or noise.
inline std::vector<U8> makeContents(size_t size, bool compressible, U32 seed = 1)
{
   std::vector<U8> bytes(size);
   U32 state = seed;
   for (size_t i = 0; i < size; i++)
   {
      state = state * 1664525u + 1013904223u;
      bytes[i] = compressible ? U8("the quick brown fox "[(i + (state >> 28)) % 20]) : U8(state >> 24);
   }
   return bytes;
}

inline std::vector<U8> buildImage(const std::vector<VraWriter::InputEntry>& entries)
{
   std::vector<U8> image;
   std::string error;
   EXPECT_TRUE(VraWriter::buildArchive(entries, image, error)) << error;
   return image;
}

inline U32 readU32(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | (U32(bytes[at + 1]) << 8) | (U32(bytes[at + 2]) << 16) | (U32(bytes[at + 3]) << 24);
}

inline void writeU32(std::vector<U8>& bytes, size_t at, U32 value)
{
   for (int i = 0; i < 4; i++)
      bytes[at + i] = U8(value >> (8 * i));
}

/// Byte offset of entry i's record in an archive image.
inline size_t entryRecordAt(const std::vector<U8>& image, U32 i)
{
   return ArchiveFormat::HeaderSize + readU32(image, 8) + size_t(i) * ArchiveFormat::EntryRecordSize;
}

/// Byte offset of a field of entry i's record (fieldIndex in EntryFields order).
inline size_t entryFieldAt(const std::vector<U8>& image, U32 i, U32 fieldIndex)
{
   return entryRecordAt(image, i) + fieldIndex * 4;
}

enum EntryField
{
   DirectoryField,
   NameField,
   CompressionField,
   DataOffsetField,
   UncompressedField,
   CompressedField
};

/// String table, frame allocator, console capture and a fresh temporary
/// folder; the shared managers are released after each test.
class ArchiveFixture : public ::testing::Test
{
protected:
   void SetUp() override
   {
      StringTable::create();
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
   }

   void TearDown() override
   {
      ResourceMgr::ReleaseShared();
      ArchiveMgr::ReleaseShared();
   }

   /// Errors printed since the test began or the last clearConsole().
   std::vector<std::string> consoleErrors() const { return mConsole.at(ConsoleLevelError); }
   /// Lines printed at the normal level.
   std::vector<std::string> consolePrints() const { return mConsole.at(ConsoleLevelNormal); }
   /// True when some captured error contains the text.
   bool errorMentions(const std::string& text) const
   {
      for (const std::string& line : consoleErrors())
         if (line.find(text) != std::string::npos)
            return true;
      return false;
   }
   void clearConsole() { mConsole.clear(); }

   /// Absolute path of a file in the temporary folder.
   std::string path(const std::string& name) const { return mDir + "/" + name; }

   std::string writeArchive(const std::string& name, const std::vector<VraWriter::InputEntry>& entries)
   {
      return writeBytes(name, buildImage(entries));
   }

   std::string writeBytes(const std::string& name, const std::vector<U8>& bytes)
   {
      std::string error;
      const std::string full = path(name);
      std::filesystem::create_directories(std::filesystem::path(full).parent_path());
      EXPECT_TRUE(VraWriter::writeFile(full.c_str(), bytes, error)) << error;
      return full;
   }

   testSupport::ConsoleCapture mConsole;
   testSupport::TempFolder mFolder{"archive_test"};
   const std::string mDir = mFolder.path().string();
};

/// Reads a whole stream; empty on a failed read.
inline std::vector<U8> readAll(Stream* stream)
{
   std::vector<U8> bytes(stream ? stream->getStreamSize() : 0);
   if (stream && !bytes.empty() && !stream->read(U32(bytes.size()), bytes.data()))
      bytes.clear();
   return bytes;
}
} // namespace archiveTest
