// The texture manager: sharing by name, the folder walk, handles, kept-loaded
// textures, zombify and resurrect, callbacks, bump textures, statistics and
// the console functions, over the recording GL table.
#include "textureTestSupport.h"

#include "console/console.h"
#include "platform/platformFile.h"

using namespace textureTest;

namespace
{
// Empty on purpose: gtest names the suite after the fixture class, while the set-up and tear-down
// come from TextureTest, so each test here starts with a new texture manager and an empty console
// capture.
class TextureManagerTest : public TextureTest
{
};

// Runs a console function with argv[0] as its name and the rest as its arguments. A null result
// becomes "", since a std::string must not be built from a null pointer.
std::string call(std::vector<const char*> argv)
{
   const char* result = Con::execute(S32(argv.size()), argv.data());
   return result ? result : "";
}

// Asks for the same texture twice under names that differ in case and extension, and reads the
// order of file types off the one path the reader logged.
TEST_F(TextureManagerTest, NamesFoldCaseAndDropTheirExtension)
{
   // Which file a load reads: the first of .dds, .png, .jpg and the bare name.
   struct Row
   {
      std::vector<const char*> files;
      // The file expected to be opened, whatever extension the request carried: row 3 asks for
      // Foo.PNG and gets Foo.dds, row 4 gets Foo.jpg.
      const char* read;
   };
   const Row rows[] = {
      {{"Foo.png"}, "Foo.png"},
      {{"Foo.jpg", "Foo.png"}, "Foo.png"},
      {{"Foo.dds", "Foo.png", "Foo.jpg"}, "Foo.dds"},
      {{"Foo.jpg"}, "Foo.jpg"},
   };
   for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
   {
      // A folder for each row keeps the files of the rows before out of the search; otherwise
      // Foo.png from row 0 would win over Foo.jpg in the last row.
      const std::string folder = testFolder() + "/row" + std::to_string(i) + "/ui/";
      for (const char* file : rows[i].files)
         writeBitmapFile(folder + file, 4, 4, TextureFormat::RGB, 1);
      readPaths().clear();
      TextureRef first((folder + "Foo.PNG").c_str(), TextureType::Bitmap);
      TextureRef second((folder + "foo").c_str(), TextureType::Bitmap);
      // Asserted, not expected, because the checks below go through the handle to the object.
      ASSERT_FALSE(first.isNull()) << i;
      EXPECT_EQ(first.getObject(), second.getObject()) << i;
      EXPECT_EQ(first->refCount, 2u) << i;
      // Also guards the index [0] below, which would run off an empty list if nothing had been
      // read.
      ASSERT_EQ(readPaths().size(), 1u) << "the second load is a dictionary hit";
      EXPECT_EQ(readPaths()[0], folder + rows[i].read) << i;
   }

   // Another type or another clamp flag is another texture.
   const std::string name = testFolder() + "/row0/ui/Foo";
   // The handles of the loop are gone, but row 0's Foo.png is still on disk, so these three loads
   // can find it under the bare name.
   TextureRef bitmap(name.c_str(), TextureType::Bitmap);
   TextureRef mesh(name.c_str(), TextureType::Mesh);
   TextureRef clamped(name.c_str(), TextureType::Bitmap, true);
   EXPECT_NE(bitmap.getObject(), mesh.getObject());
   EXPECT_NE(bitmap.getObject(), clamped.getObject());
   // One reference means that neither the mesh nor the clamped handle was given this object.
   EXPECT_EQ(bitmap->refCount, 1u);
}

// Checks the walk from the asked folder towards the root, both for textures, which go through the
// dictionary, and for plain bitmaps, which do not.
TEST_F(TextureManagerTest, AMissingNameIsSearchedInTheFoldersAbove)
{
   const std::string root = testFolder();
   writeBitmapFile(root + "/b/x.png", 2, 2, TextureFormat::RGB, 1);
   // The file lies two folders higher than asked: b/c/d and b/c hold no x, b does.
   TextureRef found((root + "/b/c/d/x").c_str(), TextureType::Mesh);
   ASSERT_FALSE(found.isNull());
   EXPECT_STREQ(found->name, (root + "/b/x").c_str()) << "registered under the name it was found at";
   readPaths().clear();
   // Starts from another folder and with an extension, yet ends at the same key b/x. The
   // dictionary has to be asked at each step of the walk, or this would open the file a second
   // time.
   TextureRef again((root + "/b/c/x.png").c_str(), TextureType::Mesh);
   EXPECT_EQ(again.getObject(), found.getObject());
   EXPECT_TRUE(readPaths().empty()) << "found in the dictionary, no file read";

   // Nothing anywhere: null, and no message (a missing texture is no error).
   console.clear();
   TextureRef missing((root + "/b/c/nothing").c_str(), TextureType::Mesh);
   // The handle is the only sign of the failure, so a caller has to test isNull before using it.
   EXPECT_TRUE(missing.isNull());
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();

   // The bitmap loader walks up only when asked.
   EXPECT_EQ(TextureManager::loadBitmap((root + "/b/c/x").c_str(), false), nullptr);
   GBitmap* walked = TextureManager::loadBitmap((root + "/b/c/x").c_str(), true);
   ASSERT_NE(walked, nullptr);
   EXPECT_EQ(walked->getRefCount(), 1u) << "a private bitmap, the caller's";
   // The bitmap belongs to no texture, so the single reference has to be given back here or it
   // leaks.
   RefCountedObj::Release(walked);
}

// Guards the cutting of extensions against dots that belong to a folder or to the name itself.
TEST_F(TextureManagerTest, ExtensionsAreCutOnlyInTheFileName)
{
   // A dot in a folder name is not an extension.
   const std::string root = testFolder();
   writeBitmapFile(root + "/data.v2/tex/foo.png", 2, 2, TextureFormat::RGB, 1);
   // Cutting at the last dot of the whole path would turn .../data.v2/tex/foo into .../data and
   // lose the file.
   TextureRef dotted((root + "/data.v2/tex/foo").c_str(), TextureType::Bitmap);
   EXPECT_FALSE(dotted.isNull());
   TextureRef dottedWithExtension((root + "/data.v2/tex/foo.png").c_str(), TextureType::Bitmap);
   EXPECT_EQ(dottedWithExtension.getObject(), dotted.getObject());

   // A file name with a dot of its own (a skin's "base." tag) is found again
   // by the name it is held under, as shader parameters name it.
   writeBitmapFile(root + "/tex/base.skin.png", 2, 2, TextureFormat::RGB, 1);
   // Only .png comes off, so the texture is held as base.skin, a name that still looks as if it
   // had an extension.
   TextureRef tagged((root + "/tex/base.skin.png").c_str(), TextureType::Mesh);
   ASSERT_FALSE(tagged.isNull());
   EXPECT_STREQ(tagged->name, (root + "/tex/base.skin").c_str());
   // Cutting the held name once more would give "base", under which nothing is registered. The
   // name as given has to be tried too.
   TextureRef byHeldName(tagged->name, TextureType::Mesh);
   EXPECT_EQ(byHeldName.getObject(), tagged.getObject());
   // Of another type it is read again from its file, not looked for as "base".
   TextureRef asBitmap(tagged->name, TextureType::Bitmap);
   ASSERT_FALSE(asBitmap.isNull());
   EXPECT_STREQ(asBitmap->name, tagged->name);
   // The type is part of the key, so one file gives two objects that carry the same name.
   EXPECT_NE(asBitmap.getObject(), tagged.getObject());

   writeBitmapFile(root + "/ui/foo.png", 2, 2, TextureFormat::RGB, 1);
   // Writing a file creates the folder sub. On systems that resolve a path step by step, sub/..
   // can be opened only if sub exists.
   ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/" + root + "/sub/.keep", ""));
   // The two dots of the parent step are no extension either; cutting there would leave a path
   // that ends in the middle of a folder.
   TextureRef parent((root + "/sub/../ui/foo").c_str(), TextureType::Bitmap);
   EXPECT_FALSE(parent.isNull());
}

// Tries the names on both sides of the limit. Each entry point that takes a name has to refuse the
// long one by itself, with one error of its own.
TEST_F(TextureManagerTest, OverlongNamesAreRefusedWithAnError)
{
   const std::string longName(TextureManager::MaxNameLength + 1, 'a');
   // Exactly at the limit, so it passes the length check and fails only because there is no such
   // file. That is why the error count stays at 1 after it.
   const std::string longest(TextureManager::MaxNameLength, 'a');
   EXPECT_EQ(TextureManager::loadTexture(longName.c_str(), TextureType::Bitmap, false), nullptr);
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 1u);
   EXPECT_EQ(TextureManager::loadTexture(longest.c_str(), TextureType::Bitmap, false), nullptr);
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 1u) << "511 characters is a name that simply is not there";

   EXPECT_EQ(TextureManager::registerBitmap(longName.c_str(), makeBitmap(2, 2, TextureFormat::RGB), TextureType::Bitmap,
                                            false),
             nullptr);
   // Neither the refused load nor the refused registration may leave an entry behind.
   EXPECT_EQ(TextureManager::getTextureCount(), 0u);
   EXPECT_EQ(call({"isTextureLoaded", longName.c_str()}), "0");
   // One error each from loadTexture, registerBitmap and isTextureLoaded.
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 3u);
}

