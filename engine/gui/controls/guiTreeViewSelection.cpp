// GuiTreeViewCtrl: the selection and its callbacks, deleting and locking
// the selection, the mouse buttons and the keys.
#include "gui/controls/guiTreeViewCtrl.h"

#include "platform/platformInput.h"
#include "sim/simSet.h"

// ---- reporting --------------------------------------------------------------------------------

S32 GuiTreeViewCtrl::reportedId(const Item* item)
{
   // Scripts are given the object's id for an object item with a live object, and the item's own
   // id otherwise. The two kinds of number share one argument, so methods taking an id from a
   // script try it both ways.
   return item->isInspectorData() && item->mObject ? S32(item->mObject->getId()) : item->mId;
}

void GuiTreeViewCtrl::reportId(const char* callback, S32 id)
{
   char text[16];
   dSprintf(text, sizeof(text), "%d", id);
   Con::executef(this, 2, callback, text);
}

void GuiTreeViewCtrl::onItemSelected(Item* item)
{
   // The id is worked out once, so both callbacks report the same number.
   const S32 id = reportedId(item);
   reportId("onSelect", id);
   if (!item->isParent())
      reportId("onInspect", id);
   // Set after the callbacks, so while they run mSelectedItem still holds the previous selection.
   mSelectedItem = item->mId;
}

// ---- the selection ----------------------------------------------------------------------------

void GuiTreeViewCtrl::eraseSelectedId(S32 id, S32 objectId)
{
   // Every entry: selecting records an id twice, and one left behind would
   // select the item again at the next rebuild.
   for (U32 i = 0; i < mSelected.size();)
      if (mSelected[i] == id || mSelected[i] == objectId)
         mSelected.erase(i);
      else
         ++i;
}

// Selects by item id or, failing that, by object id. mSelected keeps the numbers asked for and
// mSelectedItems the items found, both with the newest first; syncSelectionToVisible later brings
// the second up to date from the first.
void GuiTreeViewCtrl::addSelection(S32 id)
{
   Item* item = getItem(id);
   if (!item)
   {
      item = id > 0 ? findObjectItem(U32(id)) : nullptr;
      if (item && mSelectedItems.indexOf(item) >= 0)
         return;
      if (!item)
      {
         if (!mMultipleSelections)
            clearSelection();
         // Nothing shows this id yet. It is kept so that a later rebuild can select its item when
         // that becomes a row.
         mSelected.insert(0, id);
         return;
      }
   }
   else
   {
      // Clearing must come before the insert, because clearSelection empties mSelected and would
      // take the new id with it.
      if (!mMultipleSelections)
         clearSelection();
      mSelected.insert(0, id);
   }
   item->mState |= Selected;
   // Listed before scrolling: the rebuild that scrolling makes would list it quietly at the end.
   if (mSelectedItems.indexOf(item) < 0)
   {
      mSelectedItems.insert(0, item);
      reportId("onAddSelection", item->mId);
   }
   scrollVisible(item);
}

void GuiTreeViewCtrl::removeSelection(S32 id)
{
   Item* item = getItem(id);
   // The selection may have been recorded under the item's id or its object's, so both are erased.
   // For any other item the same number is passed twice, which does no harm.
   eraseSelectedId(id, item && item->isInspectorData() && item->mObject ? S32(item->mObject->getId()) : id);
   if (!item)
      item = id > 0 ? findObjectItem(U32(id)) : nullptr;
   if (!item)
      return;
   item->mState &= ~Selected;
   const S32 listed = mSelectedItems.indexOf(item);
   if (listed >= 0)
      mSelectedItems.erase(U32(listed));
   // The item is already out of both lists when the script hears of it. The callback also comes
   // for an item that was found but not selected.
   reportId("onRemoveSelection", item->mId);
}

