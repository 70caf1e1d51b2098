// GuiDirectoryFileListCtrl and GuiDirectoryTreeCtrl over folders the test
// makes in the user folder and the working folder: filters, names, sorting
// by time, the selection, the path rule, loading folders once, and one root
// for both folders. The program runs in a fresh home and working folder
// (fileTestRoots.h), so the folders it makes and removes are its own.
#include <algorithm>
#include <filesystem>

#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "platform/fileTestRoots.h"
#include "platform/platformFile.h"
#include "support/testSupport.h"

namespace
{
using textTest::TextTest;
namespace fs = std::filesystem;

// Builds small folder trees under the user folder and the working folder, then points a file list
// or a folder tree at them and checks what is shown. Both controls merge the two places into one
// view with paths relative to them, so SetUp puts "game" in both with different sub-folders. Files
// come from touch, which also sets their age for the sorting tests. List tests call setPath before
// reading names, and tree tests expand or select a folder before reading its children.
class GuiDirectoryBrowsersTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      user = fs::path(Platform::getUserDataDirectory());
      work = fs::path(Platform::getCurrentDirectory());
      fs::create_directories(user / "game" / "data");
      fs::create_directories(user / "game" / "art");
      // The same top folder in the working folder: still one root.
      fs::create_directories(work / "game" / "scripts");
   }
   // Both copies of "game" go, so the next test does not list files left by this one.
   void TearDown() override
   {
      fs::remove_all(user / "game");
      fs::remove_all(work / "game");
      TextTest::TearDown();
   }

   // Files written one after another could get the same time, so the age is set explicitly; a
   // larger secondsAgo means an older file. A failed ASSERT_TRUE leaves only this helper, and the
   // calling test goes on.
   void touch(const fs::path& file, S32 secondsAgo = 0)
   {
      ASSERT_TRUE(testSupport::writeFile(file.string(), std::string("x")));
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
   }

   GuiDirectoryFileListCtrl* fileList()
   {
      GuiDirectoryFileListCtrl* list = add<GuiDirectoryFileListCtrl>("Files", {0, 0}, {300, 400});
      // Needed by the test that selects a range of rows.
      list->mMultipleSelections = true;
      return list;
   }

   // Pass true when only the set of files matters and false when the list's own order is under
   // test.
   std::vector<std::string> names(GuiDirectoryFileListCtrl* list, bool sorted)
   {
      std::vector<std::string> shown;
      for (U32 i = 0; i < list->getItemCount(); ++i)
         shown.emplace_back(list->getItem(i)->text);
      if (sorted)
         std::sort(shown.begin(), shown.end());
      return shown;
   }

   GuiDirectoryTreeCtrl* tree()
   {
      // A tree draws from the pieces of its profile's skin.
      guiTest::writeSkinPng("folderTree.png", {{std::vector<U32>(13, 14), 14}});
      // The picture has to be written first, because the profile names it as its bitmap.
      GuiControlProfile* skin =
         makeProfile("FolderTreeProfile", "fontType = \"Mono Sans\"; fontSize = 20; bitmap = \"folderTree\";");
      GuiScrollCtrl* scroll = add<GuiScrollCtrl>("TreeScroll", {0, 0}, {300, 400});
      GuiDirectoryTreeCtrl* folders = makeControl<GuiDirectoryTreeCtrl>("Folders");
      folders->setControlProfile(skin);
      scroll->addObject(folders);
      // A fatal assertion cannot be used in a function that returns a value, so this failure is
      // recorded and the tree is returned anyway.
      EXPECT_TRUE(folders->isAwake());
      return folders;
   }

   // Walks the sibling chain from the first child and collects mValue, the path such as
   // "game/art", in the tree's own order.
   static std::vector<std::string> childValues(const GuiTreeViewCtrl::Item* item)
   {
      std::vector<std::string> values;
      for (const GuiTreeViewCtrl::Item* child = item->mChild; child; child = child->mNext)
         values.emplace_back(child->mValue);
      return values;
   }

   fs::path user, work;
};

