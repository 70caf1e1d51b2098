// Platform files: the user folder and working-directory rules, File's status
// model, the listings, and the confinement of script-requested writes.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "core/stringTable.h"
#include "platform/fileTestRoots.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

using fileTestRoots::readFile;
using fileTestRoots::userFolder;
using fileTestRoots::work;
using fileTestRoots::writeFile;

namespace
{

// Runs each test on a user folder and a working directory supplied by the base fixture, with
// console output captured. The helpers named writeFile and readFile touch the disk directly at a
// full path; those with Through in their name go via File and so obey its search rules.
class PlatformFileTest : public fileTestRoots::Test
{
protected:
   void SetUp() override
   {
      fileTestRoots::Test::SetUp();
      StringTable::create();
      // Drops whatever the set-up printed, so messages() holds only the test's own lines.
      console.clear();
   }

   /// Each message printed, after a digit for its level ("2" for errors).
   std::vector<std::string> messages() const
   {
      // The level becomes one character, so a warning at level 1 with text "abc" reads "1abc" and
      // one comparison covers both.
      std::vector<std::string> out;
      for (const testSupport::ConsoleLine& line : console.lines())
         out.push_back(std::string(1, char('0' + line.level)) + line.text);
      return out;
   }

   testSupport::ConsoleCapture console;

   // Returns nothing because a failing ASSERT leaves through a plain return, which a function with
   // a result would not allow.
   static void writeThroughFile(const char* path, const std::string& text)
   {
      File file;
      ASSERT_EQ(file.open(path, File::FileWrite), Stream::StreamOk);
      EXPECT_EQ(file.write(U32(text.size()), text.data()), Stream::StreamOk);
      EXPECT_EQ(file.close(), Stream::StreamClosed);
   }

   static std::string readThroughFile(const char* path)
   {
      File file;
      // The marker keeps a file that cannot be opened apart from an empty one.
      if (file.open(path, File::FileRead) != Stream::StreamOk)
         return "<missing>";
      std::string text(file.getSize(), '\0');
      U32 count = 0;
      file.read(U32(text.size()), text.data(), &count);
      // Cut to what was really read, so a short read shows up as a shorter text and not as
      // trailing zeros.
      text.resize(count);
      return text;
   }

   static mode_t permissions(const std::filesystem::path& path)
   {
      struct stat info;
      // Keeps only the nine permission bits; a path that cannot be examined gives 0, which matches
      // none of the modes expected here.
      return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
   }
};
} // namespace

TEST_F(PlatformFileTest, RelativeWriteLandsInUserFolderAndLeavesInstalledCopy)
{
   // The two copies differ in content, so a write that went to the installed file would be
   // noticed.
   writeFile(work() / "prefs.cs", "installed");
   writeThroughFile("prefs.cs", "saved");
   EXPECT_EQ(readFile(userFolder() / "prefs.cs"), "saved");
   EXPECT_EQ(readFile(work() / "prefs.cs"), "installed");

   // Missing folders are made private to the user; backslashes are separators.
   writeThroughFile("saves\\slot1\\game.sav", "x");
   EXPECT_EQ(readFile(userFolder() / "saves" / "slot1" / "game.sav"), "x");
   // Both levels are checked, since each missing folder on the way is created separately and must
   // get the private mode.
   EXPECT_EQ(permissions(userFolder() / "saves"), 0700u);
   EXPECT_EQ(permissions(userFolder() / "saves" / "slot1"), 0700u);
}