// Compares an ordinary texture with one under common/ui that outlives its handles, by dropping
// both at the same closing brace.
TEST_F(TextureManagerTest, TheLastReleaseFreesExceptForKeptGUITextures)
{
   writeBitmapFile("common/ui/darkwindow.png", 2, 2, TextureFormat::RGB, 1);
   writeBitmapFile(testFolder() + "/plain.png", 2, 2, TextureFormat::RGB, 1);
   {
      TextureRef kept("common/ui/darkwindow", TextureType::Bitmap);
      TextureRef plain((testFolder() + "/plain").c_str(), TextureType::Bitmap);
      ASSERT_FALSE(kept.isNull());
      ASSERT_FALSE(plain.isNull());
      EXPECT_EQ(TextureManager::getTextureCount(), 2u);
      // Cleared at the end of the scope, so that the deletions counted below come from the two
      // handles going away and from nothing before.
      GLRecorder::clear();
   }
   EXPECT_EQ(TextureManager::getTextureCount(), 1u);
   EXPECT_EQ(GLRecorder::count("glDeleteTextures"), 1u);
   // The lookup is given a name from the string table, as the other direct lookups in these tests
   // are.
   TextureObject* stayed = TextureManager::findByName(StringTable::insert("common/ui/darkwindow"));
   ASSERT_NE(stayed, nullptr);
   // An object with no references is still in the dictionary, so code that walks the textures must
   // not take a count of 0 for a freed object.
   EXPECT_EQ(stayed->refCount, 0u);
   readPaths().clear();
   // Finds the idle object through another case and an extension, and takes it into use again
   // without opening the file.
   TextureRef again("common/ui/DarkWindow.png", TextureType::Bitmap);
   EXPECT_EQ(again.getObject(), stayed);
   EXPECT_TRUE(readPaths().empty());
}

