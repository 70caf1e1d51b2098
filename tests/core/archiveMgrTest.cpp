// The archive manager over archive files written by our writer.
#include "archiveTestSupport.h"

using namespace archiveTest;

namespace
{
// Adds to the fixture a standard set of entries and a way to read one back through the shared
// manager. The fixture releases that manager after each test, so archives added by one test do not
// reach the next.
class ArchiveMgrTest : public ArchiveFixture
{
protected:
   ArchiveMgr* mgr() { return ArchiveMgr::GetShared(); }

   std::vector<U8> readEntry(const char* path)
   {
      // The stream is the caller's to delete. A failed open is recorded with EXPECT_NE because an
      // ASSERT cannot be used in a function that returns a value; readAll then yields an empty
      // vector for the null stream, and deleting null does nothing.
      Stream* stream = mgr()->OpenStream(path);
      EXPECT_NE(stream, nullptr) << path;
      std::vector<U8> bytes = readAll(stream);
      delete stream;
      return bytes;
   }

   // Four entries that cover stored, deflated, LZMA and zero-length data. Tests rely on the count
   // of 4 and on the exact paths, so a change here has to be carried over to them.
   std::vector<VraWriter::InputEntry> oneOfEach()
   {
      return {
         {"readme.txt", bytesOf("read me"), ArchiveFormat::Stored},
         {"textures/a.png", makeContents(70000, true), ArchiveFormat::Deflate},
         {"shapes/b.dts", makeContents(30000, true, 5), ArchiveFormat::LZMA},
         {"empty/zero.bin", {}, ArchiveFormat::Stored},
      };
   }
};
} // namespace

TEST_F(ArchiveMgrTest, EveryCompressionOpensWithItsContents)
{
   const std::vector<VraWriter::InputEntry> entries = oneOfEach();
   mgr()->AddArchiveFile(writeArchive("data.vra", entries).c_str());
   EXPECT_EQ(mgr()->getEntries()->getCount(), entries.size());
   for (const VraWriter::InputEntry& entry : entries)
   {
      SCOPED_TRACE(entry.path);
      EXPECT_TRUE(mgr()->HasFile(entry.path.c_str()));
      EXPECT_EQ(readEntry(entry.path.c_str()), entry.contents);
   }
   // Lookup ignores case: the archive lists this entry as textures/a.png.
   EXPECT_TRUE(mgr()->HasFile("TEXTURES/A.PNG"));
   EXPECT_FALSE(mgr()->HasFile("textures/missing.png"));
   EXPECT_EQ(mgr()->OpenStream("textures/missing.png"), nullptr);
   EXPECT_EQ(mgr()->OpenStream(""), nullptr);
   EXPECT_EQ(mgr()->OpenStream(nullptr), nullptr);
   // A path that is missing, empty or null gives a null stream without an error on the console.
   EXPECT_TRUE(consoleErrors().empty());
}

TEST_F(ArchiveMgrTest, EmptyStoredEntryOpensAsAnEmptyStream)
{
   mgr()->AddArchiveFile(writeArchive("data.vra", oneOfEach()).c_str());
   Stream* stream = mgr()->OpenStream("empty/zero.bin");
   ASSERT_NE(stream, nullptr);
   EXPECT_EQ(stream->getStreamSize(), 0u);
   EXPECT_TRUE(stream->hasCapability(Stream::StreamCanRead));
   U8 byte;
   EXPECT_FALSE(stream->read(1, &byte));
   delete stream;
}

TEST_F(ArchiveMgrTest, NameWithoutSuffixFindsTheVraFileAndRecordsIt)
{
   writeArchive("pack.vra", oneOfEach());
   mgr()->AddArchiveFile(path("pack").c_str());
   // The slot records the file name that was found, with its suffix and without its folder, not
   // the name that was passed in.
   EXPECT_STREQ(mgr()->getArchiveFileName(0), "pack.vra");
   EXPECT_EQ(readEntry("readme.txt"), bytesOf("read me"));
}