TEST_F(PlatformFileTest, ReadPrefersUserFolderThenWorkingDirectory)
{
   // The texts have different lengths, 9 and 4, so the file size alone tells which copy was found.
   writeFile(work() / "data" / "a.txt", "installed");
   writeFile(userFolder() / "data" / "a.txt", "user");
   EXPECT_TRUE(Platform::isFile("data/a.txt"));
   EXPECT_TRUE(Platform::isUserFolderFile("data/a.txt"));
   EXPECT_EQ(Platform::getFileSize("data/a.txt"), 4u);
   EXPECT_EQ(readThroughFile("data/a.txt"), "user");

   // A delete takes the first copy found, the user's, and so uncovers the installed one. The
   // second delete below removes that, and the third has nothing left and fails.
   EXPECT_TRUE(dFileDelete("data/a.txt"));
   EXPECT_FALSE(std::filesystem::exists(userFolder() / "data" / "a.txt"));
   EXPECT_EQ(readThroughFile("data/a.txt"), "installed");
   EXPECT_EQ(Platform::getFileSize("data/a.txt"), 9u);
   EXPECT_FALSE(Platform::isUserFolderFile("data/a.txt"));
   // An absolute path is its own one candidate.
   EXPECT_TRUE(Platform::isFile((work() / "data" / "a.txt").c_str()));
   // The absolute path names an existing file, but one outside the user folder.
   EXPECT_FALSE(Platform::isUserFolderFile((work() / "data" / "a.txt").c_str()));

   EXPECT_TRUE(dFileDelete("data/a.txt"));
   EXPECT_FALSE(Platform::isFile("data/a.txt"));
   EXPECT_EQ(readThroughFile("data/a.txt"), "<missing>");
   EXPECT_FALSE(dFileDelete("data/a.txt"));
   EXPECT_FALSE(dFileDelete(""));
   EXPECT_FALSE(dFileDelete(nullptr));

   // The two-step test asks for the kind, not just the name.
   EXPECT_TRUE(Platform::isDirectory("data"));
   // The name exists as a folder, so a test for existence alone would answer yes.
   EXPECT_FALSE(Platform::isFile("data"));
   EXPECT_FALSE(Platform::isFile(""));
   EXPECT_FALSE(Platform::isUserFolderFile("data"));
   EXPECT_FALSE(Platform::isUserFolderFile(""));
   EXPECT_FALSE(Platform::isUserFolderFile(nullptr));
   EXPECT_FALSE(Platform::isDirectory(nullptr));
}

// A file that exists only as an installed copy is first copied into the user folder, and the new
// text is then added there. Both modes must end with "old" followed by "new" and leave the
// installed file as it was.
TEST_F(PlatformFileTest, AppendAndUpdateCarryTheInstalledContentOver)
{
   struct Case
   {
      File::AccessMode mode;
      bool userFolderHasLogs;
   };
   const Case cases[] = {
      {File::FileWriteAppend, true},
      {File::FileWriteAppend, false}, // the folder must be made before the copy
      {File::FileReadWrite, true},
      {File::FileReadWrite, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " logs folder " << c.userFolderHasLogs);
      // Without this the user copy made by the previous row would still be there and nothing would
      // have to be carried over.
      fileTestRoots::clearRoots();
      writeFile(work() / "logs" / "a.txt", "old\n");
      if (c.userFolderHasLogs)
         std::filesystem::create_directories(userFolder() / "logs");

      File file;
      ASSERT_EQ(file.open("logs/a.txt", c.mode), Stream::StreamOk);
      // Checked before the write: the 4 bytes of the old line must be there as soon as the file is
      // open.
      EXPECT_EQ(file.getSize(), 4u);
      // Update mode also starts at the end of the file, which is why one expected text serves both
      // modes.
      EXPECT_EQ(file.write(4, "new\n"), Stream::StreamOk);
      file.close();
      EXPECT_EQ(readFile(userFolder() / "logs" / "a.txt"), "old\nnew\n");
      EXPECT_EQ(readFile(work() / "logs" / "a.txt"), "old\n");
   }
}

TEST_F(PlatformFileTest, FailuresCloseEveryHandle)
{
   // Each entry of /proc/self/fd is one open descriptor. The iterator's own is included in both
   // counts, so it cancels out.
   auto openDescriptors = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
   };
   writeFile(work() / "blocked" / "a.txt", "old");
   // A plain file sits where the user folder needs a directory, so the folder cannot be made and
   // both opens fail partway through.
   writeFile(userFolder() / "blocked", "a file where the folder should be");
   const std::string from = (work() / "blocked" / "a.txt").string();
   // Here the source can be opened but the target cannot, because its folder is missing; the
   // source's descriptor must still be closed.
   const std::string badTarget = (work() / "no" / "such" / "dir.txt").string();

   const auto before = openDescriptors();
   // Three failures a round, five rounds: one descriptor lost per failure would raise the count by
   // 15.
   for (int i = 0; i < 5; ++i)
   {
      File file;
      EXPECT_NE(file.open("blocked/a.txt", File::FileWriteAppend), Stream::StreamOk);
      EXPECT_NE(file.open("blocked/a.txt", File::FileReadWrite), Stream::StreamOk);
      EXPECT_FALSE(Platform::copyFile(from.c_str(), badTarget.c_str()));
   }
   EXPECT_EQ(openDescriptors(), before);
   // The failed attempts must not have truncated or changed the installed file.
   EXPECT_EQ(readFile(work() / "blocked" / "a.txt"), "old");
}