// Follows one reference count through each way of making, copying and dropping a handle, then
// checks what a handle does when it is given a new texture.
TEST_F(TextureManagerTest, HandlesCountTheirReferences)
{
   // A null name makes a private texture that no lookup by name can share, so the count below
   // depends only on the handles of this test.
   TextureRef a(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap);
   ASSERT_FALSE(a.isNull());
   EXPECT_EQ(a->name, nullptr);
   EXPECT_EQ(a->refCount, 1u);
   {
      TextureRef copy(a);
      TextureRef assigned;
      assigned = a;
      TextureRef& same = assigned;
      // Self-assignment has to leave the count alone. Releasing first and acquiring afterwards
      // could free the object when this handle is its last owner.
      assigned = same;
      EXPECT_EQ(a->refCount, 3u);
      // acquire hands out a raw pointer with a reference already counted, which the caller has to
      // give back.
      TextureObject* acquired = a.acquire();
      EXPECT_EQ(a->refCount, 4u);
      // A handle made from a raw pointer counts a reference of its own, so the count is 5 here: a,
      // copy, assigned, acquired and adopted.
      TextureRef adopted(acquired);
      // Drops by hand the reference that acquire counted, which brings 5 back to 4. Without it the
      // object would still stand at 2 after the scope.
      acquired->refCount--;
      EXPECT_EQ(a->refCount, 4u);
   }
   EXPECT_EQ(a->refCount, 1u);

   // setFromBitmap with the held name refreshes the held object: nothing changes hands.
   TextureRef named;
   EXPECT_TRUE(named.setFromBitmap("hold/me", makeBitmap(2, 2, TextureFormat::RGB), TextureType::Bitmap));
   TextureObject* held = named.getObject();
   // Same name and type, so the object is found and refilled: its width goes from 2 to 8 while the
   // pointer and the count stay. Other holders of the texture would see the new picture.
   EXPECT_TRUE(named.setFromBitmap("hold/me", makeBitmap(8, 8, TextureFormat::RGB), TextureType::Bitmap));
   EXPECT_EQ(named.getObject(), held);
   EXPECT_EQ(held->refCount, 1u);
   EXPECT_EQ(held->texWidth, 8u);
   // A failed load leaves the handle null and gives the old object back.
   EXPECT_FALSE(named.setFromFile("hold/nothing", TextureType::Bitmap));
   EXPECT_TRUE(named.isNull());
   // The failed load dropped the last reference, so the object is freed and held dangles from here
   // on; it must not be read again.
   EXPECT_EQ(TextureManager::findByName(StringTable::insert("hold/me")), nullptr);
}