TEST_F(ArchiveMgrTest, TheSameArchiveTwiceLoadsOnce)
{
   const std::string file = writeArchive("data.vra", oneOfEach());
   mgr()->AddArchiveFile(file.c_str());
   mgr()->AddArchiveFile(file.c_str());
   EXPECT_EQ(mgr()->getEntries()->getCount(), 4u);
   // Slot 1 staying free shows that the second call took no slot; the entry count alone says
   // nothing about slots.
   EXPECT_EQ(mgr()->getArchiveFileName(1), nullptr);
}

TEST_F(ArchiveMgrTest, AThirtyThirdArchiveIsIgnored)
{
   // There are 32 slots, 0 to 31. The archive for i = 31 takes the last one, and the one for i =
   // 32 is turned away along with its single entry, so the count stops at 32.
   for (int i = 0; i < 33; i++)
   {
      const std::string name = "a" + std::to_string(i) + ".vra";
      mgr()->AddArchiveFile(writeArchive(name, {{"file" + std::to_string(i), bytesOf("x"), 0}}).c_str());
   }
   EXPECT_EQ(mgr()->getEntries()->getCount(), 32u);
   EXPECT_TRUE(mgr()->HasFile("file31"));
   EXPECT_FALSE(mgr()->HasFile("file32"));
}

TEST_F(ArchiveMgrTest, TheArchiveAddedLastWinsForTheSamePath)
{
   mgr()->AddArchiveFile(writeArchive("first.vra", {{"shared/x.txt", bytesOf("first"), 0}}).c_str());
   // The two paths differ in case and the two entries in compression, so the later archive has to
   // replace the earlier entry as a whole and not just its data position.
   mgr()->AddArchiveFile(writeArchive("second.vra", {{"Shared/X.txt", bytesOf("second"), 1}}).c_str());
   EXPECT_EQ(readEntry("shared/x.txt"), bytesOf("second"));
}

// Each open of the other archive reselects it; a stored stream opened
// earlier keeps reading its own archive.
TEST_F(ArchiveMgrTest, StreamsStayValidWhileAnotherArchiveIsRead)
{
   // Noise rather than repeating text, so that a read resumed at the wrong offset or in the wrong
   // archive does not match by chance.
   const std::vector<U8> big = makeContents(20000, false, 9);
   mgr()->AddArchiveFile(writeArchive("a.vra", {{"a/one.bin", big, 0}, {"a/two.txt", bytesOf("two"), 0}}).c_str());
   mgr()->AddArchiveFile(writeArchive("b.vra", {{"b/one.txt", bytesOf("bee"), 0}}).c_str());

   Stream* held = mgr()->OpenStream("a/one.bin");
   ASSERT_NE(held, nullptr);
   std::vector<U8> firstHalf(10000);
   ASSERT_TRUE(held->read(10000, firstHalf.data()));
   for (int round = 0; round < 3; round++)
   {
      EXPECT_EQ(readEntry("b/one.txt"), bytesOf("bee"));
      EXPECT_EQ(readEntry("a/two.txt"), bytesOf("two"));
   }
   // Leaves b.vra as the archive used last, so the held stream has to resume at byte 10000 of its
   // own entry while the other archive is the current one.
   EXPECT_EQ(readEntry("b/one.txt"), bytesOf("bee"));
   std::vector<U8> secondHalf(10000);
   ASSERT_TRUE(held->read(10000, secondHalf.data()));
   firstHalf.insert(firstHalf.end(), secondHalf.begin(), secondHalf.end());
   EXPECT_EQ(firstHalf, big);
   delete held;
}

