// The ".vra" table reader on in-memory images built by our writer.
#include "archiveTestSupport.h"

using namespace archiveTest;

namespace
{
// One entry per compression, with no directory, one level and two levels. The tests address
// entries by position, so the order matters: entry 0 must stay stored and entries 1 and 2
// compressed.
std::vector<VraWriter::InputEntry> sampleEntries()
{
   return {
      {"readme.txt", bytesOf("hello"), ArchiveFormat::Stored},
      {"textures/a.png", makeContents(3000, true), ArchiveFormat::Deflate},
      {"textures/sub/b.dts", makeContents(2000, true), ArchiveFormat::LZMA},
   };
}

class ArchiveFormatTest : public ArchiveFixture
{
};
} // namespace

TEST_F(ArchiveFormatTest, WriterOutputReadsBackWithPathsSizesAndCompressions)
{
   const std::vector<U8> image = buildImage(sampleEntries());
   EXPECT_EQ(readU32(image, 0), ArchiveFormat::Magic);
   EXPECT_EQ(readU32(image, 4), ArchiveFormat::Version);

   std::vector<ArchiveFormat::Entry> entries;
   // Stops the test on failure, since the checks below index three entries.
   ASSERT_TRUE(ArchiveFormat::readArchive(image.data(), image.size(), entries, "sample"));
   ASSERT_EQ(entries.size(), 3u);
   EXPECT_STREQ(entries[0].path, "readme.txt"); // empty directory: the name alone
   EXPECT_STREQ(entries[1].path, "textures/a.png");
   EXPECT_STREQ(entries[2].path, "textures/sub/b.dts");
   EXPECT_EQ(entries[0].compression, U32(ArchiveFormat::Stored));
   EXPECT_EQ(entries[1].compression, U32(ArchiveFormat::Deflate));
   EXPECT_EQ(entries[2].compression, U32(ArchiveFormat::LZMA));
   EXPECT_EQ(entries[1].uncompressedSize, 3000u);
   EXPECT_LT(entries[1].compressedSize, 3000u);
   // Stored bytes lie at the entry's offset, unchanged.
   EXPECT_EQ(std::string(image.begin() + entries[0].dataOffset, image.begin() + entries[0].dataOffset + 5), "hello");
   EXPECT_TRUE(consoleErrors().empty());
}

// The full path would be 400 + 1 + 300 = 701 characters. Cut to 511, it keeps the whole directory
// and slash (401) and the first 110 characters of the name. The buffer has one more byte for the
// ending zero.
TEST_F(ArchiveFormatTest, EntryPathsAreCutTo511Characters)
{
   char out[ArchiveFormat::MaxPathLength + 1];
   const std::string directory(400, 'd');
   const std::string name(300, 'n');
   ArchiveFormat::joinEntryPath(out, directory.c_str(), name.c_str());
   EXPECT_EQ(std::string(out).size(), ArchiveFormat::MaxPathLength);
   EXPECT_EQ(std::string(out).substr(0, 401), directory + "/");
}

