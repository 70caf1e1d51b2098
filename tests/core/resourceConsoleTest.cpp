// The console functions of the resource and archive managers.
#include "archiveTestSupport.h"

#include "platform/platform.h"

using namespace archiveTest;

namespace
{
class Plain : public ResourceObj
{
};

class ResourceConsoleTest : public ArchiveFixture
{
protected:
   static void SetUpTestSuite()
   {
      // The framework may set the suite up again when tests are repeated in one process; the flag
      // keeps the console from being initialised twice.
      static bool started = false;
      if (started)
         return;
      started = true;
      // What the console writes goes to a private home.
      static char home[] = "/tmp/resourceConsoleXXXXXX";
      // mkdtemp replaces the X's in place, which is why the name is a writable array. If it fails,
      // HOME stays as it was.
      if (mkdtemp(home))
         setenv("HOME", home, 1);
      StringTable::create();
      Con::init();
   }

   // The first item is the function's name and the rest its arguments. A null result becomes an
   // empty string, so callers can compare or convert it freely.
   static std::string call(std::vector<const char*> argv)
   {
      const char* result = Con::execute(S32(argv.size()), argv.data());
      return result ? result : "";
   }

   /// Registers a resource; keep true leaves the test holding a reference too.
   static ResourceObj* registerResource(const char* path, bool keep)
   {
      Plain* r = new Plain;
      r->SetPath(path);
      ResourceMgr::GetShared()->Insert(r);
      // The count is 2 after Insert, so this leaves the dictionary's reference alone. The returned
      // pointer is then only borrowed and dies with the next purge.
      if (!keep)
         RefCountedObj::Release(r);
      return r;
   }
};
} // namespace

TEST_F(ResourceConsoleTest, SetModPathsAddsEveryItemAndSkipsEmptyOnes)
{
   const std::string a = writeArchive("a.vra", {{"from/a.txt", bytesOf("a"), 0}});
   const std::string b = writeArchive("b.vra", {{"from/b.txt", bytesOf("b"), 0}});
   // The doubled separator makes an empty item in the middle; finding the second archive shows
   // that parsing goes on past it.
   const std::string list = a + ";;" + b;
   call({"setModPaths", list.c_str()});
   EXPECT_TRUE(ArchiveMgr::GetShared()->HasFile("from/a.txt"));
   EXPECT_TRUE(ArchiveMgr::GetShared()->HasFile("from/b.txt"));

   const std::string c = writeArchive("c.vra", {{"from/c.txt", bytesOf("c"), 0}});
   call({"AddArchive", path("c").c_str()}); // the suffix is found
   EXPECT_TRUE(ArchiveMgr::GetShared()->HasFile("from/c.txt"));
}

TEST_F(ResourceConsoleTest, ListingsCountReferencesWithoutTheirOwn)
{
   ResourceObj* held = registerResource("dir/held.rtx", true);
   registerResource("bare.rtx", false);
   const std::string listing = path("listing.txt");
   call({"PrintResources", listing.c_str()});
   // A resource without a directory is listed with a leading slash. A count of 1, the dictionary's
   // own, is what the total calls unreferenced.
   std::vector<std::string> expected = {"Resources:", "2 reference(s) to dir/held.rtx", "1 reference(s) to /bare.rtx",
                                        "2 resources, 1 unreferenced"};
   std::vector<std::string> printed = consolePrints();
   // The heading and the total stay outside the sort, so their places are still checked.
   std::sort(printed.begin() + 1, printed.end() - 1); // bucket order is the hash's
   std::sort(expected.begin() + 1, expected.end() - 1);
   EXPECT_EQ(printed, expected);
   std::vector<U8> file;
   std::string error;
   ASSERT_TRUE(VraWriter::readFile(listing.c_str(), file, error));
   EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
   EXPECT_NE(std::string(file.begin(), file.end()).find("2 resources, 1 unreferenced\n"), std::string::npos);

   clearConsole();
   call({"PrintUnreferencedResources"});
   EXPECT_EQ(consolePrints(), (std::vector<std::string>{"Unreferenced Resources:", "1 reference to /bare.rtx",
                                                        "2 resources, 1 unreferenced"}));

   EXPECT_TRUE(dAtob(call({"isFileLoaded", "BARE.rtx"}).c_str()));
   call({"PurgeResources"});
   EXPECT_FALSE(dAtob(call({"isFileLoaded", "bare.rtx"}).c_str()));
   EXPECT_TRUE(dAtob(call({"isFileLoaded", "dir/held.rtx"}).c_str()));
   // The purge left this one alone because of the test's reference, which is given back here.
   RefCountedObj::Release(held);
}