TEST_F(PlatformFileTest, ReadWriteOfEmptyOrMissingFileIsOpenAtItsEnd)
{
   File file;
   // StreamEOS is not a failure here: the file is open and its position, 0, is also its end. A
   // caller that accepts only StreamOk would turn away a usable new file.
   EXPECT_EQ(file.open("fresh.txt", File::FileReadWrite), Stream::StreamEOS);
   EXPECT_EQ(file.write(2, "hi"), Stream::StreamEOS);
   file.close();
   EXPECT_EQ(readFile(userFolder() / "fresh.txt"), "hi");
}

TEST_F(PlatformFileTest, StatusModel)
{
   writeFile(work() / "ten.bin", "0123456789");
   File file;
   // A File that was not opened answers with the closed status and size 0 instead of failing.
   EXPECT_EQ(file.getStatus(), Stream::StreamClosed);
   EXPECT_EQ(file.getSize(), 0u);
   char buffer[16] = {};
   EXPECT_EQ(file.read(4, buffer), Stream::StreamClosed);

   ASSERT_EQ(file.open("ten.bin", File::FileRead), Stream::StreamOk);
   EXPECT_EQ(file.getSize(), 10u);
   EXPECT_EQ(file.setPosition(4), Stream::StreamOk);
   // The second argument false makes the move relative: 4 + 2 = 6.
   EXPECT_EQ(file.setPosition(2, false), Stream::StreamOk);
   EXPECT_EQ(file.getPosition(), 6u);
   // A position equal to the size is allowed and reports the end of the file.
   EXPECT_EQ(file.setPosition(10), Stream::StreamEOS);

   // Starts at 99 so that the 0 below proves the count is written even when nothing is read.
   U32 count = 99;
   EXPECT_EQ(file.read(4, buffer, &count), Stream::StreamEOS);
   EXPECT_EQ(count, 0u);
   // Moving back from the end clears the end status, so reading can go on.
   EXPECT_EQ(file.setPosition(8), Stream::StreamOk);
   // Four bytes are asked for and two are left, so the data arrives along with StreamEOS. Callers
   // have to look at the count, not only at the status.
   EXPECT_EQ(file.read(4, buffer, &count), Stream::StreamEOS); // short read
   EXPECT_EQ(count, 2u);
   EXPECT_EQ(std::string(buffer, 2), "89");
   EXPECT_EQ(file.close(), Stream::StreamClosed);
   // Closing twice is harmless and gives the same status.
   EXPECT_EQ(file.close(), Stream::StreamClosed);

   // Writing is allowed at the end of the file.
   ASSERT_EQ(file.open("out.bin", File::FileWrite), Stream::StreamOk);
   // In an empty file the start is also the end.
   EXPECT_EQ(file.setPosition(0), Stream::StreamEOS);
   EXPECT_EQ(file.write(3, "abc", &count), Stream::StreamEOS);
   EXPECT_EQ(count, 3u);
   EXPECT_EQ(file.getSize(), 3u);
   file.close();
   EXPECT_EQ(readFile(userFolder() / "out.bin"), "abc");

   // Reading a folder is an error, not data.
   std::filesystem::create_directories(work() / "folder");
   // On Linux a folder can be opened for reading and only the read fails, so either outcome of the
   // open is accepted as long as no data comes back.
   if (file.open("folder", File::FileRead) == Stream::StreamOk)
      EXPECT_NE(file.read(4, buffer), Stream::StreamOk);
}

TEST_F(PlatformFileTest, FailedOpensReportTheReason)
{
   File file;
   // A missing file and a null name give the unknown error, while a file that exists but may not
   // be read gives the I/O error below.
   EXPECT_EQ(file.open("missing.txt", File::FileRead), Stream::StreamUnknownError);
   EXPECT_EQ(file.open(nullptr, File::FileRead), Stream::StreamUnknownError);

   writeFile(work() / "locked.txt", "x");
   std::filesystem::permissions(work() / "locked.txt", std::filesystem::perms::none);
   if (geteuid() != 0) // root reads anything
      EXPECT_EQ(file.open("locked.txt", File::FileRead), Stream::StreamIOError);

   // A name too long for a path buffer warns and fails without overflowing.
   const std::string longName(3000, 'n');
   // The warning is looked for among all printed messages, because the failed opens above may have
   // printed some of their own.
   EXPECT_EQ(file.open(longName.c_str(), File::FileWrite), Stream::StreamUnknownError);
   const std::vector<std::string> printed = messages();
   EXPECT_NE(std::find(printed.begin(), printed.end(), "1File::open: Filename length is pretty long..."),
             printed.end());
   EXPECT_FALSE(dFileDelete(longName.c_str()));
}