// Follows the sizes of a bitmap that is not a power of two, decides by type and format who gets
// levels, and then refreshes a texture both without a bitmap and with its own.
TEST_F(TextureManagerTest, RefreshKeepsPowerOfTwoBitmapsAndTheirSizes)
{
   TextureRef texture(nullptr, makeBitmap(3, 5, TextureFormat::RGBA), TextureType::Mesh);
   // The object keeps both sizes: bitmapWidth and bitmapHeight hold the 3x5 it was given, texWidth
   // and texHeight the 4x8 it was grown to.
   EXPECT_EQ(texture->bitmapWidth, 3u);
   EXPECT_EQ(texture->bitmapHeight, 5u);
   EXPECT_EQ(texture->texWidth, 4u);
   EXPECT_EQ(texture->texHeight, 8u);
   EXPECT_EQ(texture.getBitmap()->width, 4u);
   // The levels are 4x8, 2x4, 1x2 and 1x1: the shorter side stays at 1 while the longer one goes
   // on halving.
   EXPECT_EQ(texture.getBitmap()->numMipLevels, 4u) << "a mesh texture gets levels (4x8 down to 1x1)";
   TextureRef bitmap(nullptr, makeBitmap(4, 4, TextureFormat::RGBA), TextureType::Bitmap);
   EXPECT_EQ(bitmap.getBitmap()->numMipLevels, 1u) << "a Bitmap texture gets none";
   TextureRef dxt(nullptr, makeBitmap(4, 4, TextureFormat::DXT1), TextureType::Mesh);
   EXPECT_EQ(dxt.getBitmap()->numMipLevels, 1u) << "compressed bitmaps get none";

   console.clear();
   // A refresh without a bitmap only reports and returns; the texture keeps its sizes.
   TextureManager::refresh(texture.getObject(), nullptr);
   EXPECT_TRUE(console.mentions("Somebody tried to refresh a texture without a valid bitmap!"));
   EXPECT_EQ(texture->texWidth, 4u);

   const U32 name = texture->glName;
   GLRecorder::clear();
   texture.refresh();
   // One deletion, although glName and smallGLName both held the old name: equal names are deleted
   // once. Both fields then have to take the new name.
   EXPECT_EQ(GLRecorder::count("glDeleteTextures"), 1u);
   EXPECT_NE(texture->glName, name);
   EXPECT_EQ(texture->smallGLName, texture->glName);
}

// Fills a bitmap with 200 and looks at the bytes that reach GL for a plain, a bump and an inverted
// bump texture.
TEST_F(TextureManagerTest, BumpTexturesHalveAndInvertTheirLevelZero)
{
   struct Row
   {
      TextureType type;
      U8 uploaded;
   };
   // Mesh passes 200 through, Bump sends 200 / 2 = 100, and 27 matches 255 - 200 = 55, halved and
   // cut down.
   const Row rows[] = {{TextureType::Mesh, 200}, {TextureType::Bump, 100}, {TextureType::InvertedBump, 27}};
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      TextureRef texture(nullptr, makeBitmap(4, 4, TextureFormat::RGB, 200), row.type);
      const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
      ASSERT_EQ(uploads.size(), 3u) << "4x4 with its levels";
      // 48 bytes are the 4 * 4 pixels of level 0 at 3 bytes each.
      EXPECT_EQ(uploads[0].data, std::vector<U8>(48, row.uploaded)) << TextureManager::getTypeName(row.type);
   }
}