bool GuiTreeViewCtrl::setItemSelected(S32 id, bool select)
{
   Item* item = getItem(id);
   if (!item)
      item = id > 0 ? findObjectItem(U32(id)) : nullptr;
   // The id is recorded before the test for a missing item. Selecting an unknown id therefore
   // returns false but still takes effect once its item becomes a row.
   if (select)
      mSelected.insert(0, id);
   else
      eraseSelectedId(id, item ? reportedId(item) : id);
   if (!item)
      return false;
   if (select)
   {
      // Scrolling it into view rebuilds the rows, which frees an item whose object is gone.
      const S32 itemId = item->mId;
      addSelection(itemId);
      // The pointer is fetched again by id, as the old one may be dangling after the scroll. If
      // the item has gone, no onSelect is sent.
      item = getItem(itemId);
      if (!item)
         return false;
      onItemSelected(item);
   }
   else
   {
      item->mState &= ~Selected;
      reportId("onUnSelect", reportedId(item));
      const S32 listed = mSelectedItems.indexOf(item);
      if (listed >= 0)
         mSelectedItems.erase(U32(listed));
   }
   setUpdate();
   return true;
}

void GuiTreeViewCtrl::clearSelection()
{
   while (!mSelectedItems.empty())
   {
      const U32 before = mSelectedItems.size();
      Item* item = mSelectedItems.last();
      // If the deselection fails or leaves the list at the same length, the entry is taken off by
      // hand, so an entry that stays put cannot keep the loop running forever.
      if (!setItemSelected(item->mId, false) || mSelectedItems.size() == before)
      {
         item->mState &= ~Selected;
         mSelectedItems.pop_back();
      }
   }
   mSelectedItems.clear();
   // mSelected can also hold ids that have no item, which the loop above never meets. The callback
   // follows even when nothing was selected.
   mSelected.clear();
   Con::executef(this, 1, "onClearSelection");
}

void GuiTreeViewCtrl::selectOnly(Item* item)
{
   clearSelection();
   setItemSelected(item->mId, true);
}

void GuiTreeViewCtrl::lockSelection(bool lock)
{
   // Plain items, and object items whose object is gone, are passed over.
   for (Item* item : mSelectedItems)
      if (item->isInspectorData() && item->mObject)
         item->mObject->setLocked(lock);
}

void GuiTreeViewCtrl::deleteSelection()
{
   Con::executef(this, 1, "onDeleteSelection");
   // Both lists are emptied first, so the rebuilds that removing makes select nothing again.
   const DynamicArray<S32> selectedIds = mSelected;
   mSelected.clear();
   if (!mSelectedItems.empty())
   {
      // By id: removing an item frees its subtree, which may hold later entries.
      DynamicArray<S32> ids;
      for (const Item* item : mSelectedItems)
         ids.push_back(item->mId);
      mSelectedItems.clear();
      for (S32 id : ids)
      {
         if (!getItem(id))
            continue;
         setItemSelected(id, false);
         // Found again: the script told of the deselection may have removed it.
         if (Item* item = getItem(id); item && item->mParent)
            removeItem(id);
      }
   }
   else
   {
      // With no item selected, the recorded numbers are taken as object ids. Each is looked up
      // just before use, so an object that went with an earlier one is skipped.
      for (S32 id : selectedIds)
         if (SimObject* object = id > 0 ? Sim::findObject(U32(id)) : nullptr)
            object->deleteObject();
   }
   // Cleared once more, since the script callbacks during the deletion may have selected
   // something.
   mSelectedItems.clear();
   mSelected.clear();
   Con::executef(this, 1, "onObjectDeleteCompleted");
}

// ---- mouse ------------------------------------------------------------------------------------

