// The editors' file and folder pickers over the merged file system (the
// working folder and the user folder). See guiEditor.h.
#pragma once

#include <string>
#include <vector>

#include "gui/controls/guiListBoxCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"

namespace DirectoryBrowser
{
/// The browsers' one path rule: the text expanded against the running
/// script ("~", "./", "../"), one trailing "/" dropped, then a relative path
/// that stays inside the working and user folders, "." parts dropped. No
/// absolute path and no ".." part is taken. "" (also from "/") is the top
/// of both folders. False when the path is refused.
bool resolve(const char* text, std::string& out);
/// The sub-folder names of a resolved path in either folder, each once, sorted.
std::vector<std::string> subFolders(const std::string& path);
/// A resolved path has a sub-folder in either folder.
bool hasSubFolder(const std::string& path);
} // namespace DirectoryBrowser

/// A list box of the files directly in one folder that match a filter of
/// space- or tab-separated wildcard patterns, each name once.
class GuiDirectoryFileListCtrl : public GuiListBoxCtrl
{
   typedef GuiListBoxCtrl Parent;

public:
   /// Values of `sortMethod`.
   enum SortMethod : S32
   {
      NotSorted = 0,
      AscendingFileTime = 1,
      DescendingFileTime = 2,
   };

   bool mShowExtensions = true; ///< "showExtensions": else a name is cut at its last "."
   bool mShowFileTimes = false; ///< "showFileTimes": kept, unused by the listing
   S32 mSortMethod = NotSorted; ///< "sortMethod"

   /// False (nothing changed) for no path or one the path rule refuses or
   /// that is no folder; else the path (and a non-empty filter) is taken and
   /// the list rebuilt.
   bool setPath(const char* path, const char* filter = nullptr);
   void setFilter(const char* filter);
   /// Rebuilds the list from the folder; files whose time cannot be read are left out.
   void refresh();
   /// The selected names joined by single spaces ("" for none).
   std::string getSelectedFiles() const;
   const std::string& getPath() const { return mPath; }
   StringTableEntry getFilter() const { return mFilter; }

   /// Lists the top of both folders, filter "*.*".
   bool onWake() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiDirectoryFileListCtrl);

private:
   std::string mPath;
   StringTableEntry mFilter = "";
};

/// A tree of folders whose items carry their relative path as value; a
/// folder's sub-folders are loaded when it is first expanded. The top items
/// are the top folders of the working and the user folder, each once.
class GuiDirectoryTreeCtrl : public GuiTreeViewCtrl
{
   typedef GuiTreeViewCtrl Parent;

public:
   GuiDirectoryTreeCtrl();

   /// Inserts the folders of a relative path that are not in the tree yet.
   void addPathToTree(const char* path);
   /// Opens the tree at path (refused by the path rule: nothing), selecting
   /// the deepest folder of it in the tree.
   void setSelectedPath(const char* path);
   StringTableEntry getSelectedPath() const { return mSelectedPath; }

   bool onAdd() override;
   bool onWake() override;
   /// Loads an unloaded folder's sub-folders once.
   bool onVirtualParentExpand(Item* item) override;
   /// "onSelectPath" (path); the path becomes the selected one.
   void onItemSelected(Item* item) override;

   DECLARE_CONOBJECT(GuiDirectoryTreeCtrl);

private:
   /// Inserts the components of path below parent (none: the top), each once.
   void insertPath(Item* parent, const char* path);
   Item* findChildByValue(Item* parent, const char* value) const;

   StringTableEntry mSelectedPath = "";
};
