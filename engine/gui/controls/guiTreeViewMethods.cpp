// The script methods of GuiTreeViewCtrl, in registration order.
#include <algorithm>

#include "console/stringStack.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "sim/simSet.h"

namespace
{
typedef GuiTreeViewCtrl::Item Item;

/// The item of the id argument, or none with "GuiTreeViewCtrl::<method>: invalid item id!".
Item* itemArgument(GuiTreeViewCtrl* tree, const char* idText, const char* method)
{
   // Ids come in as script text, so each method here converts them with dAtoi. The lookup result
   // must be tested, since a script may hold the id of an item that has since been removed.
   Item* item = tree->getItem(dAtoi(idText));
   if (!item)
      Con::errorf("GuiTreeViewCtrl::%s: invalid item id!", method);
   return item;
}

/// A plain item's text; object items report and give none.
const char* plainText(const Item* item)
{
   // The two kinds of item keep their content in different fields, so the kind is tested before
   // mText is read.
   if (item->isInspectorData())
   {
      Con::errorf("Tried to get the text for item %d, which is InspectorData!", item->mId);
      return nullptr;
   }
   // A plain item without text gives "" here, so a null result means an object item and nothing
   // else.
   return item->mText ? item->mText : "";
}

/// An object item's object; plain items report and give none.
SimObject* itemObject(const Item* item)
{
   if (!item->isInspectorData())
   {
      Con::errorf("Tried to get the object for item %d, which is not InspectorData!", item->mId);
      return nullptr;
   }
   // This can still be null for an object item, once the object it showed is gone. Callers
   // therefore test the result even when no error was printed.
   return item->mObject;
}

/// The first child of the parent argument whose value equals value, ignoring case (empty values never match).
Item* childByValue(GuiTreeViewCtrl* tree, const char* parentId, const char* value)
{
   Item* parent = tree->getItem(dAtoi(parentId));
   // Only direct children are searched, not deeper descendants, and the first match in sibling
   // order wins. An unknown parent id leaves child null from the start, so the result is none,
   // without a message.
   for (Item* child = parent ? parent->mChild : nullptr; child; child = child->mNext)
      if (!child->isInspectorData() && child->mValue && child->mValue[0] && dStrcasecmp(child->mValue, value) == 0)
         return child;
   return nullptr;
}

// Zero stands for "no item" in the script interface, which is why the searches below start at id
// 1.
S32 linkId(const Item* item) { return item ? item->mId : 0; }

const char* idText(S32 id)
{
   // Sixteen bytes hold any S32: the longest, -2147483648, takes 11 characters and the terminator.
   char* out = Con::getReturnBuffer(16);
   dSprintf(out, 16, "%d", id);
   return out;
}
} // namespace

ConsoleMethod(GuiTreeViewCtrl, findItemByName, S32, 3, 3, "(text) the first plain item of that text, 0 when none")
{
   // The search goes by id, not by position in the tree, so of two items with the same text the
   // one with the lower id is returned. Ids without an item are skipped. The comparison is
   // case-sensitive, unlike the one in childByValue, and plainText prints an error for each object
   // item passed on the way.
   for (S32 id = 1; id < object->getNextId(); ++id)
      if (Item* item = object->getItem(id))
         if (const char* text = plainText(item); text && dStrcmp(text, argv[2]) == 0)
            return id;
   return 0;
}

ConsoleMethod(GuiTreeViewCtrl, insertItem, S32, 4, 8,
              "(parentId, text [, value [, className [, normalImage [, expandedImage]]]]) the new id, 0 on failure")
{
   // argv[0] and argv[1] hold the method name and the object, so the first script argument is
   // argv[2], and an argc of 4 means that just the two required arguments were given. Each later
   // argument is read only when argc shows it is there.
   return object->insertItem(dAtoi(argv[2]), argv[3], argc > 4 ? argv[4] : "", argc > 5 ? argv[5] : "",
                             S8(argc > 6 ? dAtoi(argv[6]) : 0), S8(argc > 7 ? dAtoi(argv[7]) : 0));
}

