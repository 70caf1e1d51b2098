// Reference counts, the resource dictionary, loading through the type table,
// and the lookup order archive -> files.
#include "archiveTestSupport.h"

#include "core/memStream.h"

using namespace archiveTest;

namespace
{
/// A resource that keeps the bytes it was loaded from and counts its lives.
class TextResource : public ResourceObj
{
public:
   TextResource() { sAlive++; }
   ~TextResource() override { sAlive--; }
   std::string text;
   // Objects constructed minus objects destroyed. SetUp zeroes it and TearDown expects zero again,
   // so a leaked or doubly freed resource fails the test that caused it.
   static int sAlive;
};
int TextResource::sAlive = 0;

ResourceObj* createText()
{
   return new TextResource;
}

// The text is stored before the verdict, so a refused object has already been filled and the
// manager has to dispose of it. For "bad data" rfind gives 0 and the load fails; for "foo" or an
// empty stream it gives npos and the load succeeds.
bool loadText(ResourceObj* resource, Stream* stream)
{
   std::vector<U8> bytes = readAll(stream);
   static_cast<TextResource*>(resource)->text.assign(bytes.begin(), bytes.end());
   // A file starting with "bad" does not load.
   return static_cast<TextResource*>(resource)->text.rfind("bad", 0) != 0;
}

class ResManagerTest : public ArchiveFixture
{
protected:
   void SetUp() override
   {
      ArchiveFixture::SetUp();
      TextResource::sAlive = 0;
      // This takes the first slot of the type table, which TypeTableHoldsSixtyFourTypes counts on.
      ResourceMgr::GetShared()->RegisterType(".rtx", createText, loadText);
   }

   void TearDown() override
   {
      // The base has to tear down before the count is read, because until then the dictionary
      // still holds a reference to each registered resource. A test that forgets to release a
      // reference of its own fails on the next line.
      ArchiveFixture::TearDown();
      EXPECT_EQ(TextResource::sAlive, 0); // releasing the manager freed everything
   }

   /// Loads an archive holding the given .rtx files (absolute paths of the test folder).
   void addArchive(const std::vector<std::pair<std::string, std::string>>& files)
   {
      std::vector<VraWriter::InputEntry> entries;
      for (const auto& [name, text] : files)
         entries.push_back({name, bytesOf(text), ArchiveFormat::Deflate});
      // The path returned by writeArchive is a temporary; it lives to the end of this statement,
      // long enough for the call that reads its c_str().
      ArchiveMgr::GetShared()->AddArchiveFile(writeArchive("res.vra", entries).c_str());
   }

   // The cast is unchecked, so it is right only for types registered with createText. A null from
   // a failed load stays null.
   static TextResource* load(const char* path) { return static_cast<TextResource*>(ResourceAccess::load(path)); }
};
} // namespace

TEST_F(ResManagerTest, PathHashFoldsAsciiCapitalsOnly)
{
   EXPECT_EQ(hashResourcePath(""), 0u);
   // Each step multiplies the hash by 31 and adds the character: 'a' gives 97, then 97 * 31 + 98 =
   // 3105.
   EXPECT_EQ(hashResourcePath("ab"), 97u * 31 + 98);
   EXPECT_EQ(hashResourcePath("Data/Foo.PNG"), hashResourcePath("data/foo.png"));
   // Bytes above 127 count as negative values.
   EXPECT_EQ(hashResourcePath("\x01\xE1"), 0u);
   // The two bytes differ by 0x20, just as an ASCII capital differs from its small letter, yet
   // they must not fold together.
   EXPECT_NE(hashResourcePath("\xC4"), hashResourcePath("\xE4"));
}

TEST_F(ResManagerTest, LoadingTwiceOrInAnotherCaseGivesOneObject)
{
   addArchive({{"data/foo.rtx", "foo"}});
   ResourceDict* dict = ResourceMgr::GetShared()->getDictionary();
   TextResource* first = load("data/foo.rtx");
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(first->text, "foo");
   EXPECT_EQ(dict->getCount(), 1u);
   EXPECT_EQ(first->getRefCount(), 1u); // the dictionary's only
   // load gives a borrowed pointer: the dictionary keeps the sole reference, so these repeated
   // calls need no matching Release. A caller who wants the object to outlive a purge adds a
   // reference.
   EXPECT_EQ(load("Data/Foo.RTX"), first);
   EXPECT_EQ(load("data/foo.rtx"), first);
   EXPECT_EQ(dict->getCount(), 1u);
   EXPECT_EQ(TextResource::sAlive, 1);
   EXPECT_EQ(ResourceAccess::find("DATA/FOO.rtx"), first);
   EXPECT_STREQ(first->getPath(), "data");
   EXPECT_STREQ(first->getName(), "foo.rtx");
   EXPECT_EQ(first->crc, -1);
}

