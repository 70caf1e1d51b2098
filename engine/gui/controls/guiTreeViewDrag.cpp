// GuiTreeViewCtrl: dragging the selection, the drop feedback's position,
// dropping (relinking items) and following moves in the mirrored sets.
#include <cstdlib>

#include "gui/controls/guiTreeViewCtrl.h"
#include "sim/simSet.h"

namespace
{
/// Whether an object item with an object lies at or below item.
bool carriesObjects(const GuiTreeViewCtrl::Item* item)
{
   // An object item answers only for its own object, and the search stops there: its children
   // follow the object when it moves, so they need no look of their own.
   if (item->isInspectorData())
      return item->mObject;
   for (const GuiTreeViewCtrl::Item* child = item->mChild; child; child = child->mNext)
      if (carriesObjects(child))
         return true;
   return false;
}

bool isLockedObjectItem(GuiTreeViewCtrl::Item* item)
{
   return item->isInspectorData() && item->mObject && item->mObject->isLocked();
}
} // namespace

// ---- dragging ---------------------------------------------------------------------------------

void GuiTreeViewCtrl::onMouseDragged(const GuiEvent& event)
{
   // A press on an expand glyph sets smPressedOnGlyph, so moving the mouse after it does not start
   // a drag.
   if (!mSupportMouseDragging || !isResponsive() || mSelectedItems.empty() || smPressedOnGlyph)
      return;
   const Point2F local = globalToLocalCoord(event.mousePoint);
   Parent::onMouseMove(event);
   mouseLock();
   mDragging = true;
   mCurrentDragCell = mMouseOverCell.y;
   // The bounds test covers a remembered row of -1 and a list that has shrunk since the last drag
   // event.
   if (mDragHoverRow >= 0 && mDragHoverRow < S32(mVisibleItems.size()))
      clearHoverMarks(mVisibleItems[U32(mDragHoverRow)]);
   // d is the distance from the middle of the hovered row, and the middle band counts as a drop
   // onto it. With a height of 20, row 3 has its middle at 70: y = 64 gives -6, beyond 20 / 5 = 4,
   // so DropAbove; y = 77 gives DropBelow; y = 72 gives DropOnto.
   const S32 d = S32(local.y) - (mItemHeight * mCurrentDragCell + mItemHeight / 2);
   if (std::abs(d) > mItemHeight / 5)
   {
      mDropPosition = d < 0 ? DropAbove : DropBelow;
      return;
   }
   mDropPosition = DropOnto;
   mDragHoverRow = mCurrentDragCell;
   if (mCurrentDragCell < 0)
      return;
   U32 flags = 0;
   Item* item = hitTest(event.mousePoint, flags);
   if (!item || isLockedObjectItem(item))
      return;
   if (flags & OnImage)
      item->mState |= MouseOverBmp;
   if (flags & OnText)
      item->mState |= MouseOverText;
   setCellUpdate(mMouseOverCell);
}

// ---- dropping ---------------------------------------------------------------------------------

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::dropParent(Item* target) const
{
   // These cases mirror the linking switch in dropItem, and canDrop judges a drop by the parent
   // returned here, so change both together.
   switch (mDropPosition)
   {
   case DropOnto: return target;
   case DropAbove: return target->mParent;
   default:
      if (target->isParent() && target->isExpanded())
         return target;
      // Below the last child of a nested parent the drop steps out one level, to become the next
      // sibling of target's parent. That parent must itself have a parent, or the item would land
      // at the root level.
      if (!target->mNext && target->mParent && target->mParent->mParent)
         return target->mParent->mParent;
      return target->mParent;
   }
}

void GuiTreeViewCtrl::dropItem(Item* item, Item* target, Item*& reference)
{
   clearHoverMarks(item);
   Item* oldParent = item->mParent;
   // The old parent and set must be read before unlinking, since moveObjects needs them once the
   // item has its new place.
   SimSet* oldSet = nearestSet(oldParent);
   unlink(item);
   reference = target;
   switch (mDropPosition)
   {
   case DropOnto: linkFirstChild(target, item); break;
   case DropAbove:
      if (target->mPrevious)
      {
         // When several items are dropped, each goes after target's current previous sibling,
         // which keeps their order: A then B above T gives A, B, T.
         reference = target->mPrevious;
         linkAfter(reference, item);
      }
      else
         linkFirstChild(target->mParent, item);
      break;
   default:
      if (target->isParent() && target->isExpanded())
         linkFirstChild(target, item);
      else if (!target->mNext && target->mParent && target->mParent->mParent)
         linkAfter(target->mParent, item);
      else
         linkAfter(target, item);
      break;
   }
   if (Item* parent = item->mParent; parent && !(parent->mState & Expanded))
      setItemExpanded(parent->mId, true);
   // Runs after linking because it reads the item's new parent and siblings to place the object.
   moveObjects(item, oldParent, oldSet);
}

