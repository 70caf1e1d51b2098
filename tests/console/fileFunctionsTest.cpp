// The file console functions called as scripts call them, plus the file
// object and the language table on archive entries.
#include <filesystem>
#include <fstream>

#include "console/consoleLogger.h"
#include "console/interpTestSupport.h"
#include "console/fileFunctions.h"
#include "core/archiveMgr.h"
#include "core/fileObject.h"
#include "core/langTable.h"
#include "core/resManager.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"
#include "vraWriter.h"

namespace
{
namespace fs = std::filesystem;

/// Calls a global console function with text arguments.
std::string call(std::initializer_list<const char*> argv)
{
   // The function name counts as the first argument. The result comes back as a std::string of its
   // own, so a kept result stays as it is while later calls run.
   std::vector<const char*> args(argv);
   return Con::execute(S32(args.size()), args.data());
}

// Adds to the interpreter fixture the shared resource and archive managers, which the cases fill
// through registerResource and addArchive.
class FileFunctionsTest : public interpTest::InterpTest
{
protected:
   // Both managers are shared by the whole program; without the release, a file registered in one
   // case would still be found, and counted, in the next.
   void TearDown() override
   {
      ResourceMgr::ReleaseShared();
      ArchiveMgr::ReleaseShared();
      InterpTest::TearDown();
   }