void GuiTreeViewCtrl::shiftSelect(S32 row)
{
   if (mSelectedItems.empty())
      return;
   // The range starts from the front entry, the item selected most recently. If that item is not a
   // visible row, nothing is selected.
   const S32 first = mVisibleItems.indexOf(mSelectedItems[0]);
   if (first < 0)
      return;
   // The starting row is left out, as it is selected already. From row 5, a click on row 2 gives 2
   // to 4, a click on row 8 gives 6 to 8, and a click on row 5 itself gives 6 to 5, an empty
   // range.
   const S32 low = row < first ? row : first + 1;
   const S32 high = row < first ? first - 1 : row;
   // Each addition rebuilds the rows: the range is taken by id first.
   DynamicArray<S32> ids;
   for (S32 r = low; r <= high && r < S32(mVisibleItems.size()); ++r)
      ids.push_back(mVisibleItems[U32(r)]->mId);
   for (S32 id : ids)
   {
      const Item* item = getItem(id);
      if (!item || item->isSelected())
         continue;
      // Read before addSelection, whose rebuild may free the item.
      const S32 objectId = item->isInspectorData() && item->mObject ? S32(item->mObject->getId()) : 0;
      addSelection(id);
      if (objectId)
         reportId("onAddSelection", objectId);
   }
}

void GuiTreeViewCtrl::onMouseDown(const GuiEvent& event)
{
   if (!isResponsive())
   {
      Parent::onMouseDown(event);
      return;
   }
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   // No row is the last drop row yet, so a release over row 0 still drops.
   mLastDropRow = -1;
   mDropPosition = DropOnto;
   U32 flags = 0;
   Item* item = hitTest(event.mousePoint, flags);
   if (!item)
      return;
   // The ids and flags are copied now because the callbacks below may free the item; the code
   // after the branches works from these copies.
   const S32 id = item->mId;
   const bool onGlyph = (flags & OnImage) != 0;
   const bool objectItem = item->isInspectorData() && item->mObject;
   const S32 objectId = objectItem ? S32(item->mObject->getId()) : 0;
   if (event.modifier & GuiKeys::CtrlMask)
   {
      // The old state decides both what to do and what to report, so it is read before the toggle
      // changes it. Object items are reported a second time with their object id, after the report
      // by item id made inside the selection methods.
      const bool wasSelected = item->isSelected();
      if (wasSelected)
         removeSelection(id);
      else
         addSelection(id);
      if (objectItem)
         reportId(wasSelected ? "onRemoveSelection" : "onAddSelection", objectId);
   }
   else if (event.modifier & GuiKeys::ShiftMask)
      shiftSelect(mVisibleItems.indexOf(item));
   else if (event.modifier & GuiKeys::AltMask)
   {
      // Only a SimGroup becomes the script's instantGroup. That variable holds the object's id,
      // while mInstantGroup holds the item's id, which is what the drawing code compares.
      if (objectItem && dynamic_cast<SimGroup*>(item->mObject.getObject()))
      {
         char group[16];
         dSprintf(group, sizeof(group), "%d", S32(item->mObject->getId()));
         Con::setVariable("instantGroup", group);
         Con::executef(this, 2, "onInstantGroupSelected", group);
      }
      mInstantGroup = item->mId;
   }
   else if (!onGlyph && !item->isSelected())
      selectOnly(item);

   // The callbacks and rebuilds above may have freed the item.
   item = getItem(id);
   if (!item)
      return;
   if ((flags & OnText) && event.mouseClickCount > 1)
      runCommand(mAltConsoleCommand);
   if (!item->isParent())
      return;
   smPressedOnGlyph = onGlyph;
   // Without mFullRowSelect only a click on the glyph folds or unfolds a parent; with it, a click
   // elsewhere on the item does so too.
   if (!mFullRowSelect && !onGlyph)
      return;
   item->setExpanded(!item->isExpanded());
   if (!item->isInspectorData() && (item->mState & VirtualParent))
      onVirtualParentExpand(item);
   scrollVisible(item);
}

void GuiTreeViewCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onRightMouseDown(event);
      return;
   }
   U32 flags = 0;
   Item* item = hitTest(event.mousePoint, flags);
   if (!item)
      return;
   // The sizes suffice: %g prints at most 13 characters, so two numbers, the space and the
   // terminator need 28 of the 64.
   char id[16], point[64];
   dSprintf(id, sizeof(id), "%d", item->mId);
   dSprintf(point, sizeof(point), "%g %g", F64(event.mousePoint.x), F64(event.mousePoint.y));
   if (item->isInspectorData() && item->mObject)
   {
      char objectId[16];
      dSprintf(objectId, sizeof(objectId), "%d", S32(item->mObject->getId()));
      Con::executef(this, 4, "onRightMouseDown", id, point, objectId);
   }
   else
      Con::executef(this, 3, "onRightMouseDown", id, point);
}

// ---- keys -------------------------------------------------------------------------------------

void GuiTreeViewCtrl::outdent(Item* item)
{
   // The item becomes the next sibling of its former parent. It must have a parent; keyMove also
   // asks for a grandparent, so this key never turns an item into a root.
   Item* parent = item->mParent;
   if (wouldOrphan(item, parent->mParent))
      return;
   SimSet* oldSet = nearestSet(parent);
   unlink(item);
   linkAfter(parent, item);
   SimSet* newSet = nearestSet(item->mParent);
   // The sim sets must follow the tree, so the object leaves the old set and joins the new one. If
   // no object item follows it, it stays where addObject put it.
   if (item->isInspectorData() && item->mObject)
   {
      SimObject* object = item->mObject;
      if (oldSet)
         oldSet->removeObject(object);
      if (newSet)
      {
         newSet->addObject(object);
         // Just before the object of the first object item after it.
         for (Item* after = item->mNext; after; after = after->mNext)
            if (after->isInspectorData() && after->mObject)
            {
               newSet->reorderObject(object, after->mObject);
               break;
            }
      }
   }
   else if (item->mChild)
      moveChildObjects(item, oldSet, newSet);
   buildVisibleTree();
}

void GuiTreeViewCtrl::indent(Item* item)
{
   // The previous sibling becomes the new parent and the item its last child. There must be one,
   // which keyMove checks.
   Item* previous = item->mPrevious;
   if (wouldOrphan(item, previous))
      return;
   SimSet* oldSet = nearestSet(item->mParent);
   unlink(item);
   appendChild(previous, item);
   // The new parent is opened, since the moved item would otherwise drop out of the visible rows.
   previous->setExpanded(true);
   SimSet* newSet = nearestSet(previous);
   if (item->isInspectorData() && item->mObject)
   {
      if (oldSet)
         oldSet->removeObject(item->mObject);
      if (newSet)
         newSet->addObject(item->mObject);
   }
   else if (item->mChild)
      moveChildObjects(item, oldSet, newSet);
   buildVisibleTree();
}

bool GuiTreeViewCtrl::keyMove(Item* item, const GuiEvent& event)
{
   // Moves rebuild the rows, which may free the item: it is found again by id.
   const S32 id = item->mId;
   switch (event.keyCode)
   {
   case KEY_LEFT:
      if (item->mParent && item->mParent->mParent)
         outdent(item);
      break;
   case KEY_UP:
      if (item->mPrevious)
         moveItemUp(item->mId);
      break;
   case KEY_RIGHT:
      if (item->mPrevious)
         indent(item);
      break;
   case KEY_DOWN:
      // Moving down is done as moving the next sibling up: in A, B, C, lowering B raises C and
      // gives A, C, B.
      if (item->mNext)
         moveItemUp(item->mNext->mId);
      break;
   default: return false;
   }
   scrollVisible(getItem(id));
   // An arrow key counts as handled even when the item could not move, so it does not go on to
   // navigation.
   return true;
}