ConsoleMethod(GuiTreeViewCtrl, lockSelection, void, 2, 3, "([lock]) locks the selected objects")
{
   object->lockSelection(argc > 2 ? dAtob(argv[2]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, clearSelection, void, 2, 2, "()") { object->clearSelection(); }

ConsoleMethod(GuiTreeViewCtrl, deleteSelection, void, 2, 2, "()") { object->deleteSelection(); }

ConsoleMethod(GuiTreeViewCtrl, addSelection, void, 3, 3, "(id) an item id or an object id")
{
   object->addSelection(dAtoi(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, addChildSelectionByValue, void, 4, 4, "(parentId, value)")
{
   // The child is handed on by its item id, which addSelection tries before it tries the number as
   // an object id. When nothing matches, the call does nothing.
   if (Item* child = childByValue(object, argv[2], argv[3]))
      object->addSelection(child->mId);
}

ConsoleMethod(GuiTreeViewCtrl, removeSelection, void, 3, 3, "(id)") { object->removeSelection(dAtoi(argv[2])); }

ConsoleMethod(GuiTreeViewCtrl, removeChildSelectionByValue, void, 4, 4, "(parentId, value)")
{
   if (Item* child = childByValue(object, argv[2], argv[3]))
      object->removeSelection(child->mId);
}

ConsoleMethod(GuiTreeViewCtrl, selectItem, bool, 3, 4, "(id [, select])")
{
   // A false result does not mean that the call had no effect: when selecting, setItemSelected
   // records an id it cannot find, and a later rebuild selects the item if it turns up.
   return object->setItemSelected(dAtoi(argv[2]), argc > 3 ? dAtob(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, expandItem, bool, 3, 4, "(id [, expand])")
{
   return object->setItemExpanded(dAtoi(argv[2]), argc > 3 ? dAtob(argv[3]) : true);
}

ConsoleMethod(GuiTreeViewCtrl, expandAll, void, 2, 2, "() the virtual parents of the root chain")
{
   // Only the root chain is walked, through mNext, so virtual parents deeper in the tree keep
   // their state. No rebuild is started from here.
   for (Item* item = object->getFirstRootItem(); item; item = item->mNext)
      if (item->mState & GuiTreeViewCtrl::VirtualParent)
         item->setExpanded(true);
}

ConsoleMethod(GuiTreeViewCtrl, scrollVisible, void, 3, 3, "(id)")
{
   if (Item* item = object->getItem(dAtoi(argv[2])))
      object->scrollVisible(item);
}

ConsoleMethod(GuiTreeViewCtrl, buildIconTable, bool, 3, 3, "(\"name:name:...\")")
{
   return object->buildIconTable(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, open, void, 3, 5, "(set [, okToEdit [, namesOnly]]) RootGroup when it is no set")
{
   // dynamic_cast gives null both for a null pointer and for an object of another class, so an
   // unknown name and an object that is no set both end at the root group.
   SimSet* set = dynamic_cast<SimSet*>(Sim::findObject(argv[2]));
   if (!set)
      set = Sim::getRootGroup();
   // Any fifth argument, even an empty one, shows names only.
   object->open(set, argc > 3 ? dAtob(argv[3]) : true, argc == 5);
}

ConsoleMethod(GuiTreeViewCtrl, getItemText, const char*, 3, 3, "(id) a plain item's text")
{
   Item* item = itemArgument(object, argv[2], "getItemText");
   // An unknown id and an object item both end as "", each after its own error message, so the
   // script never receives a null string.
   const char* text = item ? plainText(item) : nullptr;
   return text ? text : "";
}

ConsoleMethod(GuiTreeViewCtrl, getItemValue, const char*, 3, 3, "(id) a plain item's value, an object item's object id")
{
   Item* item = itemArgument(object, argv[2], "getItemValue");
   if (!item)
      return "";
   // The object id has to be turned into text, as this method returns a string for both kinds of
   // item. An object item whose object is gone gives "".
   if (item->isInspectorData())
      return item->mObject ? idText(S32(item->mObject->getId())) : "";
   return item->mValue ? item->mValue : "";
}

ConsoleMethod(GuiTreeViewCtrl, editItem, bool, 5, 5, "(id, text, value)")
{
   return object->editItem(dAtoi(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(GuiTreeViewCtrl, removeItem, bool, 3, 3, "(id) 0 empties the tree")
{
   return object->removeItem(dAtoi(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeAllChildren, void, 3, 3, "(id)") { object->removeAllChildren(dAtoi(argv[2])); }

ConsoleMethod(GuiTreeViewCtrl, clear, void, 2, 2, "() every item goes; no object is deleted") { object->removeItem(0); }

ConsoleMethod(GuiTreeViewCtrl, getFirstRootItem, S32, 2, 2, "() 0 for an empty tree")
{
   return linkId(object->getFirstRootItem());
}

ConsoleMethod(GuiTreeViewCtrl, getChild, S32, 3, 3, "(id) the first child, 0 when none")
{
   Item* item = itemArgument(object, argv[2], "getChild");
   return item ? linkId(item->mChild) : 0;
}

ConsoleMethod(GuiTreeViewCtrl, buildVisibleTree, void, 3, 3, "(force)") { object->buildVisibleTree(dAtob(argv[2])); }

ConsoleMethod(GuiTreeViewCtrl, getParent, S32, 3, 3, "(id) 0 for a root")
{
   Item* item = itemArgument(object, argv[2], "getParent");
   // Zero has two meanings here: a root item, or an unknown id. Only the second prints an error.
   return item ? linkId(item->mParent) : 0;
}

ConsoleMethod(GuiTreeViewCtrl, getNextSibling, S32, 3, 3, "(id) 0 when none")
{
   Item* item = itemArgument(object, argv[2], "getNextSibling");
   return item ? linkId(item->mNext) : 0;
}

ConsoleMethod(GuiTreeViewCtrl, getPrevSibling, S32, 3, 3, "(id) 0 when none")
{
   Item* item = itemArgument(object, argv[2], "getPrevSibling");
   return item ? linkId(item->mPrevious) : 0;
}

ConsoleMethod(GuiTreeViewCtrl, getItemCount, S32, 2, 2, "() live items") { return S32(object->getItemCount()); }

ConsoleMethod(GuiTreeViewCtrl, getSelectedItem, S32, 2, 2, "() the item selected last, 0 when none")
{
   return object->getSelectedItemId();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedObject, S32, 2, 2, "() its object's id, -1 when none")
{
   // The id is looked up again instead of being taken as valid, because the item may have been
   // removed since it was selected. A plain item gives -1 too, as it has no object.
   Item* item = object->getItem(object->getSelectedItemId());
   return item && item->isInspectorData() && item->mObject ? S32(item->mObject->getId()) : -1;
}

ConsoleMethod(GuiTreeViewCtrl, moveItemUp, void, 3, 3, "(id)") { object->moveItemUp(dAtoi(argv[2])); }

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemsCount, S32, 2, 2, "()")
{
   // This counts getSelectedItems(), whereas getSelectedItemList prints getSelectedIds(). The
   // first should not be taken as the length of the second.
   return S32(object->getSelectedItems().size());
}

ConsoleMethod(GuiTreeViewCtrl, moveItemDown, void, 3, 3, "(id)") { object->moveItemDown(dAtoi(argv[2])); }

ConsoleMethod(GuiTreeViewCtrl, getTextToRoot, const char*, 4, 4, "(id, delimiter)")
{
   return object->getTextToRoot(dAtoi(argv[2]), argv[3]);
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemList, const char*, 2, 2, "() the selected ids, most recent first, \"%d \" each")
{
   constexpr U32 Size = 1024;
   char* out = Con::getReturnBuffer(Size);
   out[0] = 0;
   U32 length = 0;
   for (S32 id : object->getSelectedIds())
   {
      // At Size - 1, which is 1023, only the terminator still fits, so the list ends here with an
      // error instead of going on with a zero-length remainder.
      if (length >= Size - 1)
      {
         Con::errorf("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list");
         break;
      }
      const S32 written = dSprintf(out + length, Size - length, "%d ", id);
      // The printed length is capped because it may count characters that did not fit: at length
      // 1020 the text "12345 " would give 1026, and the cap makes that 1023. Without the cap, Size
      // - length would wrap around to a huge unsigned number. A negative result leaves length as
      // it was.
      length = written < 0 ? length : std::min(Size - 1, length + U32(written));
   }
   return out;
}

ConsoleMethod(GuiTreeViewCtrl, findItemByObjectId, S32, 3, 3, "(objectId) the first object item showing it, -1 when none")
{
   const U32 wanted = U32(dAtoi(argv[2]));
   for (S32 id = 1; id < object->getNextId(); ++id)
      if (Item* item = object->getItem(id))
         if (SimObject* shown = itemObject(item); shown && shown->getId() == wanted)
            return id;
   return -1;
}

ConsoleMethod(GuiTreeViewCtrl, updateModified, void, 2, 2, "() fires onTreeModified")
{
   // The count of 1 covers the callback name alone; callbacks with arguments count those as well.
   Con::executef(object, 1, "onTreeModified");
}