   /// Loads an archive of these entries from the user folder.
   void addArchive(const std::vector<VraWriter::InputEntry>& entries)
   {
      std::vector<U8> image;
      std::string error;
      // A failed ASSERT leaves only this helper, not the case that called it, which then goes on
      // without the archive.
      ASSERT_TRUE(VraWriter::buildArchive(entries, image, error)) << error;
      // The file name is fixed, so a second call within one case would overwrite the archive
      // already added.
      const std::string file = std::string(Platform::getUserDataDirectory()) + "/fixture.vra";
      ASSERT_TRUE(VraWriter::writeFile(file.c_str(), image, error)) << error;
      ArchiveMgr::GetShared()->AddArchiveFile(file.c_str());
   }
};

std::vector<U8> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A path and what fileExt, fileBase, fileName and filePath must return for it.
struct NamePartCase
{
   const char* name;
   const char* ext;
   const char* base;
   const char* file;
   const char* path;
};

TEST_F(FileFunctionsTest, NamePartsTable)
{
   // The extension starts at the last dot even if that dot is in a folder name, so "a.b/c" gives
   // ".b/c". The base loses only that last extension: "main.gui.dso" becomes "main.gui". A path
   // ends without its slash, so "/abs" has an empty one.
   const NamePartCase cases[] = {
      {"main.cs", ".cs", "main", "main.cs", ""},
      {"data/ui/main.gui.dso", ".dso", "main.gui", "main.gui.dso", "data/ui"},
      {"noext", "", "noext", "noext", ""},
      {"dir/", "", "", "", "dir"},
      {"/abs", "", "abs", "abs", ""},
      {"a.b/c", ".b/c", "c", "c", "a.b"},
      {"", "", "", "", ""},
   };
   for (const NamePartCase& c : cases)
   {
      EXPECT_EQ(call({"fileExt", c.name}), c.ext) << c.name;
      EXPECT_EQ(call({"fileBase", c.name}), c.base) << c.name;
      EXPECT_EQ(call({"fileName", c.name}), c.file) << c.name;
      EXPECT_EQ(call({"filePath", c.name}), c.path) << c.name;
   }
}

/// A registered resource of that path (the dictionary keeps it).
void registerResource(const char* path)
{
   // The new object starts with a reference held here. It is released only after Insert, when the
   // dictionary has its own; the other way round the object would be gone before it was inserted.
   ResourceObj* resource = new ResourceObj;
   resource->SetPath(path);
   ResourceMgr::GetShared()->Insert(resource);
   RefCountedObj::Release(resource);
}

TEST_F(FileFunctionsTest, SearchesWalkTheRegisteredResourcesWithWildcards)
{
   for (const char* path : {"maps/one.mis", "maps/two.mis", "ui/three.gui"})
      registerResource(path);
   std::vector<std::string> found;
   // The search position is kept between calls, so findNextFile carries on from findFirstFile. The
   // pattern's capitals show that case is ignored.
   for (std::string p = call({"findFirstFile", "MAPS/*.mis"}); !p.empty(); p = call({"findNextFile", "maps/*.mis"}))
      found.push_back(p);
   // The order of the walk is not part of the check.
   std::sort(found.begin(), found.end());
   EXPECT_EQ(found, (std::vector<std::string>{"maps/one.mis", "maps/two.mis"}));

   EXPECT_EQ(call({"getFileCount", "*.mis"}), "2");
   // Several patterns may be separated by tabs, as here, or by spaces, as further below; one .gui
   // and two .mis files make 3.
   EXPECT_EQ(call({"getFileCountMultiExpr", "*.gui\t*.mis"}), "3");
   EXPECT_EQ(call({"getFileCount", "*.none"}), "0");
   // The count leaves the search reset: the next step starts from the first match.
   const std::string first = call({"findFirstFile", "*"});
   call({"getFileCount", "*"});
   EXPECT_EQ(call({"findNextFile", "*"}), first);

   EXPECT_EQ(call({"findFirstFileMultiExpr", "x/* ui/*"}), "ui/three.gui");
   EXPECT_EQ(call({"findNextFileMultiExpr", "x/* ui/*"}), "");
   // A resource that is registered but has no file behind it gives the same -1 as an unknown name.
   EXPECT_EQ(call({"getFileCRC", "ui/three.gui"}), "-1");
   EXPECT_EQ(call({"getFileCRC", "ui/none.gui"}), "-1");
}

TEST_F(FileFunctionsTest, ArchiveEntriesAreFilesWithoutASizeOnDisk)
{
   addArchive({{"packed/only.txt", bytesOf("one\r\ntwo"), 0}});
   EXPECT_EQ(call({"isFile", "packed/only.txt"}), "1");
   EXPECT_EQ(call({"isFile", "packed/other.txt"}), "0");
   // The entry holds 8 bytes, yet the size is 0 because only files on disk are measured.
   EXPECT_EQ(call({"fileSize", "packed/only.txt"}), "0");

   FileObject file;
   ASSERT_TRUE(file.readMemory("packed/only.txt"));
   // The "\r\n" belongs to neither line, and the last line needs no line end to be read.
   EXPECT_STREQ(file.readLine(), "one");
   EXPECT_STREQ(file.readLine(), "two");
   EXPECT_TRUE(file.isEOF());
}

TEST_F(FileFunctionsTest, LanguagesAreReadFromArchiveEntries)
{
   // A byte with the length stands before each text: 2 for "hi", 3 for "bye". The literal is split
   // after \x03 because "b" is a hex digit and would otherwise become part of the escape.
   addArchive({{"packed/english.lng", bytesOf(std::string("\x02hi\x03" "bye")), 0}});
   LangTable* table = new LangTable;
   ASSERT_TRUE(table->registerObject());
   EXPECT_EQ(table->addLanguage("packed/english.lng", "English"), 0);
   // Ids count from 0, so 1 is the second text.
   EXPECT_STREQ(table->lookupString(1), "bye");
   table->deleteObject();
}

TEST_F(FileFunctionsTest, WriteableNamesNeedAnExistingFolder)
{
   const std::string user = Platform::getUserDataDirectory();
   fs::create_directories(user + "/wfolder");
   // This file exists in the user folder itself, so the two "0" answers below do not come from a
   // missing file.
   std::ofstream(user + "/elsewhere.txt") << "x";
   EXPECT_EQ(call({"isWriteableFileName", "wfolder/new.txt"}), "1");
   EXPECT_EQ(call({"isWriteableFileName", "missingfolder/elsewhere.txt"}), "0");
   // A bare name is tested as a folder of its own.
   EXPECT_EQ(call({"isWriteableFileName", "elsewhere.txt"}), "0");
}

TEST_F(FileFunctionsTest, FoldersCopiesAndListsBelowTheWorkingDirectory)
{
   const std::string work = Platform::getCurrentDirectory();
   // Clears what a run that stopped halfway may have left, which would upset the exact lists
   // below.
   fs::remove_all(work + "/scriptlibs_tmp");
   // Only the part before the last slash becomes folders; "file.txt" is not created.
   EXPECT_EQ(call({"createPath", "scriptlibs_tmp/sub/deeper/file.txt"}), "1");
   EXPECT_TRUE(fs::is_directory(work + "/scriptlibs_tmp/sub/deeper"));
   EXPECT_EQ(call({"getDirectoryList", "scriptlibs_tmp"}), "sub");
   // The second argument is how many levels to go down: 1 adds "sub/deeper", named relative to the
   // folder asked for. A trailing slash makes no difference.
   EXPECT_EQ(call({"getDirectoryList", "scriptlibs_tmp/", "1"}), "sub sub/deeper");
   EXPECT_EQ(call({"getDirectoryList", "scriptlibs_tmp/sub/deeper"}), "");

   std::ofstream(work + "/scriptlibs_tmp/sub/a.txt") << "copied";
   EXPECT_EQ(call({"pathCopy", "scriptlibs_tmp/sub/a.txt", "scriptlibs_tmp/b.txt", "1"}), "1");
   std::ifstream copied(work + "/scriptlibs_tmp/b.txt");
   std::string text;
   copied >> text;
   EXPECT_EQ(text, "copied");
   EXPECT_EQ(call({"getFileList", (work + "/scriptlibs_tmp/sub").c_str()}), "a.txt");

   prints.clear();
   // The target climbs out of the working directory. Surplus ".." steps stop at the root, so the
   // path would end in /tmp from any usual depth.
   EXPECT_EQ(call({"pathCopy", "scriptlibs_tmp/b.txt", "../../../../../../../../../tmp/scriptlibs_x"}), "0");
   EXPECT_FALSE(fs::exists("/tmp/scriptlibs_x"));
   EXPECT_NE(prints.joined().find("Refused to write"), std::string::npos);
   EXPECT_EQ(call({"createPath", "../../../../../../../../../tmp/scriptlibs_dir/x"}), "0");
   EXPECT_FALSE(fs::exists("/tmp/scriptlibs_dir"));
   fs::remove_all(work + "/scriptlibs_tmp");
}

TEST_F(FileFunctionsTest, DialogAnswersReachTheCallbackAsAnArgument)
{
   run("function dialogSeen(%path) { $dialogPath = %path; return \"seen:\" @ %path; }");
   Con::setVariable("dialogHit", "");
   // Quotes and semicolons stay part of the name; nothing of it is run.
   char hostile[FileFunctions::DialogBufferSize] = "a\\b\"); $dialogHit = 1; (\".cs";
   // The backslash comes back as a slash, and what the callback returns becomes the result.
   EXPECT_EQ(std::string(FileFunctions::finishDialogAnswer(hostile, "dialogSeen", false)),
             "seen:a/b\"); $dialogHit = 1; (\".cs");
   EXPECT_STREQ(Con::getVariable("dialogHit"), "");
   EXPECT_STREQ(Con::getVariable("dialogPath"), "a/b\"); $dialogHit = 1; (\".cs");

   std::string inside = std::string(Platform::getCurrentDirectory()) + "/data/x.mis";
   char answer[FileFunctions::DialogBufferSize];
   dStrcpyBounded(answer, sizeof(answer), inside.c_str());
   // Without a callback the name itself is returned, here cut to the part below the working
   // directory because the last argument is true.
   EXPECT_STREQ(FileFunctions::finishDialogAnswer(answer, "", true), "data/x.mis");
   // Only a leading working directory goes.
   std::string mentioned = "/other" + inside;
   dStrcpyBounded(answer, sizeof(answer), mentioned.c_str());
   EXPECT_EQ(std::string(FileFunctions::finishDialogAnswer(answer, nullptr, true)), mentioned);
   // The working directory alone, with nothing after it, is kept whole and not cut to an empty
   // name.
   dStrcpyBounded(answer, sizeof(answer), Platform::getCurrentDirectory());
   EXPECT_STREQ(FileFunctions::finishDialogAnswer(answer, nullptr, true), Platform::getCurrentDirectory());

   // This platform has no dialogs: both functions give the empty text.
   EXPECT_EQ(call({"getLoadFilename", "Missions|*.mis", "dialogSeen"}), "");
   EXPECT_EQ(call({"getSaveFilename", "Missions|*.mis", "dialogSeen", "data/x.mis"}), "");
}

TEST_F(FileFunctionsTest, LoggerWithoutAFileNameDoesNotAttach)
{
   ConsoleLogger logger;
   EXPECT_FALSE(logger.attach());
   EXPECT_FALSE(logger.isAttached());
   EXPECT_FALSE(logger.detach());
   // run() clears the earlier message, so the two expected ones come from creating the object and
   // from the attach() call. The closing "10" is echo joining isObject, 1, and attach, 0: the
   // object exists although it could not attach.
   run("%l = new ConsoleLogger(EmptyNameLogger, \"\"); echo(isObject(EmptyNameLogger), EmptyNameLogger.attach());");
   EXPECT_EQ(prints.joined(), "ConsoleLogger failed to attach: no filename supplied.\n"
                              "ConsoleLogger failed to attach: no filename supplied.\n10");
}
} // namespace