TEST_F(ResManagerTest, FailedLoadsGiveNoneAndLeaveNothingBehind)
{
   // The entry exists and its type is known, so what fails below is loadText itself, not the
   // search for the file.
   addArchive({{"broken.rtx", "bad data"}});
   EXPECT_EQ(ResourceAccess::load("broken.rtx"), nullptr);
   EXPECT_EQ(ResourceAccess::create("broken.rtx"), nullptr);
   // createText did make an object for each attempt, so a zero here means the failure path
   // destroyed both.
   EXPECT_EQ(TextResource::sAlive, 0);
   EXPECT_EQ(ResourceMgr::GetShared()->getDictionary()->getCount(), 0u);
   EXPECT_EQ(ResourceAccess::load("nowhere.rtx"), nullptr);
   EXPECT_EQ(ResourceAccess::load(nullptr), nullptr);
   EXPECT_TRUE(consoleErrors().empty()); // a missing file prints nothing here
}

TEST_F(ResManagerTest, UnrecognisedTypesNameTheWholePath)
{
   // Both entries are in the archive, so the errors come from the type lookup: ".txt" was not
   // registered, and the second name has no extension at all.
   addArchive({{"notes/readme.txt", "text"}, {"noextension", "x"}});
   EXPECT_EQ(ResourceAccess::create("notes/readme.txt"), nullptr);
   EXPECT_TRUE(errorMentions("ResourceMgr::Create: Request for unrecognized resource type 'notes/readme.txt'"));
   EXPECT_EQ(ResourceAccess::create("noextension"), nullptr);
   EXPECT_TRUE(errorMentions("'noextension'"));
}

TEST_F(ResManagerTest, CreateGivesTheCallerAnUnregisteredObject)
{
   addArchive({{"a.rtx", "a"}});
   // Unlike load, create leaves the dictionary out of it. The caller owns the single reference,
   // and the Release below destroys the object.
   ResourceObj* made = ResourceAccess::create("a.rtx");
   ASSERT_NE(made, nullptr);
   EXPECT_FALSE(made->isRegistered());
   EXPECT_EQ(ResourceAccess::find("a.rtx"), nullptr);
   RefCountedObj::Release(made);
   EXPECT_EQ(TextResource::sAlive, 0);
}

TEST_F(ResManagerTest, PurgeFreesOnlyWhatNobodyElseHolds)
{
   addArchive({{"kept.rtx", "k"}, {"dropped.rtx", "d"}});
   TextResource* kept = load("kept.rtx");
   ASSERT_NE(load("dropped.rtx"), nullptr);
   // This raises the count to 2, so Purge passes the resource over. The other one has only the
   // dictionary's reference and is freed.
   RefCountedObj::AddRef(kept);
   ResourceMgr::GetShared()->getDictionary()->Purge();
   EXPECT_EQ(TextResource::sAlive, 1);
   EXPECT_EQ(ResourceAccess::find("dropped.rtx"), nullptr);
   EXPECT_EQ(ResourceAccess::find("kept.rtx"), kept);
   // Gives back the test's reference; the dictionary's remains and goes at tear-down.
   RefCountedObj::Release(kept);
}

TEST_F(ResManagerTest, DictionaryRefusesWhatCannotBeKeyed)
{
   ResourceDict* dict = ResourceMgr::GetShared()->getDictionary();
   // With no path set there is nothing to key the object by, so Insert takes no reference to it.
   TextResource* unnamed = new TextResource;
   dict->Insert(unnamed);
   TextResource* zeroHash = new TextResource;
   // The hash comes to zero by cancellation: 1 * 31 = 31, and 0xE1 as a signed char is -31. A zero
   // hash is refused just like a missing path.
   zeroHash->SetPath("\x01\xE1");
   ASSERT_EQ(zeroHash->getHash(), 0u);
   dict->Insert(zeroHash);
   dict->Insert(nullptr);
   EXPECT_EQ(dict->getCount(), 0u);

   TextResource* named = new TextResource;
   named->SetPath("dir/x.rtx");
   dict->Insert(named);
   dict->Insert(named); // registered already
   EXPECT_EQ(dict->getCount(), 1u);
   // One reference from new and one from the dictionary; the second Insert added none.
   EXPECT_EQ(named->getRefCount(), 2u);
   named->SetPath("other/y.rtx"); // ignored while registered
   EXPECT_STREQ(named->getName(), "x.rtx");
   // The two refused objects are destroyed here, since the test holds their only reference. The
   // named one drops to 1 and lives on in the dictionary until tear-down.
   for (TextResource* r : {unnamed, zeroHash, named})
      RefCountedObj::Release(r);
}