TEST_F(PlatformFileTest, CreatePathMakesFoldersButNotTheFile)
{
   // The last part of the path is taken as a file name, so only "a" and "b" are created, and under
   // the user folder as for any relative write.
   EXPECT_TRUE(Platform::createPath("a/b/c.txt"));
   EXPECT_TRUE(std::filesystem::is_directory(userFolder() / "a" / "b"));
   EXPECT_FALSE(std::filesystem::exists(userFolder() / "a" / "b" / "c.txt"));
   EXPECT_EQ(permissions(userFolder() / "a"), 0700u);
   EXPECT_FALSE(std::filesystem::exists(work() / "a"));
}

TEST_F(PlatformFileTest, CopyFileUsesPathsAsGiven)
{
   // Unlike File, copyFile is given full paths here and puts the copy in the working directory,
   // not in the user folder.
   writeFile(work() / "from.txt", std::string(20000, 'q'));
   const std::string from = (work() / "from.txt").string();
   const std::string to = (work() / "to.txt").string();
   EXPECT_TRUE(Platform::copyFile(from.c_str(), to.c_str()));
   EXPECT_EQ(readFile(work() / "to.txt"), std::string(20000, 'q'));
   EXPECT_FALSE(Platform::copyFile((work() / "none.txt").c_str(), to.c_str()));
   EXPECT_FALSE(Platform::copyFile(from.c_str(), (work() / "no" / "dir.txt").c_str()));
}

TEST_F(PlatformFileTest, FileTimesSortOlderFirst)
{
   writeFile(work() / "t.txt", "x");
   FileTime created = 0, modified = 0;
   EXPECT_TRUE(Platform::getFileTimes("t.txt", &created, &modified));
   EXPECT_NE(modified, 0u);
   // A file that is not found makes the call fail, so its result must be checked before the times
   // are used.
   EXPECT_FALSE(Platform::getFileTimes("none.txt", &created, &modified));

   std::vector<FileTime> times = {30, 10, 20, 10};
   std::sort(times.begin(), times.end(),
             [](FileTime a, FileTime b) { return Platform::compareFileTimes(&a, &b) < 0; });
   EXPECT_EQ(times, (std::vector<FileTime>{10, 10, 20, 30}));
   const FileTime a = 5, b = 6;
   EXPECT_EQ(Platform::compareFileTimes(&a, &b), -1);
   EXPECT_EQ(Platform::compareFileTimes(&b, &a), 1);
   EXPECT_EQ(Platform::compareFileTimes(&a, &a), 0);
}

TEST_F(PlatformFileTest, ListingsHonourDepthAndBothRoots)
{
   writeFile(work() / "art" / "top.png", "12345");
   writeFile(work() / "art" / "sub" / "deep.png", "1");
   writeFile(userFolder() / "art" / "mine.png", "12");

   // Reduces each entry to "name:size" and sorts, since the order in which a folder lists its
   // files is not fixed.
   auto names = [](const DynamicArray<FileInfo>& files) {
      std::vector<std::string> out;
      for (const FileInfo& info : files)
         out.push_back(std::string(info.fileName) + ":" + std::to_string(info.fileSize));
      std::sort(out.begin(), out.end());
      return out;
   };
   DynamicArray<FileInfo> shallow;
   // Depth 0 stays in the named folder, so deep.png is missing; -1 below goes all the way down.
   // Both roots are searched and their files joined in one list.
   EXPECT_TRUE(Platform::collectFiles("art", shallow, 0));
   EXPECT_EQ(names(shallow), (std::vector<std::string>{"mine.png:2", "top.png:5"}));
   ASSERT_GE(shallow.size(), 1u);
   EXPECT_EQ(std::string(shallow[0].directory), (userFolder() / "art").string()); // user folder listed first

   DynamicArray<FileInfo> all;
   // The trailing slash must make no difference.
   EXPECT_TRUE(Platform::collectFiles("art/", all, -1));
   EXPECT_EQ(names(all), (std::vector<std::string>{"deep.png:1", "mine.png:2", "top.png:5"}));
   DynamicArray<FileInfo> none;
   EXPECT_FALSE(Platform::collectFiles("nowhere", none, -1));

   writeFile(work() / "tree" / "a" / "b" / "f", "");
   writeFile(work() / "tree" / "c" / "f", "");
   const std::string tree = (work() / "tree").string();
   DynamicArray<const char*> dirs;
   // With the last argument true the names are relative to the starting folder; with false,
   // further down, they carry the whole path.
   EXPECT_TRUE(Platform::collectDirectories(tree.c_str(), dirs, -1, true));
   std::vector<std::string> found(dirs.begin(), dirs.end());
   std::sort(found.begin(), found.end());
   EXPECT_EQ(found, (std::vector<std::string>{"a", "a/b", "c"}));

   DynamicArray<const char*> top;
   // The path already ends in a slash, and the results must not contain a double one.
   EXPECT_TRUE(Platform::collectDirectories((tree + "/").c_str(), top, 0, false));
   std::vector<std::string> topFound(top.begin(), top.end());
   std::sort(topFound.begin(), topFound.end());
   EXPECT_EQ(topFound, (std::vector<std::string>{tree + "/a", tree + "/c"}));

   EXPECT_TRUE(Platform::hasSubDirectory(tree.c_str()));
   // Folder "c" holds only a file, and files do not count.
   EXPECT_FALSE(Platform::hasSubDirectory((tree + "/c").c_str()));
   // Exclusion goes by folder name. With "a" and "c" both excluded the tree counts as having no
   // subfolders.
   Platform::addExcludedDirectory("a");
   Platform::addExcludedDirectory("c");
   EXPECT_FALSE(Platform::hasSubDirectory(tree.c_str()));
   // The exclusion list outlives the test, so it is emptied again, and the check after it shows
   // the folders are back.
   Platform::clearExcludedDirectories();
   EXPECT_TRUE(Platform::hasSubDirectory(tree.c_str()));
}