// Takes the manager through zombify and resurrect, each called twice, and records what the
// callbacks saw of the GL calls at the moment they ran.
TEST_F(TextureManagerTest, ZombifyAndResurrectEveryDownloadedTexture)
{
   std::vector<std::string> events;
   // Handed to the callback through its data pointer. The two logs are locals, so the callbacks
   // that point at them have to be removed before the test returns.
   struct Log
   {
      std::vector<std::string>* events;
      const char* who;
   };
   Log first{&events, "first"}, second{&events, "second"};
   auto note = [](U32 code, void* data) {
      Log* log = static_cast<Log*>(data);
      // What GL had been told when the callback ran.
      log->events->push_back(std::string(log->who) + " " + std::to_string(code) + " after " +
                             std::to_string(GLRecorder::count("glDeleteTextures")) + " deletes, " +
                             std::to_string(GLRecorder::count("glGenTextures")) + " creations");
   };
   const U32 firstKey = TextureManager::addEventCallback(note, &first);
   const U32 secondKey = TextureManager::addEventCallback(note, &second);

   TextureRef a(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap);
   TextureRef b("b/named", makeBitmap(4, 4, TextureFormat::RGB), TextureType::Mesh);
   // This type gets no GL name, so it is left out of both counts of 2 below and still has none
   // after resurrect.
   TextureRef kept(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::BitmapNoDownload);
   EXPECT_EQ(kept->glName, 0u);
   // Cleared after the textures are made, so the deletes and creations in the events start from
   // zero.
   GLRecorder::clear();
   console.clear();

   TextureManager::zombify();
   EXPECT_TRUE(TextureManager::isZombie());
   EXPECT_EQ(a->glName, 0u);
   EXPECT_EQ(b->glName, 0u);
   EXPECT_EQ(a->downloadedBytes, 0u);
   EXPECT_NE(a.getBitmap(), nullptr) << "the bitmaps stay";
   // The second call is refused with an error. It must not notify again, or the event list below
   // would hold more than four entries.
   TextureManager::zombify();
   EXPECT_EQ(console.joined(), "Zombifying the TextureManager...\n  Done, zombied 2 textures.\n"
                               "Texture manager is already a zombie!");
   EXPECT_EQ(console.at(ConsoleLevelError), (std::vector<std::string>{"Texture manager is already a zombie!"}));

   console.clear();
   TextureManager::resurrect();
   TextureManager::resurrect();
   EXPECT_EQ(console.joined(), "Resurrecting the TextureManager...\n  Done, resurrected 2 textures.\n"
                               "Texture manager is not a zombie.");
   EXPECT_NE(a->glName, 0u);
   EXPECT_NE(b->glName, 0u);
   EXPECT_EQ(kept->glName, 0u);
   // Code 0 arrives before the first deletion, while the GL names still exist; code 1 arrives
   // after the last creation, when the new names can be used. Within one event the callbacks run
   // in the order they were added.
   EXPECT_EQ(events, (std::vector<std::string>{"first 0 after 0 deletes, 0 creations",
                                               "second 0 after 0 deletes, 0 creations",
                                               "first 1 after 2 deletes, 2 creations",
                                               "second 1 after 2 deletes, 2 creations"}));

   // A removed callback is not called; the others keep their order; an unknown key changes nothing.
   TextureManager::removeEventCallback(firstKey);
   TextureManager::removeEventCallback(firstKey + 1000);
   events.clear();
   // A flush is a zombify followed by a resurrect, so the one callback left gets two events.
   TextureManager::flush();
   EXPECT_EQ(events.size(), 2u);
   // rfind with position 0 can match only at the start, so this is a test for the prefix.
   EXPECT_EQ(events[0].rfind("second 0", 0), 0u);
   TextureManager::removeEventCallback(secondKey);
   EXPECT_GT(TextureManager::addEventCallback(note, &first), secondKey) << "keys only grow";
   // Removes the callback added just above, whose log dies with this test. It relies on keys
   // growing by exactly one.
   TextureManager::removeEventCallback(secondKey + 1);
}