TEST_F(ResManagerTest, FullPathsJoinDirectoryAndNameWithinTheBuffer)
{
   // This object and the next live on the stack, so they must not be inserted or released: a count
   // reaching zero would delete them.
   TextResource r;
   r.SetPath("textures/stone.rtx");
   char buffer[64];
   r.GetFullPath(buffer, sizeof(buffer));
   EXPECT_STREQ(buffer, "textures/stone.rtx");
   // A size of 8 leaves room for seven characters and the terminator, so the path is cut after
   // "texture".
   r.GetFullPath(buffer, 8);
   EXPECT_STREQ(buffer, "texture");
   TextResource bare;
   bare.SetPath("readme.rtx");
   EXPECT_STREQ(bare.getPath(), "");
   // An empty directory adds no leading slash: four characters of the bare name fit before the
   // terminator.
   bare.GetFullPath(buffer, 5);
   EXPECT_STREQ(buffer, "read");
}

// The walk holds the next resource, so a resource it handed out may be
// released and purged while the walk goes on.
TEST_F(ResManagerTest, IteratorSurvivesPurgingWhatItHandedOut)
{
   std::vector<std::pair<std::string, std::string>> files;
   for (int i = 0; i < 40; i++)
      files.push_back({"it/r" + std::to_string(i) + ".rtx", "x"});
   addArchive(files);
   for (const auto& file : files)
      RefCountedObj::AddRef(load(file.first.c_str())); // the test's own reference
   ResourceDict* dict = ResourceMgr::GetShared()->getDictionary();
   ResourceIterator it;
   it.reset(dict);
   int seen = 0;
   while (ResourceObj* r = it.next())
   {
      seen++;
      EXPECT_EQ(r->getRefCount(), 3u); // the dictionary's, the test's and the walk's
      // Drops the test's reference and leaves 2. The purge on the next line therefore spares this
      // resource while the walk holds it, and frees the previous one, which the walk has let go.
      RefCountedObj::Release(r);
      dict->Purge(); // frees the resource handed out before this one
      // In the first step nothing has been freed yet and 40 are alive; in the second 39; in the
      // last only the current one.
      EXPECT_EQ(TextResource::sAlive, 40 - seen + 1);
   }
   EXPECT_EQ(seen, 40);
   it.reset(nullptr);
   // The last resource survived the purge of its own step because the walk still held it, so one
   // more purge is needed.
   dict->Purge();
   EXPECT_EQ(dict->getCount(), 0u);
   EXPECT_EQ(TextResource::sAlive, 0);
}

TEST_F(ResManagerTest, FindMatchWalksRegisteredResourcesByPattern)
{
   addArchive({{"maps/one.rtx", "1"}, {"maps/two.rtx", "2"}, {"ui/three.rtx", "3"}});
   for (const char* p : {"maps/one.rtx", "maps/two.rtx", "ui/three.rtx"})
      ASSERT_NE(load(p), nullptr);
   std::vector<std::string> found;
   const char* fullPath = nullptr;
   // A null previous result starts the search, and passing the last result continues it. The
   // capital pattern has to match the small-letter paths.
   for (ResourceObj* r = ResourceAccess::findMatch("MAPS/*", &fullPath, nullptr); r;
        r = ResourceAccess::findMatch("MAPS/*", &fullPath, r))
      found.push_back(fullPath);
   // Sorted so that the check does not depend on the order of the walk.
   std::sort(found.begin(), found.end());
   EXPECT_EQ(found, (std::vector<std::string>{"maps/one.rtx", "maps/two.rtx"}));

   int multi = 0;
   // A tab separates the patterns. The second matches nothing and must neither end the search nor
   // repeat the hit of the first.
   for (ResourceObj* r = ResourceAccess::findMatchMulti("ui/*\tnone/*", &fullPath, nullptr); r;
        r = ResourceAccess::findMatchMulti("ui/*\tnone/*", &fullPath, r))
   {
      EXPECT_STREQ(fullPath, "ui/three.rtx");
      multi++;
   }
   EXPECT_EQ(multi, 1);
}

