// GuiDirectoryFileListCtrl and GuiDirectoryTreeCtrl, and the path rule they share.
#include "gui/editor/guiDirectoryBrowsers.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "console/codeBlock.h"
#include "core/wildcardMatch.h"
#include "platform/platformFile.h"

// Lets the editors browse the working folder and the user folder as if they were one. Script text
// first goes through resolve, which turns it into a relative path or refuses it, and folder
// lookups then try that path under both roots. The file list keeps the accepted path and filter
// and rebuilds its rows from them in refresh. The tree fills its top level on waking and marks
// folders with unread sub-folders as VirtualParent, so that expanding such a row reads the disk
// and inserts the children. Selecting a row stores its path, which the next wake uses to reopen
// the tree there.
IMPLEMENT_CONOBJECT(GuiDirectoryFileListCtrl);
IMPLEMENT_CONOBJECT(GuiDirectoryTreeCtrl);

namespace
{
const EnumTable::Enums SortMethodEnums[] = {
   {GuiDirectoryFileListCtrl::NotSorted, "NotSorted"},
   {GuiDirectoryFileListCtrl::AscendingFileTime, "AscendingFileTime"},
   {GuiDirectoryFileListCtrl::DescendingFileTime, "DescendingFileTime"},
};
// The 3 must match the number of entries above.
EnumTable gSortMethodTable(3, SortMethodEnums);

/// Icon slots of the folder rows: normal and expanded.
constexpr S8 FolderIcon = 2, OpenFolderIcon = 1;

/// "a/b" from a folder and a name; the name alone at the top.
std::string joinPath(const std::string& folder, const char* name)
{
   return folder.empty() ? std::string(name) : folder + "/" + name;
}

/// The two real folders a relative path stands for.
std::string rootedPath(const char* root, const std::string& path) { return path.empty() ? root : joinPath(root, path.c_str()); }

// The array is static but refilled on each call, so a changed working folder is picked up. Index 0
// is the working folder, 1 the user folder.
const char* const* browserRoots()
{
   static const char* roots[2];
   roots[0] = Platform::getCurrentDirectory();
   roots[1] = Platform::getUserDataDirectory();
   return roots;
}
} // namespace

// ---- the path rule ------------------------------------------------------------------------------

bool DirectoryBrowser::resolve(const char* text, std::string& out)
{
   if (!text)
      return false;
   // The expansion adds at most the running script's folder and a separator.
   const char* running = CodeBlock::getCurrentCodeBlockName();
   std::string expanded(dStrlen(text) + (running ? dStrlen(running) : 0) + 4, '\0');
   if (!Con::expandScriptFilename(expanded.data(), U32(expanded.size()), text))
      return false;
   // The buffer was sized for the longest case. Cutting it at the terminator makes back() and
   // size() below see only the text.
   expanded.resize(dStrlen(expanded.c_str()));
   // "/" becomes "" here, which then means the top. A second trailing slash is harmless, as the
   // loop drops empty parts.
   if (!expanded.empty() && expanded.back() == '/')
      expanded.pop_back();
   // A colon is refused anywhere in the text, so drive forms such as "c:maps" fail even where they
   // don't count as absolute.
   if (Platform::isAbsolutePath(expanded.c_str()) || expanded.find(':') != std::string::npos)
      return false;
   // The refusals above leave out untouched, but a ".." met in the loop leaves it partly filled,
   // so callers must ignore it on false.
   out.clear();
   size_t start = 0;
   // Splits at both kinds of slash, so ".." is caught behind a backslash too. "a/./b//c" comes out
   // as "a/b/c". The <= gives empty text one pass with an empty part, which adds nothing.
   while (start <= expanded.size())
   {
      size_t end = expanded.find_first_of("/\\", start);
      if (end == std::string::npos)
         end = expanded.size();
      const std::string part = expanded.substr(start, end - start);
      if (part == "..")
         return false;
      if (!part.empty() && part != ".")
         out = joinPath(out, part.c_str());
      start = end + 1;
   }
   return true;
}