// Covers the two ways a texture can be out of step with the zombie state: one freed after its GL
// name is gone, one made with a GL name before resurrect.
TEST_F(TextureManagerTest, TexturesMadeOrFreedWhileZombieAreReported)
{
   TextureRef before(nullptr, makeBitmap(2, 2, TextureFormat::RGB), TextureType::Bitmap);
   TextureManager::zombify();
   TextureRef during("during", makeBitmap(2, 2, TextureFormat::RGB), TextureType::Bitmap);
   EXPECT_NE(during->glName, 0u) << "made at once";
   console.clear();
   // zombify has already deleted the GL name, so freeing the object finds none to delete and
   // reports it. The texture has no name, hence "nil".
   before.release();
   EXPECT_EQ(console.at(ConsoleLevelError),
             (std::vector<std::string>{"Tried to delete OpenGL texture object for texture: nil when it doesn't exist."}));
   console.clear();
   TextureManager::resurrect();
   EXPECT_TRUE(console.mentions("Texture object: during already has an OpenGL texture object."));
   // Only "during" is left, and it is counted although it kept the GL name it already had.
   EXPECT_TRUE(console.mentions("  Done, resurrected 1 textures."));
}

TEST_F(TextureManagerTest, ConsoleFunctions)
{
   writeBitmapFile(testFolder() + "/x.png", 2, 2, TextureFormat::RGB, 1);
   TextureRef x((testFolder() + "/x.png").c_str(), TextureType::Bitmap);
   ASSERT_FALSE(x.isNull());
   // Unlike a load, this function does not cut the extension: it looks for the name as given,
   // apart from case.
   EXPECT_EQ(call({"isTextureLoaded", (testFolder() + "/x.png").c_str()}), "0") << "registered as x";
   std::string upper = testFolder() + "/X";
   for (char& c : upper)
      c = char(toupper(c));
   EXPECT_EQ(call({"isTextureLoaded", upper.c_str()}), "1");
   EXPECT_EQ(call({"isTextureLoaded", "never/seen/anywhere"}), "0");

   EXPECT_EQ(call({"useSmallTextures", "true"}), "");
   EXPECT_TRUE(TextureManager::areSmallTexturesActive());
   // Planting a different small name shows which of the two getGLName picks; with equal names the
   // switch could not be seen.
   x->smallGLName = 99;
   EXPECT_EQ(x.getGLName(), 99u);
   call({"useSmallTextures", "0"});
   // The planted 99 has to go before the flush below, since a small name that differs from glName
   // is deleted as a second GL texture.
   x->smallGLName = x->glName;
   EXPECT_EQ(x.getGLName(), x->glName);

   console.clear();
   call({"flushTextureCache"});
   EXPECT_TRUE(console.mentions("Zombifying the TextureManager..."));
   EXPECT_TRUE(console.mentions("  Done, resurrected 1 textures."));
   EXPECT_FALSE(TextureManager::isZombie());

   console.clear();
   call({"dumpTextureDictionaryStats"});
   // The mask keeps the low ten bits of the hash, which gives a bucket from 0 to 1023. With a
   // single texture the dump shows one line, a count of 1.
   const U32 bucket = hashResourcePath(x->name) & 1023;
   char line[32];
   dSprintf(line, sizeof(line), "%-4i) 1", S32(bucket));
   const std::string dashes(48, '-');
   EXPECT_EQ(console.joined(), "TextureDictionary hash table dump.\n" + dashes + "\n" + line + "\n" + dashes);

   // 2x2 RGB: 12 bytes in GL (resident here) and 12 bitmap bytes.
   console.clear();
   call({"dumpTextureMemoryStats"});
   EXPECT_EQ(console.joined(), " > Hardware: 12 (1)\n > Software: 0 (0)\n > Bitmap: 12\n > Total: 24");
}