TEST_F(ArchiveMgrTest, MissingArchivesAreSkippedSilentlyAndBadOnesWithAnError)
{
   mgr()->AddArchiveFile(path("nothing-here").c_str());
   mgr()->AddArchiveFile("");
   mgr()->AddArchiveFile(nullptr);
   EXPECT_TRUE(consoleErrors().empty());

   std::vector<U8> image = buildImage(oneOfEach());
   // Overwrites the first four bytes of the header, which hold the magic number; the rest of the
   // image stays well formed.
   writeU32(image, 0, 0xDEADBEEF);
   mgr()->AddArchiveFile(writeBytes("bad.vra", image).c_str());
   EXPECT_TRUE(errorMentions("bad magic"));
   EXPECT_TRUE(errorMentions("bad.vra"));
   EXPECT_EQ(mgr()->getEntries()->getCount(), 0u);
   EXPECT_EQ(mgr()->getArchiveFileName(0), nullptr); // the slot stays free

   mgr()->AddArchiveFile(writeArchive("good.vra", oneOfEach()).c_str());
   EXPECT_STREQ(mgr()->getArchiveFileName(0), "good.vra");
}

TEST_F(ArchiveMgrTest, UnknownCompressionIsReportedWithEntryAndArchive)
{
   std::vector<U8> image = buildImage({{"odd/thing.bin", bytesOf("zz"), 0}});
   // The field is patched after the image is built, so the tables stay readable and the archive
   // still loads. The bad value shows up when the entry is opened.
   writeU32(image, entryFieldAt(image, 0, CompressionField), 9);
   const std::string file = writeBytes("odd.vra", image);
   mgr()->AddArchiveFile(file.c_str());
   EXPECT_EQ(mgr()->OpenStream("odd/thing.bin"), nullptr);
   const std::string expected =
      "ArchiveMgr::OpenStream: Unknown compression for 'odd/thing.bin' in archive '" + mDir + "/odd.vra'";
   EXPECT_TRUE(errorMentions(expected)) << expected;
}

TEST_F(ArchiveMgrTest, TruncatedCompressedEntryFailsToOpen)
{
   std::vector<U8> image = buildImage({{"cut.bin", makeContents(40000, false), ArchiveFormat::Deflate},
                                       {"lz.bin", makeContents(40000, false), ArchiveFormat::LZMA}});
   // Both entries claim fewer compressed bytes than their streams need.
   for (U32 i = 0; i < 2; i++)
      writeU32(image, entryFieldAt(image, i, CompressedField), readU32(image, entryFieldAt(image, i, CompressedField)) / 3);
   mgr()->AddArchiveFile(writeBytes("cut.vra", image).c_str());
   for (const char* entry : {"cut.bin", "lz.bin"})
   {
      // Drops the messages of the previous entry, so each pass checks the errors of its own open.
      clearConsole();
      EXPECT_EQ(mgr()->OpenStream(entry), nullptr);
      EXPECT_TRUE(errorMentions(std::string("cannot read '") + entry + "'"));
   }
}

TEST_F(ArchiveMgrTest, TheArchiveFileVanishingMakesOpensFailCleanly)
{
   const std::string file = writeArchive("gone.vra", oneOfEach());
   mgr()->AddArchiveFile(file.c_str());
   // The entry tables are already in memory, so the entry is still known, but its data has to come
   // from the file and the open fails.
   std::filesystem::remove(file);
   EXPECT_EQ(mgr()->OpenStream("readme.txt"), nullptr);
   Stream* empty = mgr()->OpenStream("empty/zero.bin"); // needs no file
   EXPECT_NE(empty, nullptr);
   delete empty;
   // Once the file is back, the next open finds it again.
   writeArchive("gone.vra", oneOfEach());
   EXPECT_EQ(readEntry("readme.txt"), bytesOf("read me"));
}

TEST_F(ArchiveMgrTest, SelectArchiveRefusesSlotsOutOfRangeOrFree)
{
   // Slot 32 is one past the last, and slot 0 is in range but still free.
   EXPECT_FALSE(mgr()->SelectArchive(32));
   EXPECT_FALSE(mgr()->SelectArchive(0));
   mgr()->AddArchiveFile(writeArchive("data.vra", oneOfEach()).c_str());
   EXPECT_TRUE(mgr()->SelectArchive(0));
   // Selecting the archive that is already current succeeds as well.
   EXPECT_TRUE(mgr()->SelectArchive(0));
}
