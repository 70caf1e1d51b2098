// The vrapack command: pack a folder with per-file rules, list, extract, and
// the engine opening what it wrote.
#include "archiveTestSupport.h"

#include <cstdio>

#include "support/testSupport.h"

using namespace archiveTest;

namespace
{
// Each test works on files below the fixture's path() and sees the tool as a user does, through
// its exit code and printed text.
class VrapackToolTest : public ArchiveFixture
{
protected:
   /// Runs vrapack with the arguments; its exit code, stdout into output.
   int run(const std::string& arguments, std::string* output = nullptr)
   {
      // The line goes through a shell, so patterns with '*' need quotes in the arguments. Error
      // text is dropped and never reaches output.
      return testSupport::runCommand(std::string(VRAPACK_PATH) + " " + arguments + " 2>/dev/null", output);
   }

   // Covers a tiny file, two larger ones in subfolders and one of zero length, which must survive
   // the round trip too.
   void makeTree()
   {
      writeBytes("tree/readme.txt", bytesOf("read me"));
      writeBytes("tree/textures/a.png", makeContents(5000, true));
      writeBytes("tree/shapes/b.dts", makeContents(5000, true, 2));
      writeBytes("tree/empty.bin", {});
   }
};
} // namespace

TEST_F(VrapackToolTest, PackWithRulesListAndExtractRoundTrip)
{
   makeTree();
   // The rules override the -c default by pattern: the PNG is stored, the readme deflated, and
   // b.dts, matching neither, falls to lzma.
   ASSERT_EQ(run("pack " + path("tree") + " " + path("out.vra") + " -c lzma -r '*.png=stored' -r 'readme*=deflate'"), 0);

   std::string listing;
   ASSERT_EQ(run("list " + path("out.vra"), &listing), 0);
   // The column spacing is part of the match. Stored data shows the same size twice, 5000 and
   // 5000.
   EXPECT_NE(listing.find("stored         5000       5000  textures/a.png"), std::string::npos) << listing;
   EXPECT_NE(listing.find("deflate           7"), std::string::npos) << listing;
   EXPECT_NE(listing.find("lzma"), std::string::npos) << listing;
   EXPECT_NE(listing.find("shapes/b.dts"), std::string::npos) << listing;

   ASSERT_EQ(run("extract " + path("out.vra") + " " + path("back")), 0);
   for (const char* file : {"readme.txt", "textures/a.png", "shapes/b.dts", "empty.bin"})
   {
      std::vector<U8> original, extracted;
      std::string error;
      ASSERT_TRUE(VraWriter::readFile(path(std::string("tree/") + file).c_str(), original, error));
      ASSERT_TRUE(VraWriter::readFile(path(std::string("back/") + file).c_str(), extracted, error)) << file;
      EXPECT_EQ(original, extracted) << file;
   }

   // The resource manager finds the packed files by their paths.
   ArchiveMgr::GetShared()->AddArchiveFile(path("out").c_str());
   // Entry paths are relative to the packed folder, so the name has no "tree/" in front.
   Stream* stream = ResourceAccess::openStream("shapes/b.dts");
   ASSERT_NE(stream, nullptr);
   EXPECT_EQ(readAll(stream), makeContents(5000, true, 2));
   ResourceAccess::closeStream(stream);
}

TEST_F(VrapackToolTest, BadArgumentsAndBadArchivesFail)
{
   makeTree();
   // A command line that makes no sense exits with 2, while a sound one that fails on its files
   // exits with 1.
   EXPECT_EQ(run(""), 2);
   EXPECT_EQ(run("pack " + path("tree") + " " + path("x.vra") + " -c bzip2"), 2);
   EXPECT_EQ(run("pack " + path("nothing") + " " + path("x.vra")), 1);
   writeBytes("junk.vra", bytesOf("not an archive at all"));
   EXPECT_EQ(run("list " + path("junk.vra")), 1);
   EXPECT_EQ(run("extract " + path("missing.vra") + " " + path("out")), 1);
}

// Entry paths come from outside: extract never writes outside its folder.
TEST_F(VrapackToolTest, ExtractRefusesPathsLeavingTheFolder)
{
   // The bad entry comes first, so finding the second file afterwards proves that extraction goes
   // on past a refused entry, though the exit code still reports the failure.
   writeArchive("evil.vra", {{"../escaped.txt", bytesOf("x"), 0}, {"ok/inside.txt", bytesOf("y"), 0}});
   EXPECT_EQ(run("extract " + path("evil.vra") + " " + path("out")), 1);
   EXPECT_FALSE(std::filesystem::exists(path("escaped.txt")));
   EXPECT_TRUE(std::filesystem::exists(path("out/ok/inside.txt")));
}