// Merges by exact name: a folder present under both roots is listed once, while names differing in
// case stay separate.
std::vector<std::string> DirectoryBrowser::subFolders(const std::string& path)
{
   std::vector<std::string> names;
   const char* const* roots = browserRoots();
   for (U32 i = 0; i < 2; ++i)
   {
      DynamicArray<const char*> found;
      Platform::collectDirectories(rootedPath(roots[i], path).c_str(), found, 0, true);
      for (const char* name : found)
         if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
   }
   std::sort(names.begin(), names.end());
   return names;
}

bool DirectoryBrowser::hasSubFolder(const std::string& path)
{
   const char* const* roots = browserRoots();
   return Platform::hasSubDirectory(rootedPath(roots[0], path).c_str()) ||
          Platform::hasSubDirectory(rootedPath(roots[1], path).c_str());
}

// ---- the file list ------------------------------------------------------------------------------

void GuiDirectoryFileListCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("showExtensions", TypeBool, Offset(mShowExtensions, GuiDirectoryFileListCtrl));
   addField("showFileTimes", TypeBool, Offset(mShowFileTimes, GuiDirectoryFileListCtrl));
   addField("sortMethod", TypeEnum, Offset(mSortMethod, GuiDirectoryFileListCtrl), 1, &gSortMethodTable);
}

// Each wake starts again at the top with "*.*", so a path or filter set before waking does not
// survive it.
bool GuiDirectoryFileListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setPath("/", "*.*");
   return true;
}

bool GuiDirectoryFileListCtrl::setPath(const char* path, const char* filter)
{
   std::string resolved;
   // Resolving into a local keeps mPath intact when the path is refused.
   if (!path || !*path || !DirectoryBrowser::resolve(path, resolved))
      return false;
   // The top is accepted without a look at the disk. Another path needs to be a directory or to
   // have a sub-folder under either root.
   if (!resolved.empty() && !Platform::isDirectory(resolved.c_str()) && !DirectoryBrowser::hasSubFolder(resolved))
      return false;
   mPath = resolved;
   // A null or empty filter keeps the current one here, whereas setFilter takes "" as a new
   // filter.
   if (filter && *filter)
      mFilter = StringTable::insert(filter, true);
   refresh();
   return true;
}

// Null keeps the filter and only rebuilds the list.
void GuiDirectoryFileListCtrl::setFilter(const char* filter)
{
   if (filter)
      mFilter = StringTable::insert(filter, true);
   refresh();
}

void GuiDirectoryFileListCtrl::refresh()
{
   struct Entry
   {
      std::string text;
      FileTime time;
   };
   DynamicArray<FileInfo> files;
   Platform::collectFiles(mPath.empty() ? "." : mPath.c_str(), files, 0);
   clearItems();
   std::vector<Entry> entries;
   // Names are compared by pointer, so dropping duplicates relies on equal names sharing one
   // string table entry.
   std::vector<StringTableEntry> seen;
   for (const FileInfo& file : files)
   {
      // The user folder's copy comes first and is the one reads take.
      if (std::find(seen.begin(), seen.end(), file.fileName) != seen.end())
         continue;
      // Recorded before the filter and time checks, so a second copy is skipped even when the
      // first was rejected.
      seen.push_back(file.fileName);
      if (!wildcardMatchAny(mFilter, file.fileName, false))
         continue;
      FileTime modified = 0;
      if (!Platform::getFileTimes(joinPath(mPath, file.fileName).c_str(), nullptr, &modified))
         continue;
      std::string text = file.fileName;
      // Cuts at the last dot only: "a.b.gui" shows as "a.b". The filter has already been matched
      // against the full name, so hiding extensions does not change which files appear.
      if (!mShowExtensions)
         if (const size_t dot = text.rfind('.'); dot != std::string::npos)
            text.resize(dot);
      entries.push_back(Entry{std::move(text), modified});
   }
   if (mSortMethod == AscendingFileTime || mSortMethod == DescendingFileTime)
   {
      // An entry goes first when the comparison returns exactly this value, -1 for oldest first
      // and 1 for newest first. Anything else counts as a tie, and the stable sort keeps ties in
      // collection order.
      const S32 order = mSortMethod == AscendingFileTime ? -1 : 1;
      std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
         return Platform::compareFileTimes(&a.time, &b.time) == order;
      });
   }
   for (const Entry& entry : entries)
      insertItem(S32(getItemCount()), entry.text.c_str());
}