void GuiTreeViewCtrl::moveObjects(Item* item, Item* oldParent, SimSet* oldSet)
{
   SimObject* object = item->isInspectorData() ? item->mObject.getObject() : nullptr;
   SimSet* newSet = nearestSet(item->mParent);
   // Compares parent items, not sets: a move between two plain folders under one set still removes
   // and adds the object again.
   const bool parentChanged = oldParent != item->mParent;
   if (!object)
   {
      // A plain item has no object of its own, so only the objects below it change sets; a reorder
      // under the same parent leaves the sets alone.
      if (newSet && item->mChild && parentChanged)
         moveChildObjects(item, oldSet, newSet);
      return;
   }
   if (oldSet && parentChanged)
      oldSet->removeObject(object);
   if (!newSet)
      return;
   if (parentChanged)
      newSet->addObject(object);
   Item* sibling = item->mNext ? item->mNext : item->mPrevious;
   if (!sibling)
      return;
   if (!sibling->isInspectorData())
   {
      Con::errorf("Tried to get the object for item %d, which is not InspectorData!", sibling->mId);
      return;
   }
   SimObject* other = sibling->mObject;
   // Two items may show the same object, which cannot be ordered against itself.
   if (!other || other == object)
      return;
   if (sibling == item->mNext)
   {
      newSet->reorderObject(object, other);
      return;
   }
   // Directly after the previous sibling's object: before the member that follows it.
   for (U32 i = 0; i < newSet->size(); ++i)
      if (newSet->at(i) == other)
      {
         // With members A, B, C and C dropped last after A, following is B and the set becomes A,
         // C, B. If object already follows other, nothing is moved.
         SimObject* following = i + 1 < newSet->size() ? newSet->at(i + 1) : nullptr;
         if (following != object)
            newSet->reorderObject(object, following);
         return;
      }
}

void GuiTreeViewCtrl::moveChildObjects(Item* item, SimSet* oldSet, SimSet* newSet)
{
   // Every object item at the top of the subtree moves; their own children follow their objects.
   for (Item* child = item->mChild; child; child = child->mNext)
   {
      if (!child->isInspectorData())
      {
         moveChildObjects(child, oldSet, newSet);
         continue;
      }
      if (!child->mObject)
         continue;
      if (oldSet)
         oldSet->removeObject(child->mObject);
      if (newSet)
         newSet->addObject(child->mObject);
   }
}

bool GuiTreeViewCtrl::wouldOrphan(const Item* item, Item* newParent) const
{
   // An object leaving its group for a place without one would belong to nothing.
   SimSet* oldSet = nearestSet(item->mParent);
   SimSet* newSet = nearestSet(newParent);
   // A cast of a null set also gives null, so having no set counts as having no group. Leaving a
   // set that is not a SimGroup is never refused here.
   return dynamic_cast<SimGroup*>(oldSet) && !dynamic_cast<SimGroup*>(newSet) && carriesObjects(item);
}

bool GuiTreeViewCtrl::canDrop(Item* target) const
{
   if (target->isSelected())
      return false;
   Item* newParent = dropParent(target);
   // No dragged item may end at the root level or leave it.
   if (!newParent)
      return false;
   // One unfit item refuses the whole drop, because the loop in onMouseUp moves items one by one
   // with no way back. The isBelow test keeps an item from being linked into its own subtree.
   for (Item* item : mSelectedItems)
      if (!item->mParent || isBelow(target, item) || wouldOrphan(item, newParent))
         return false;
   return true;
}

void GuiTreeViewCtrl::onMouseUp(const GuiEvent& event)
{
   if (!isResponsive())
      return;
   mouseUnlock();
   if (mSelectedItems.empty() || smPressedOnGlyph)
   {
      mDropPosition = DropOnto;
      smPressedOnGlyph = false;
      return;
   }
   if (!mDragging)
      return;
   mDragging = false;
   // Stays null until dropItem moves something, so it also tells whether the tree changed and
   // needs the rebuild and callback below.
   Item* reference = nullptr;
   if (isEditable())
   {
      Parent::onMouseMove(event);
      if (mMouseOverCell.y != mLastDropRow)
      {
         mLastDropRow = mMouseOverCell.y;
         U32 flags = 0;
         Item* target = hitTest(event.mousePoint, flags);
         if (target && !isLockedObjectItem(target))
         {
            clearHoverMarks(target);
            // The position stays DropOnto, so with dropping onto plain leaves disallowed the items
            // become first children of the leaf's parent instead.
            if (mDropPosition == DropOnto && !mDragToItemAllowed && !target->isParent())
               target = target->mParent && target->mParent->isParent() ? target->mParent : nullptr;
            if (target && canDrop(target))
               for (Item* item : mSelectedItems)
                  dropItem(item, target, reference);
         }
      }
   }
   if (reference)
   {
      // The rebuild may free the reference (its object gone): it is found again by id.
      const S32 referenceId = reference->mId;
      buildVisibleTree();
      scrollVisible(getItem(referenceId));
      Con::executef(this, 1, "onTreeModified");
   }
   mDropPosition = DropOnto;
}