// Compares the whole report, byte for byte, with a text built here, so a change to a column width
// or to the order of the lines shows up.
TEST_F(TextureManagerTest, TheReportFileListsTexturesLargestFirst)
{
   TextureRef big("report/big", makeBitmap(64, 64, TextureFormat::RGBA), TextureType::Bitmap);
   TextureRef small(nullptr, makeBitmap(2, 2, TextureFormat::RGB), TextureType::Bitmap);
   TextureRef kept("report/kept", makeBitmap(4, 4, TextureFormat::RGB), TextureType::BitmapNoDownload);
   // A second handle to the same object, so its line has to show refCount 2.
   TextureRef second(small);
   const std::string path = std::string(Platform::getUserDataDirectory()) + "/texture_dump.txt";
   // Removes the report of an earlier run, which could otherwise pass for the one written now.
   std::remove(path.c_str());
   console.clear();
   Con::evaluate("dumpTextureStats();");
   const std::string report = testSupport::readText(path);
   char expected[2048];
   dSprintf(expected, sizeof(expected),
            "%4i) name: %-75s dim: %4ix%4i space: %8s type: %-16s format: %-10s refCount: %3i globj: %4i vmem: %-5s\n"
            "%4i) name: %-75s dim: %4ix%4i space: %8s type: %-16s format: %-10s refCount: %3i globj: %4i vmem: %-5s\n"
            "%4i) name: %-75s dim: %4ix%4i space: %8s type: %-16s format: %-10s refCount: %3i globj: %4i vmem: %-5s\n",
            1, "report/big", 64, 64, "16.000K", "Bitmap", "RGBA", 1, S32(big->glName), "true", //
            2, "nil", 2, 2, "12", "Bitmap", "RGB", 2, S32(small->glName), "true",                //
            3, "report/kept", 4, 4, "0", "BitmapNoDownload", "RGB", 1, 0, "false");
   EXPECT_EQ(report, expected);
   // 16384 + 12 = 16396 bytes; divided by 1024 that is 16.0117, printed as 16.012K.
   EXPECT_EQ(console.joined(), "> 16.012K in 3 textures");
}

// Changes the driver's answer on residency between two uploads, to tell the totals kept at upload
// and deletion from the fraction asked for on the spot.
TEST_F(TextureManagerTest, ResidencyDecidesTheStatisticsAndTheResidentFraction)
{
   // With nothing to divide by, the fraction counts as full.
   EXPECT_EQ(TextureManager::getResidentFraction(), 1.0f) << "no GL textures";
   TextureRef resident(nullptr, makeBitmap(4, 4, TextureFormat::RGBA), TextureType::Bitmap);
   GLRecorder::setResident(false);
   TextureRef swapped(nullptr, makeBitmap(2, 2, TextureFormat::RGBA), TextureType::Bitmap);
   // Held by reference, so the checks after each release below see the current totals.
   const TextureManager::Statistics& stats = TextureManager::getStatistics();
   EXPECT_EQ(stats.residentCount, 1u);
   EXPECT_EQ(stats.residentBytes, 64u);
   EXPECT_EQ(stats.nonResidentCount, 1u);
   EXPECT_EQ(stats.nonResidentBytes, 16u);
   EXPECT_EQ(stats.bitmapBytes, 80u);
   // Both textures are asked about again and both now answer no, although the totals still count
   // the first as resident.
   EXPECT_EQ(TextureManager::getResidentFraction(), 0.0f);

   // The deletion takes the bytes off where the driver says the texture is now.
   resident.release();
   EXPECT_EQ(stats.residentCount, 1u);
   EXPECT_EQ(stats.nonResidentCount, 0u);
   EXPECT_EQ(stats.nonResidentBytes, 0u) << "never below zero";
   EXPECT_EQ(stats.bitmapBytes, 16u);
   swapped.release();
   EXPECT_EQ(stats.bitmapBytes, 0u);
}

// Shuts the manager down while two handles still point at textures, then uses the handles and the
// manager in that state.
TEST_F(TextureManagerTest, ShutdownFreesEveryTextureAndLeavesHandlesHarmless)
{
   TextureRef a(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap);
   TextureRef b("shut/down", makeBitmap(4, 4, TextureFormat::RGB), TextureType::Mesh);
   GLRecorder::clear();
   TextureManager::shutdown();
   EXPECT_EQ(GLRecorder::count("glDeleteTextures"), 2u);
   EXPECT_FALSE(TextureManager::isLive());
   // Releasing after shutdown must neither touch the dictionary nor delete a GL name again.
   a.release();
   b.release();
   EXPECT_EQ(TextureManager::loadTexture("shut/down", TextureType::Mesh, false), nullptr);
   // Gives TearDown a live manager to shut down, and shows that a new one starts with an empty
   // list.
   TextureManager::create();
   EXPECT_EQ(TextureManager::getFirst(), nullptr);
}
} // namespace