// Joins the row texts as shown, so the names lack their extensions when mShowExtensions is off.
std::string GuiDirectoryFileListCtrl::getSelectedFiles() const
{
   DynamicArray<S32> selected;
   getSelectedItems(selected);
   std::string names;
   for (S32 index : selected)
   {
      if (!names.empty())
         names += ' ';
      names += getItem(U32(index))->text;
   }
   return names;
}

// argv[2] is the first script argument, as the method name and the object come before it. Without
// one the list is just rebuilt.
ConsoleMethod(GuiDirectoryFileListCtrl, setFilter, void, 2, 3, "([filter])")
{
   object->setFilter(argc > 2 ? argv[2] : nullptr);
}

ConsoleMethod(GuiDirectoryFileListCtrl, setPath, bool, 3, 4, "(path [, filter])")
{
   return object->setPath(argv[2], argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFiles, const char*, 2, 2, "() the selected names, space-separated")
{
   const std::string names = object->getSelectedFiles();
   // The local string dies on return, so the text is copied into a console buffer with one byte
   // more for the terminator.
   char* buffer = Con::getReturnBuffer(U32(names.size() + 1));
   dStrcpy(buffer, names.c_str());
   return buffer;
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFile, const char*, 2, 2, "() the first selected name, or \"\"")
{
   const S32 index = object->getSelectedItem();
   return index >= 0 ? object->getItem(U32(index))->text : "";
}

ConsoleMethod(GuiDirectoryFileListCtrl, refresh, void, 2, 2, "()") { object->refresh(); }

// ---- the folder tree ----------------------------------------------------------------------------

GuiDirectoryTreeCtrl::GuiDirectoryTreeCtrl()
{
   mPosition = {0, 0};
   mExtent = {200, 100};
   mDestroyOnSleep = false;
   mSupportMouseDragging = false;
   // mSelectedPath holds a single path, so only one row may be selected.
   mMultipleSelections = false;
}

bool GuiDirectoryTreeCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Rows refer to these icons by slot number, so their order must stay in step with FolderIcon
   // and OpenFolderIcon.
   buildIconTable("common/ui/folder:common/ui/folder:common/ui/folder_closed");
   return true;
}

bool GuiDirectoryTreeCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The tree is read from disk anew on each wake. Only the branch leading to the remembered
   // selection is opened again, after the top folders are in.
   destroyTree();
   // One root for the working folder and the user folder together: each top
   // folder appears once, whichever of the two holds it.
   for (const std::string& name : DirectoryBrowser::subFolders(""))
      addPathToTree(name.c_str());
   if (mSelectedPath && *mSelectedPath)
      setSelectedPath(mSelectedPath);
   buildVisibleTree(true);
   return true;
}

// Searches one level only. Values are whole relative paths and are matched with case, unlike the
// search in setSelectedPath.
GuiTreeViewCtrl::Item* GuiDirectoryTreeCtrl::findChildByValue(Item* parent, const char* value) const
{
   for (Item* child = parent ? parent->mChild : getFirstRootItem(); child; child = child->mNext)
      if (child->mValue && dStrcmp(child->mValue, value) == 0)
         return child;
   return nullptr;
}

// Walks down one component at a time, reusing items that exist. Under an item with value "a", the
// path "b/c" looks for "a/b", then "a/b/c", creating whichever is absent.
void GuiDirectoryTreeCtrl::insertPath(Item* parent, const char* path)
{
   std::string rest = path;
   Item* item = parent;
   while (!rest.empty())
   {
      const size_t slash = rest.find('/');
      const std::string component = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      const std::string value = item ? joinPath(item->mValue ? item->mValue : "", component.c_str()) : component;
      Item* child = findChildByValue(item, value.c_str());
      if (!child)
      {
         if (item)
            item->mState &= ~VirtualParent;
         child = getItem(insertItem(item ? item->mId : 0, component.c_str(), value.c_str(), "", FolderIcon,
                                    OpenFolderIcon));
         if (!child)
            return;
         child->setExpanded(false);
         // Top folders too can be opened: their sub-folders load on expansion.
         if (rest.empty() && DirectoryBrowser::hasSubFolder(value))
            child->mState |= VirtualParent;
      }
      item = child;
   }
}

