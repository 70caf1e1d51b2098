// The resource types the start-up registers read real files.
#include <gtest/gtest.h>

#include "core/archiveMgr.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "game/startupServices.h"
#include "support/testSupport.h"

namespace
{
class StartupResourcesTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      testSupport::startConsole();
      resetStartupServices();
      startupServices().registerResourceTypes(ResourceMgr::GetShared());
   }
   // Both shared managers go after each test, so that the types and files of one test do not reach
   // the next.
   void TearDown() override
   {
      ResourceMgr::ReleaseShared();
      ArchiveMgr::ReleaseShared();
   }

   std::string put(const std::string& name, const std::vector<U8>& bytes)
   {
      const std::string path = folder.file(name);
      EXPECT_TRUE(testSupport::writeFile(path, bytes));
      return path;
   }

   // As a member the folder outlives TearDown, so the managers are released before the files go.
   // Each test has a fixture, and so a folder, of its own.
   testSupport::TempFolder folder;
};

// The written file must fit into 4096 bytes, ample for the two pixels used here; the buffer is
// then cut to the stream's end position.
std::vector<U8> bytesOf(const GBitmap& bitmap, bool (GBitmap::*write)(Stream&) const)
{
   std::vector<U8> buffer(4096);
   MemStream stream(U32(buffer.size()), buffer.data());
   EXPECT_TRUE((bitmap.*write)(stream));
   buffer.resize(stream.getPosition());
   return buffer;
}

TEST_F(StartupResourcesTest, BitmapFilesLoadAsBitmaps)
{
   GBitmap source(2, 1, false, TextureFormat::RGB);
   const U8 pixels[] = {10, 20, 30, 40, 50, 60};
   std::copy(std::begin(pixels), std::end(pixels), source.pixels);
   const std::string dbm = put("art/a.dbm", bytesOf(source, &GBitmap::writeDbm));
   const std::string bmp = put("art/b.bmp", bytesOf(source, &GBitmap::writeBmp));
   // BMP keeps blue first, so equal pixels also show that the channel order is restored on
   // loading.
   for (const std::string& path : {dbm, bmp})
   {
      SCOPED_TRACE(path);
      GBitmap* loaded = dynamic_cast<GBitmap*>(ResourceAccess::load(path.c_str()));
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->width, 2u);
      EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), loaded->pixels));
   }
   EXPECT_EQ(ResourceAccess::load(put("fonts/x.fnt", {1, 2, 3}).c_str()), nullptr) << "a damaged font is refused";
}

TEST_F(StartupResourcesTest, MaterialListFilesLoadAsMaterialLists)
{
   const std::string text = "front\nsky/back\n";
   const std::string path = put("sky/day.dml", std::vector<U8>(text.begin(), text.end()));
   MaterialList* list = dynamic_cast<MaterialList*>(ResourceAccess::load(path.c_str()));
   ASSERT_NE(list, nullptr);
   // Exactly two entries: the newline at the end of the text adds no empty third one.
   ASSERT_EQ(list->size(), 2u);
   EXPECT_STREQ(list->getMaterialName(0), "front");
   // The folder part of "sky/back" is dropped from the material's name.
   EXPECT_STREQ(list->getMaterialName(1), "back");
}
} // namespace