TEST_F(PlatformFileTest, ScriptWritesStayInsideTheRoots)
{
   // The rows below are built from these two roots, so they are checked first.
   const std::string user = Platform::getUserDataDirectory();
   const std::string cwd = Platform::getCurrentDirectory();
   EXPECT_EQ(user, userFolder().string());
   EXPECT_EQ(cwd, work().string());

   struct Case
   {
      std::string path;
      bool allowed;
   };
   // A path is judged after its backslashes are turned into slashes and its dots resolved. So
   // "saves/../prefs.cs" stays inside and is allowed, while "saves/../../outside.txt" climbs one
   // level above the root and is refused. Absolute paths must resolve to a place below one of the
   // two roots.
   const Case cases[] = {
      {"prefs.cs", true},
      {"saves/slot1/game.sav", true},
      {"saves\\slot1\\game.sav", true},
      {"saves/../prefs.cs", true},
      {"./a/./b.txt", true},
      {user + "/prefs.cs", true},
      {cwd + "/game/main.cs", true},
      {cwd + "/game/../main.cs", true},
      {"../outside.txt", false},
      {"saves/../../outside.txt", false},
      {"..\\outside.txt", false},
      {"/etc/passwd", false},
      {"\\etc\\passwd", false},
      {"/tmp/elsewhere.txt", false},
      {cwd + "/../outside.txt", false},
      {user + "/../../../x.txt", false},
      {cwd + "x/sibling.txt", false}, // a sibling folder sharing the prefix
      {cwd, false},                    // the root itself is no file
      {".", false},
      {"", false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.path);
      console.clear();
      EXPECT_EQ(Platform::isWritablePath(c.path.c_str()), c.allowed);
      // A refusal prints exactly one line and an allowed path prints nothing, so a script's author
      // sees why a write failed.
      EXPECT_EQ(console.lines().size(), c.allowed ? 0u : 1u);
      // EXPECT does not stop the test, so the list may still be empty here and must be checked
      // before its first line is read.
      if (!c.allowed && !console.lines().empty())
         EXPECT_EQ(console.lines()[0].level, U32(ConsoleLevelError));
   }
   EXPECT_FALSE(Platform::isWritablePath(nullptr));
}

TEST_F(PlatformFileTest, FileDialogsAreNotAvailable)
{
   // Filled beforehand, so the empty text below shows that the failing dialog clears the caller's
   // buffer and leaves no stale name in it.
   char name[8] = "x";
   EXPECT_FALSE(Platform::loadFileDialog("*.cs", name, sizeof(name)));
   EXPECT_STREQ(name, "");
   EXPECT_FALSE(Platform::saveFileDialog("*.cs", name, sizeof(name)));
   EXPECT_EQ(messages(), (std::vector<std::string>{"2Not implemented.", "2Not implemented."}));
}

TEST_F(PlatformFileTest, ScriptsLearnTheInvalidFileNameCharacters)
{
   // This fixture does not start the console itself, and script functions can be called only after
   // that.
   Con::init();
   EXPECT_STREQ(Con::executef(1, "InvalidFilenameCharacters"), "/");
}