TEST_F(GuiDirectoryBrowsersTest, TheFilterNamesAndTheMergedFolderDecideWhatIsListed)
{
   for (const char* name : {"a.gui", "b.cs", "c.txt", "D.GUI", "x.b.c", "noext"})
      touch(user / "game" / "data" / name);
   touch(work / "game" / "scripts" / "w.cs");
   fs::create_directories(user / "game" / "scripts");
   // The same relative path now exists in both folders, which sets up the row that expects "w.cs"
   // once.
   touch(user / "game" / "scripts" / "w.cs");
   GuiDirectoryFileListCtrl* list = fileList();
   const struct
   {
      const char* name;
      const char* path;
      const char* filter;
      bool showExtensions;
      // The expected names are in byte order, as std::sort leaves them, so "D.GUI" comes before
      // "a.gui". With extensions hidden, "x.b.c" becomes "x.b", and "noext", having no dot, stays
      // whole.
      std::vector<std::string> shown;
   } rows[] = {
      {"two patterns, either matches, in any case", "game/data", "*.gui *.cs", true, {"D.GUI", "a.gui", "b.cs"}},
      {"a tab separates patterns too", "game/data", "*.txt\tnoext", true, {"c.txt", "noext"}},
      {"without extensions a name loses its last part only", "game/data", "x* noext", false, {"noext", "x.b"}},
      {"a file in both folders is listed once", "game/scripts", "*.cs", true, {"w.cs"}},
      {"a trailing slash is dropped", "game/scripts/", "*.*", true, {"w.cs"}},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      // Set before setPath, since that call builds the names shown.
      list->mShowExtensions = row.showExtensions;
      ASSERT_TRUE(list->setPath(row.path, row.filter));
      EXPECT_EQ(names(list, true), row.shown);
   }
   // The last row passed "game/scripts/", so the stored path is the cleaned form rather than the
   // caller's text.
   EXPECT_EQ(list->getPath(), "game/scripts");
}

TEST_F(GuiDirectoryBrowsersTest, SortingByTimePutsTheNewestFirstOrLast)
{
   // The ages are chosen so that neither order by time matches the alphabetical one, which would
   // be mid, new, old.
   touch(user / "game" / "data" / "mid.gui", 200);
   touch(user / "game" / "data" / "new.gui", 10);
   touch(user / "game" / "data" / "old.gui", 900);
   GuiDirectoryFileListCtrl* list = fileList();
   eval("Files.sortMethod = \"DescendingFileTime\";");
   ASSERT_TRUE(list->setPath("game/data", "*.gui"));
   EXPECT_EQ(names(list, false), (std::vector<std::string>{"new.gui", "mid.gui", "old.gui"}));
   // Changing the method alone is not relied on to reorder a filled list; refresh lists the folder
   // again by the new method.
   eval("Files.sortMethod = \"AscendingFileTime\"; Files.refresh();");
   EXPECT_EQ(names(list, false), (std::vector<std::string>{"old.gui", "mid.gui", "new.gui"}));
}

TEST_F(GuiDirectoryBrowsersTest, TheSelectedFilesAreJoinedBySpaces)
{
   // By ascending time the order is x, y, z, w, because w is the newest. Rows 0 to 2 are then "x y
   // z", where an alphabetical list would have given "w x y".
   const std::pair<const char*, S32> files[] = {{"w", 0}, {"x", 300}, {"y", 200}, {"z", 100}};
   for (const auto& [name, age] : files)
      touch(user / "game" / "data" / name, age);
   GuiDirectoryFileListCtrl* list = fileList();
   eval("Files.sortMethod = \"AscendingFileTime\";");
   ASSERT_TRUE(list->setPath("game/data", "*"));
   EXPECT_EQ(eval("return Files.getSelectedFiles();"), "");
   EXPECT_EQ(eval("return Files.getSelectedFile();"), "");
   list->setCurSelRange(0, 2);
   EXPECT_EQ(eval("return Files.getSelectedFiles();"), "x y z");
   // With several files selected, the single form answers the first of them.
   EXPECT_EQ(eval("return Files.getSelectedFile();"), "x");
}