// The top itself is refused as well, because it has no item of its own.
void GuiDirectoryTreeCtrl::addPathToTree(const char* path)
{
   std::string resolved;
   if (!path || !DirectoryBrowser::resolve(path, resolved) || resolved.empty())
   {
      Con::errorf("GuiDirectoryTreeCtrl::addPathToTree - Invalid Path!");
      return;
   }
   insertPath(nullptr, resolved.c_str());
}

bool GuiDirectoryTreeCtrl::onVirtualParentExpand(Item* item)
{
   // An item without the flag has nothing left to load, which counts as success.
   if (!item || !(item->mState & VirtualParent))
      return true;
   if (!item->mValue || !*item->mValue)
   {
      Con::errorf("GuiDirectoryTreeCtrl::onVirtualParentExpand - Unable to retrieve item value!");
      return false;
   }
   const std::string folder = item->mValue;
   const std::vector<std::string> names = DirectoryBrowser::subFolders(folder);
   // Only the bare name is passed, since insertPath puts the item's own path in front.
   for (const std::string& name : names)
      insertPath(item, name.c_str());
   if (!names.empty())
      item->setExpanded(true);
   // Cleared even when no sub-folder was found, so the disk is not read again at the next
   // expansion.
   item->mState &= ~VirtualParent;
   buildVisibleTree();
   return true;
}

// Path and id are copied before the callback runs, because the item may be gone afterwards.
// mSelectedPath is set first, so the script can already read the new path.
void GuiDirectoryTreeCtrl::onItemSelected(Item* item)
{
   const std::string value = item->mValue ? item->mValue : "";
   mSelectedPath = StringTable::insert(value.c_str(), true);
   const S32 id = item->mId;
   Con::executef(this, 2, "onSelectPath", value.c_str());
   // The callback may have rebuilt the tree.
   item = getItem(id);
   // A row without children gets the flag back if the disk now shows sub-folders, so folders
   // created since the last look can still be loaded.
   if (item && item->mChild == nullptr && DirectoryBrowser::hasSubFolder(value))
      item->mState |= VirtualParent;
}

void GuiDirectoryTreeCtrl::setSelectedPath(const char* path)
{
   std::string resolved;
   if (!path || !DirectoryBrowser::resolve(path, resolved) || resolved.empty())
      return;
   if (Platform::isDirectory(resolved.c_str()))
      insertPath(nullptr, resolved.c_str());
   std::string prefix;
   size_t start = 0;
   // Tries each prefix in turn: "a/b/c" gives "a", "a/b" and "a/b/c". Each match replaces the
   // selection before it, so the deepest one found remains.
   while (start <= resolved.size())
   {
      size_t end = resolved.find('/', start);
      if (end == std::string::npos)
         end = resolved.size();
      prefix = resolved.substr(0, end);
      start = end + 1;
      // getNextId() is read again on each turn, so items added while expanding are searched too.
      for (S32 id = 1; id < getNextId(); ++id)
      {
         Item* item = getItem(id);
         if (!item || !item->mValue || dStrcasecmp(item->mValue, prefix.c_str()) != 0)
            continue;
         setItemExpanded(id, true);
         clearSelection();
         setItemSelected(id, true);
         // Fetched again by id, as expanding and selecting may have changed the tree.
         if ((item = getItem(id)) != nullptr)
         {
            buildVisibleTree();
            scrollVisible(item);
         }
      }
   }
}

ConsoleMethod(GuiDirectoryTreeCtrl, getSelectedPath, const char*, 2, 2, "()") { return object->getSelectedPath(); }

ConsoleMethod(GuiDirectoryTreeCtrl, setSelectedPath, bool, 3, 3, "(path) always false")
{
   object->setSelectedPath(argv[2]);
   return false;
}