// Each malformed archive is refused whole with a console error that says why.
TEST_F(ArchiveFormatTest, MalformedTablesAreRefusedWithAClearError)
{
   // Each case damages a valid image in one way and names a piece of the message it must cause, so
   // a refusal for a different reason also fails.
   struct Case
   {
      const char* what;
      // A plain function pointer, so the lambdas in the table can't capture anything. They take
      // what they need from the image itself.
      void (*damage)(std::vector<U8>&);
      const char* error;
   };
   // In the header, byte 8 holds the size of the string table and byte 12 the number of entries.
   // The damage is worked out from the image's own size and fields where possible, so it stays
   // just out of range if the sample entries change.
   const Case cases[] = {
      {"bad magic", [](std::vector<U8>& b) { writeU32(b, 0, 0x12345678); }, "bad magic"},
      {"bad version", [](std::vector<U8>& b) { writeU32(b, 4, 0x20000); }, "unsupported version"},
      {"header cut short", [](std::vector<U8>& b) { b.resize(10); }, "too short"},
      {"string table past the file", [](std::vector<U8>& b) { writeU32(b, 8, U32(b.size())); }, "run past the end"},
      {"huge entry count", [](std::vector<U8>& b) { writeU32(b, 12, 0xFFFFFFFFu); }, "run past the end"},
      {"tables cut off", [](std::vector<U8>& b) { b.resize(entryRecordAt(b, 2) + 10); }, "run past the end"},
      {"name outside the string table",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 1, NameField), readU32(b, 8)); }, "outside the string table"},
      {"directory far outside",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 1, DirectoryField), 0xFFFFFFF0u); },
       "outside the string table"},
      {"unterminated last string",
       [](std::vector<U8>& b) { b[ArchiveFormat::HeaderSize + readU32(b, 8) - 1] = 'x'; }, "outside the string table"},
      {"data offset beyond the file",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 0, DataOffsetField), U32(b.size())); }, "past the end"},
      {"stored size beyond the file",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 0, UncompressedField), U32(b.size())); }, "past the end"},
      {"compressed size beyond the file",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 2, CompressedField), 0xFFFFFFFFu); }, "past the end"},
      {"offset plus size wraps 32 bits",
       [](std::vector<U8>& b) {
          // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like an end well inside
          // the file. The reader must compare without that wrap.
          writeU32(b, entryFieldAt(b, 0, DataOffsetField), 0xFFFFFFF0u);
          writeU32(b, entryFieldAt(b, 0, UncompressedField), 0x20u);
       },
       "past the end"},
      {"huge declared contents",
       [](std::vector<U8>& b) { writeU32(b, entryFieldAt(b, 1, UncompressedField), 0xFFFFFFFFu); }, "allowed"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // A fresh image for each case, so that damage doesn't add up.
      std::vector<U8> image = buildImage(sampleEntries());
      c.damage(image);
      // Without this, a message from an earlier case could satisfy the checks below.
      clearConsole();
      std::vector<ArchiveFormat::Entry> entries;
      EXPECT_FALSE(ArchiveFormat::readArchive(image.data(), image.size(), entries, "broken.vra"));
      EXPECT_TRUE(errorMentions(c.error));
      // The name handed to readArchive must appear in the error, so a user can tell which archive
      // was refused.
      EXPECT_TRUE(errorMentions("broken.vra"));
   }
}

// The number is kept as it stands and the other entries stay listed, so code that opens an entry
// has to deal with unknown values itself.
TEST_F(ArchiveFormatTest, UnknownCompressionStillLoadsTheTable)
{
   std::vector<U8> image = buildImage(sampleEntries());
   writeU32(image, entryFieldAt(image, 0, CompressionField), 7);
   std::vector<ArchiveFormat::Entry> entries;
   ASSERT_TRUE(ArchiveFormat::readArchive(image.data(), image.size(), entries, "odd"));
   EXPECT_EQ(entries[0].compression, 7u);
}

TEST_F(ArchiveFormatTest, CompressionNamesRoundTrip)
{
   for (U32 c = 0; c < ArchiveFormat::CompressionCount; c++)
   {
      // Starts at a value that is no compression, so a lookup that returns true without storing a
      // result is caught.
      U32 back = 99;
      ASSERT_TRUE(ArchiveFormat::compressionFromName(ArchiveFormat::compressionName(c), back));
      EXPECT_EQ(back, c);
   }
   U32 parsed;
   EXPECT_TRUE(ArchiveFormat::compressionFromName("LZMA", parsed));
   EXPECT_FALSE(ArchiveFormat::compressionFromName("bzip2", parsed));
   // An unknown number gives null and not a placeholder text, so callers must check before
   // printing it.
   EXPECT_EQ(ArchiveFormat::compressionName(3), nullptr);
}
