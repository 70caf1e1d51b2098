// Material lists: both file forms, the name rules, copies, and loading the
// textures of the materials through the texture manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmapTestSupport.h"
#include "core/archiveMgr.h"
#include "core/resManager.h"
#include "dgl/materialList.h"

using namespace bitmapTest;

namespace
{
// Exercises material lists at two levels. The first fixture feeds hand-built bytes to read and
// compares the return value, the names and the console text; the second writes small PNG files
// into a temporary folder and checks which texture objects a list ends up holding. namesOf
// flattens a list to strings so that one comparison covers count, order and null names. counted
// builds the length-prefixed form, both as input and as the expected output of write. Loading
// textures needs the texture manager and the registered bitmap types, which the second fixture
// sets up before each test.
std::vector<std::string> namesOf(const MaterialList& list)
{
   std::vector<std::string> names;
   for (U32 i = 0; i < list.size(); i++)
      names.push_back(list.getMaterialName(i) ? list.getMaterialName(i) : "<null>");
   return names;
}

std::vector<U8> bytesOf(const std::string& text) { return std::vector<U8>(text.begin(), text.end()); }

// Layout: a byte 1, the count in four bytes with the lowest first, then a length byte and the bare
// characters for each name. The count is passed apart from the names so that a file can promise
// more than it holds: one name "rock" with count 2 gives 1, 2, 0, 0, 0, 4 and the four letters.
std::vector<U8> counted(std::initializer_list<std::string> names, U32 count)
{
   std::vector<U8> file = {1, U8(count), U8(count >> 8), U8(count >> 16), U8(count >> 24)};
   for (const std::string& name : names)
   {
      file.push_back(U8(name.size()));
      file.insert(file.end(), name.begin(), name.end());
   }
   return file;
}

class MaterialListTest : public BitmapFixture
{
};

TEST_F(MaterialListTest, BothFileFormsGiveNamesWithoutFolders)
{
   // The names are compared for failing reads too, because entries read before the damage stay in
   // the list.
   struct Case
   {
      const char* label;
      std::vector<U8> file;
      bool reads;
      std::vector<std::string> names;
   };
   // After the 1500-letter line the next name is "rock", so the cut-off rest of a long line is
   // skipped and not taken for another name. A count of 2 over one name keeps that name, while a
   // count of 1000000 gives no name at all.
   const Case cases[] = {
      {"text: an empty line ends the list", bytesOf("rock\nsub/grass.png\n\nsand\n"), true, {"rock", "grass.png"}},
      {"text: carriage returns dropped, the end ends the list", bytesOf("a\\b\\mud\r\nstone"), true, {"mud", "stone"}},
      {"text: a first byte of 0 is an empty list", {0, 'x', '\n'}, true, {}},
      {"text: an empty first line", bytesOf("\r\nrock\n"), true, {}},
      {"text: a long line is cut", bytesOf(std::string(1500, 'n') + "\nrock\n"), true,
       {std::string(MaterialList::MaxLineLength, 'n'), "rock"}},
      {"counted", counted({"rock", "a\\b\\sand"}, 2), true, {"rock", "sand"}},
      {"counted: an empty name fails with what was read", counted({"rock", ""}, 2), false, {"rock"}},
      {"counted: a short file", counted({"rock"}, 2), false, {"rock"}},
      {"counted: a count past the file", counted({"rock"}, 1000000), false, {}},
      {"nothing at all", {}, false, {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      console.clear();
      MaterialList list;
      // An entry from before shows that read replaces the contents even when it fails: the empty
      // file must leave an empty list.
      list.push_back("left over");
      EXPECT_EQ(readFrom(c.file, [&](Stream& s) { return list.read(s); }), c.reads);
      EXPECT_EQ(namesOf(list), c.names);
      // The comparison ties the message to the result both ways, so a good file that logs damage
      // fails as well as a bad one that stays silent.
      EXPECT_EQ(console.mentions("Material list <unnamed> is damaged: "), !c.reads) << console.joined();
   }
}

TEST_F(MaterialListTest, WrittenListsReadBack)
{
   const char* names[] = {"rock", "grass"};
   MaterialList list(2, names);
   const std::vector<U8> text = written([&](Stream& s) { return list.writeText(s); });
   // The second line break after the last name makes the empty line that ends the list on reading.
   EXPECT_EQ(std::string(text.begin(), text.end()), "rock\r\ngrass\r\n\r\n");
   const std::vector<U8> file = written([&](Stream& s) { return list.write(s); });
   EXPECT_EQ(file, counted({"rock", "grass"}, 2));

   // One read call takes both forms without a hint; the very first byte already differs, 'r' in
   // the text and 1 in the counted file.
   for (const std::vector<U8>* bytes : {&text, &file})
   {
      MaterialList read;
      ASSERT_TRUE(readFrom(*bytes, [&](Stream& s) { return read.read(s); }));
      EXPECT_EQ(namesOf(read), (std::vector<std::string>{"rock", "grass"}));
   }
   MaterialList fromText;
   // readText gets the first character as an argument, for a caller that has already taken it from
   // the stream to tell the forms apart. The stream therefore starts at the 'o' of "rock".
   std::vector<U8> rest(text.begin() + 1, text.end());
   ASSERT_TRUE(readFrom(rest, [&](Stream& s) { return fromText.readText(s, text[0]); }));
   EXPECT_EQ(namesOf(fromText), (std::vector<std::string>{"rock", "grass"}));

   MaterialList longName;
   // The length has a single byte, so 300 characters have to be cut before writing. A length that
   // merely wrapped would read 300 - 256 = 44 and put the reader out of step.
   longName.push_back(std::string(300, 'q').c_str());
   MaterialList cut;
   ASSERT_TRUE(readFrom(written([&](Stream& s) { return longName.write(s); }), [&](Stream& s) { return cut.read(s); }));
   EXPECT_EQ(namesOf(cut), (std::vector<std::string>{std::string(255, 'q')})) << "a short string holds 255";
}

TEST_F(MaterialListTest, CopiesKeepNullNamesAndShareTextures)
{
   const char* names[] = {"rock", nullptr, "sand"};
   MaterialList list(3, names);
   list.setClamp(true);
   list.setTextureType(TextureType::Mesh);
   MaterialList copy(list);
   EXPECT_EQ(namesOf(copy), (std::vector<std::string>{"rock", "<null>", "sand"}));
   // This compares pointers, not text: each list needs its own storage, as the original is changed
   // and freed below.
   EXPECT_NE(copy.getMaterialName(0), list.getMaterialName(0)) << "own copies";
   EXPECT_TRUE(copy.getClamp());
   EXPECT_EQ(copy.getTextureType(), TextureType::Mesh);
   // Index 3 is one past the end and gives null.
   EXPECT_EQ(copy.getMaterialName(3), nullptr);

   list.set(1, names);
   EXPECT_EQ(namesOf(list), (std::vector<std::string>{"rock"}));
   list.free();
   EXPECT_TRUE(list.empty());
}

// ---- textures ---------------------------------------------------------------------------

class MaterialTextureTest : public BitmapFixture
{
protected:
   void SetUp() override
   {
      TextureManager::create();
      for (const BitmapFileType& type : BitmapFileTypes)
         ResourceMgr::GetShared()->RegisterType(type.extension, GBitmap::create, GBitmap::loadResource);
   }
   void TearDown() override
   {
      TextureManager::shutdown();
      // The shared managers outlive a single test, so each test drops them and the next one starts
      // without cached files or types.
      ResourceMgr::ReleaseShared();
      ArchiveMgr::ReleaseShared();
   }

   /// A 2x2 PNG texture file under the folder.
   std::string putTexture(const std::string& relative)
   {
      // The pixels are left as they are, since the tests look only at the size and the identity of
      // a texture.
      GBitmap bitmap(2, 2);
      const std::string path = folder.file(relative);
      EXPECT_TRUE(testSupport::writeFile(path, written([&](Stream& s) { return bitmap.writePNG(s); })));
      return path;
   }

   testSupport::TempFolder folder;
};

TEST_F(MaterialTextureTest, LoadFindsEachTextureInThePathOrAbove)
{
   putTexture("shapes/box/rock.png");
   putTexture("shapes/sand.png");
   // With shapes/box as the path, "rock" lies in the folder itself and "sand" only in its parent.
   const char* names[] = {"rock", "", "sand"};
   MaterialList list(3, names);
   const std::string path = folder.file("shapes/box");
   EXPECT_TRUE(list.load(path.c_str())) << "an empty name needs no texture";
   ASSERT_TRUE(list.getMaterial(0));
   EXPECT_EQ(list.getMaterial(0).getWidth(), 2u);
   EXPECT_TRUE(list.getMaterial(2)) << "found one folder up";
   EXPECT_FALSE(list.getMaterial(1));

   TextureObject* rock = list.getMaterial(0).getObject();
   // The count is taken as a baseline, so the checks below measure just what a second load, a copy
   // and a release add or remove.
   const U32 references = rock->refCount;
   EXPECT_TRUE(list.load(path.c_str()));
   EXPECT_EQ(list.getMaterial(0).getObject(), rock) << "a held texture is not loaded again";
   EXPECT_EQ(rock->refCount, references);

   MaterialList copy(list);
   EXPECT_EQ(copy.getMaterial(0).getObject(), rock);
   EXPECT_EQ(rock->refCount, references + 1);
   // Only the copy's handle goes; the original list still holds the texture, which brings the
   // count back to the baseline.
   copy.releaseTextures();
   EXPECT_EQ(rock->refCount, references);
   EXPECT_EQ(namesOf(copy), (std::vector<std::string>{"rock", "", "sand"})) << "names stay";

   MaterialList missing;
   missing.push_back("clay");
   EXPECT_FALSE(missing.load(path.c_str()));
   MaterialList emptyName;
   emptyName.push_back("");
   EXPECT_TRUE(emptyName.load(path.c_str()));
   MaterialList tooLong;
   tooLong.push_back(std::string(MaterialList::MaxTextureNameLength, 'x').c_str());
   EXPECT_FALSE(tooLong.load(path.c_str())) << "never cut into another name";
}

TEST_F(MaterialTextureTest, BitmapsAndHandlesJoinAList)
{
   MaterialList list;
   // The list takes the bitmap over, so the test does not delete it. The returned index is the
   // slot to ask for the material.
   const U32 index = list.push_back("painted", new GBitmap(4, 4), TextureType::Bitmap);
   ASSERT_TRUE(list.getMaterial(index));
   EXPECT_EQ(list.getMaterial(index).getWidth(), 4u);
   // Adding by handle shares the texture object under a second name instead of making another
   // texture.
   const U32 shared = list.push_back(list.getMaterial(index), "again");
   EXPECT_EQ(list.getMaterial(shared).getObject(), list.getMaterial(index).getObject());
   EXPECT_EQ(namesOf(list), (std::vector<std::string>{"painted", "again"}));
}

TEST_F(MaterialTextureTest, DmlResourcesReadTheTextForm)
{
   ResourceMgr::GetShared()->RegisterType(".dml", MaterialList::create, MaterialList::loadResource);
   const std::string text = folder.file("sky.dml");
   ASSERT_TRUE(testSupport::writeFile(text, std::string("front\nback\n")));
   MaterialList* list = dynamic_cast<MaterialList*>(ResourceAccess::load(text.c_str()));
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"front", "back"}));

   // A counted file read as text: its first byte 1 is a character of the first name.
   const std::string countedPath = folder.file("counted.dml");
   // The count 0x0A0A0A0A is four line feeds in the file. Read as text, the first one ends the
   // name "\x01" and the second makes an empty line, which ends the list before "ab" is reached.
   ASSERT_TRUE(testSupport::writeFile(countedPath, counted({"ab"}, 0x0A0A0A0A)));
   MaterialList* asText = dynamic_cast<MaterialList*>(ResourceAccess::load(countedPath.c_str()));
   ASSERT_NE(asText, nullptr);
   EXPECT_EQ(namesOf(*asText), (std::vector<std::string>{"\x01"}));
}
} // namespace