bool GuiTreeViewCtrl::keyNavigate(Item* item, const GuiEvent& event)
{
   // Selecting rebuilds the rows, which may free items: the target is kept by id.
   S32 targetId = 0;
   switch (event.keyCode)
   {
   case KEY_LEFT:
      // The first press on an open item closes it; a press on a closed one goes to its parent.
      if (item->isExpanded())
      {
         setItemExpanded(item->mId, false);
         buildVisibleTree();
         targetId = item->mId;
         break;
      }
      if (!item->mParent)
         return false;
      // The parent's id is taken before the deselection, whose callback may free items.
      targetId = item->mParent->mId;
      setItemSelected(item->mId, false);
      setItemSelected(targetId, true);
      break;
   case KEY_UP:
   {
      clearSelection();
      Item* target = item->mPrevious;
      // The row above is the lowest open descendant of the previous sibling, if there is one. If P
      // is open with children A and B, and B is open with the single child C, going up from the
      // item after P lands on C.
      if (target)
         while (target->isParent() && target->isExpanded() && target->mChild)
         {
            target = target->mChild;
            while (target->mNext)
               target = target->mNext;
         }
      else if (!item->mParent)
         return false;
      else
         target = item->mParent;
      targetId = target->mId;
      setItemSelected(targetId, true);
      break;
   }
   case KEY_RIGHT:
      if (!item->isParent())
         return false;
      targetId = item->mId;
      // The first press opens the item and stays on it; the next goes to its first child. An open
      // item without children stays the target.
      if (!item->isExpanded())
      {
         setItemExpanded(item->mId, true);
         buildVisibleTree();
      }
      else if (item->mChild)
      {
         targetId = item->mChild->mId;
         setItemSelected(item->mId, false);
         setItemSelected(targetId, true);
      }
      break;
   case KEY_DOWN:
   {
      clearSelection();
      Item* target = nullptr;
      // An open item leads to its first child. Otherwise the search climbs until some ancestor, or
      // the item itself, has a next sibling: from the last child of P it reaches the item after P.
      if (item->isParent() && item->isExpanded() && item->mChild)
         target = item->mChild;
      else
         for (Item* at = item; at && !target; at = at->mParent)
            target = at->mNext;
      if (!target)
         return false;
      targetId = target->mId;
      setItemSelected(targetId, true);
      break;
   }
   default: return false;
   }
   scrollVisible(getItem(targetId));
   return true;
}

bool GuiTreeViewCtrl::onKeyDown(const GuiEvent& event)
{
   if (!isResponsive())
      return true;
   if (event.modifier == 0)
   {
      if (event.keyCode == KEY_RETURN)
      {
         runCommand(mAltConsoleCommand);
         return true;
      }
      // When deleting is not allowed, the key falls through to the script callback below like an
      // ordinary key.
      if (event.keyCode == KEY_DELETE && mDeleteObjectAllowed)
      {
         // Both lists are tested, because ids can be recorded without any selected item, and
         // deleteSelection handles those as objects.
         if (!mSelectedItems.empty() || !mSelected.empty())
         {
            deleteSelection();
            Con::executef(this, 1, "onDeletion");
         }
         return true;
      }
      char key[16];
      dSprintf(key, sizeof(key), "%d", S32(event.keyCode));
      // "0" is the modifier, as this branch runs only without one. The script's result is not
      // used, so the key is handled further below.
      Con::executef(this, 3, "onKeyDown", "0", key);
   }
   // Moving and navigating need one clear starting item; with none or several selected the key is
   // simply consumed. The selection is read after the script callback, which may have changed it.
   if (mSelectedItems.size() != 1)
      return true;
   Item* item = mSelectedItems[0];
   // Alt moves items only in an editable tree; elsewhere an arrow key with Alt navigates as usual.
   if (isEditable() && (event.modifier & GuiKeys::AltMask))
   {
      if (keyMove(item, event))
         return true;
   }
   switch (event.keyCode)
   {
   case KEY_LEFT:
   case KEY_UP:
   case KEY_RIGHT:
   case KEY_DOWN: return keyNavigate(item, event);
   default: return Parent::onKeyDown(event);
   }
}