TEST_F(ResManagerTest, ArchiveEntriesComeBeforeFilesOfTheSamePath)
{
   const std::string onDisk = writeBytes("same.rtx", bytesOf("from the file"));
   EXPECT_EQ(load(onDisk.c_str())->text, "from the file");
   // Without this the second load would find the registered object and return its old text without
   // looking at the archive.
   ResourceMgr::GetShared()->Clear();
   ArchiveMgr::GetShared()->AddArchiveFile(
      writeArchive("over.vra", {{onDisk, bytesOf("from the archive"), ArchiveFormat::Stored}}).c_str());
   EXPECT_EQ(load(onDisk.c_str())->text, "from the archive");
}

TEST_F(ResManagerTest, TypeTableHoldsSixtyFourTypes)
{
   ResourceMgr* mgr = ResourceMgr::GetShared();
   mgr->RegisterType(nullptr, createText, loadText);
   mgr->RegisterType(".none", nullptr, loadText);
   // Adds 63 types, ".t1" to ".t63", which with ".rtx" makes 64. The two refused registrations
   // above must not use up a slot, or ".t63" would not fit.
   for (int i = 1; i < 64; i++) // ".rtx" is the first
      mgr->RegisterType((".t" + std::to_string(i)).c_str(), createText, loadText);
   // The 65th type is dropped, so its entry is later reported as unrecognized.
   mgr->RegisterType(".late", createText, loadText);
   addArchive({{"a.t63", "ok"}, {"a.late", "late"}});
   EXPECT_NE(ResourceAccess::load("A.T63"), nullptr);
   EXPECT_EQ(ResourceAccess::load("a.late"), nullptr);
   EXPECT_TRUE(errorMentions("unrecognized resource type 'a.late'"));
}

TEST_F(ResManagerTest, MissingFilesGoToTheAttachedLog)
{
   // Zeroed so that the byte after the logged line ends it when the block is read as a C string.
   U8 block[128] = {};
   ResourceMgr::GetShared()->setMissingFileLog(new MemStream(sizeof(block), block));
   EXPECT_EQ(ResourceAccess::openStream(path("absent.rtx").c_str()), nullptr);
   EXPECT_EQ(std::string(reinterpret_cast<char*>(block)), "Missing: " + path("absent.rtx") + "\n");
}

TEST_F(ResManagerTest, OpenStreamReadsFilesWhenNoArchiveHasThePath)
{
   const std::string onDisk = writeBytes("plain.bin", bytesOf("plain"));
   Stream* stream = ResourceAccess::openStream(onDisk.c_str());
   ASSERT_NE(stream, nullptr);
   EXPECT_EQ(readAll(stream), bytesOf("plain"));
   ResourceAccess::closeStream(stream);
   ResourceAccess::closeStream(nullptr);
   EXPECT_EQ(ResourceAccess::openStream(nullptr), nullptr);
}

TEST_F(ResManagerTest, ExtensionOffsetIsTheLastDot)
{
   // The dots are at 3 and 5, and the later one counts. A name without a dot gives 0.
   EXPECT_EQ(getFileExtensionOffset("a/b.c.png"), 5);
   EXPECT_EQ(getFileExtensionOffset("noext"), 0);
}

TEST(RefCountedObjTest, ReleaseAtZeroDeletesAndNoneIsIgnored)
{
   struct Counted : RefCountedObj
   {
      explicit Counted(bool& gone) : mGone(gone) {}
      ~Counted() override { mGone = true; }
      // Refers to a flag outside the object, so the test can see the deletion without touching
      // freed memory.
      bool& mGone;
   };
   bool gone = false;
   Counted* object = new Counted(gone);
   EXPECT_EQ(object->getRefCount(), 1u);
   EXPECT_EQ(RefCountedObj::AddRef(object), object);
   RefCountedObj::Release(object);
   EXPECT_FALSE(gone);
   RefCountedObj::Release(object);
   EXPECT_TRUE(gone);
   EXPECT_EQ(RefCountedObj::AddRef(nullptr), nullptr);
   RefCountedObj::Release(nullptr);
}