TEST_F(GuiDirectoryBrowsersTest, PathsOutsideTheTwoFoldersAreRefusedAndChangeNothing)
{
   touch(user / "game" / "data" / "a.gui");
   GuiDirectoryFileListCtrl* list = fileList();
   ASSERT_TRUE(list->setPath("game/data", "*.gui"));
   for (const char* path : {"../..", "game/../..", "..", "/etc", "/", "game/missing", ""})
   {
      SCOPED_TRACE(path);
      // Each attempt also brings another filter. The folder holds no .cs file, so a refused call
      // that still took the filter would show up as a changed filter or an empty list.
      const bool taken = list->setPath(path, "*.cs");
      EXPECT_EQ(taken, std::string(path) == "/") << "\"/\" is the top of both folders";
      if (!taken)
      {
         EXPECT_EQ(list->getPath(), "game/data");
         EXPECT_STREQ(list->getFilter(), "*.gui");
         EXPECT_EQ(names(list, true), (std::vector<std::string>{"a.gui"}));
      }
      else
         ASSERT_TRUE(list->setPath("game/data", "*.gui"));
   }
   std::string resolved;
   // Resolving drops the "." part, the doubled slash and the one at the end.
   EXPECT_TRUE(DirectoryBrowser::resolve("./game//data/", resolved));
   EXPECT_EQ(resolved, "game/data");
}

TEST_F(GuiDirectoryBrowsersTest, BothFoldersMakeOneRootAndAFolderLoadsOnce)
{
   // This gives "game/data" a sub-folder of its own, which must not appear among the children of
   // "game": an expansion loads one level.
   fs::create_directories(user / "game" / "data" / "deep");
   GuiDirectoryTreeCtrl* folders = tree();
   S32 games = 0;
   GuiTreeViewCtrl::Item* game = nullptr;
   // The loop goes through all roots instead of stopping at the first match, so that a second
   // "game" would be counted.
   for (GuiTreeViewCtrl::Item* root = folders->getFirstRootItem(); root; root = root->mNext)
      if (dStrcmp(root->mText, "game") == 0)
      {
         ++games;
         game = root;
      }
   ASSERT_EQ(games, 1) << "no doubled root";
   EXPECT_STREQ(game->mValue, "game");
   EXPECT_TRUE(game->mState & GuiTreeViewCtrl::VirtualParent);

   ASSERT_TRUE(folders->setItemExpanded(game->mId, true));
   // The first two come from the user folder and "game/scripts" from the working folder.
   const std::vector<std::string> loaded{"game/art", "game/data", "game/scripts"};
   EXPECT_EQ(childValues(game), loaded) << "the sub-folders of both folders";
   folders->setItemExpanded(game->mId, false);
   // Loading again would append the same three folders, and the comparison below would see six.
   folders->setItemExpanded(game->mId, true);
   EXPECT_EQ(childValues(game), loaded) << "a second expansion loads nothing again";
}

TEST_F(GuiDirectoryBrowsersTest, SetSelectedPathOpensTheTreeAtTheFolderAndReportsIt)
{
   eval("$paths = \"\"; function Folders::onSelectPath(%this, %path) { $paths = $paths @ %path @ \";\"; }");
   GuiDirectoryTreeCtrl* folders = tree();
   // The answer says nothing about success: the checks after it show that the folder was selected.
   EXPECT_EQ(eval("return Folders.setSelectedPath(\"game/data\");"), "0") << "the answer is always false";
   EXPECT_STREQ(folders->getSelectedPath(), "game/data");
   ASSERT_EQ(folders->getSelectedItems().size(), 1u);
   GuiTreeViewCtrl::Item* selected = folders->getSelectedItems()[0];
   EXPECT_STREQ(selected->mValue, "game/data");
   EXPECT_TRUE(selected->mParent->isExpanded());
   // The path is opened one folder at a time and each step is reported, so the callback runs for
   // "game" before "game/data". A script handler has to expect the folders on the way.
   EXPECT_EQ(eval("return $paths;"), "game;game/data;");

   // Emptied so that any report caused by the refused paths stands out; the earlier selection must
   // survive them too.
   eval("$paths = \"\";");
   for (const char* path : {"../game", "/game/data", "game/../../etc"})
      folders->setSelectedPath(path);
   EXPECT_EQ(eval("return $paths;"), "") << "paths outside both folders open nothing";
   EXPECT_STREQ(folders->getSelectedPath(), "game/data");
}
} // namespace
