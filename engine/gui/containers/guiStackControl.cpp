/*
 * Lines children up in one row or column and makes the control as long as that line. Adding,
 * removing or reordering a child, a child's resize, waking and the control's own resize all lead
 * to updateStack, which does the whole layout from scratch. It optionally rescales the children,
 * places them, sets the control's extent and then tells the parent. A flag held throughout that
 * pass turns any call that comes back in meanwhile into a no-op.
 */
#include "gui/containers/guiStackControl.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(GuiStackControl);

namespace
{
const EnumTable::Enums StackingTypeEnums[] = {
   {StackingVertical, "Vertical"},
   {StackingHorizontal, "Horizontal"},
   {StackingDynamic, "Dynamic"},
};
const EnumTable::Enums HorizStackingEnums[] = {
   {StackLeftToRight, "Left to Right"},
   {StackRightToLeft, "Right to Left"},
};
const EnumTable::Enums VertStackingEnums[] = {
   {StackTopToBottom, "Top to Bottom"},
   {StackBottomToTop, "Bottom to Top"},
};
EnumTable gStackingTypeTable(3, StackingTypeEnums);
EnumTable gHorizStackingTable(2, HorizStackingEnums);
EnumTable gVertStackingTable(2, VertStackingEnums);
} // namespace

GuiStackControl::GuiStackControl() { mMinExtent = {24, 24}; }

void GuiStackControl::initPersistFields()
{
   addGroup("Stacking");
   addField("StackingType", TypeEnum, Offset(mStackingType, GuiStackControl), 1, &gStackingTypeTable);
   addField("HorizStacking", TypeEnum, Offset(mHorizStacking, GuiStackControl), 1, &gHorizStackingTable);
   addField("VertStacking", TypeEnum, Offset(mVertStacking, GuiStackControl), 1, &gVertStackingTable);
   addField("Padding", TypeF32, Offset(mPadding, GuiStackControl));
   addField("scaleChildren", TypeBool, Offset(mScaleChildren, GuiStackControl));
   endGroup("Stacking");
   Parent::initPersistFields();
}

void GuiStackControl::updateStack(Point2F oldExtent, Point2F newExtent)
{
   if (mStackingInProgress)
      return;
   mStackingInProgress = true;
   bool vertical;
   switch (mStackingType)
   {
   case StackingVertical: vertical = true; break;
   case StackingHorizontal: vertical = false; break;
   case StackingDynamic: vertical = mExtent.y >= mExtent.x; break;
   // Every early exit has to clear the flag, or no later call would stack again.
   default: mStackingInProgress = false; return;
   }
   const S32 growth = vertical ? mVertStacking : mHorizStacking;
   const bool known = vertical ? (growth == StackTopToBottom || growth == StackBottomToTop)
                               : (growth == StackLeftToRight || growth == StackRightToLeft);
   if (!known)
   {
      mStackingInProgress = false;
      return;
   }
   // Scaling comes before placement because the loop below measures the extents the children end
   // up with.
   if (mScaleChildren)
      for (U32 i = 0; i < size(); ++i)
         childAt(i)->parentResized(oldExtent, newExtent);
   F32 d = 0;
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      const Point2F extent = child->getExtent();
      child->setPosition(vertical ? Point2F{0, d} : Point2F{d, 0});
      // Padding follows the last child too: heights 20 and 30 with padding 5 give d = 60.
      d += (vertical ? extent.y : extent.x) + mPadding;
   }
   if (vertical)
   {
      mExtent = {newExtent.x, d};
      // Keeps the bottom edge in place: growing from 100 to 130 moves the top by 100 - 130 = -30.
      if (growth == StackBottomToTop)
         mPosition.y += newExtent.y - d;
   }
   else
   {
      mExtent = {d, newExtent.y};
      if (growth == StackRightToLeft)
         mPosition.x += newExtent.x - d;
   }
   // The flag is still set here, so if the parent answers by calling resize, the new position is
   // taken but no second stacking runs.
   if (GuiControl* parent = getParent())
      parent->childResized(this);
   setUpdate();
   mStackingInProgress = false;
}

bool GuiStackControl::onWake()
{
   if (!Parent::onWake())
      return false;
   updateStack(mExtent, mExtent);
   return true;
}

void GuiStackControl::addObject(SimObject* object)
{
   Parent::addObject(object);
   updateStack(mExtent, mExtent);
}

void GuiStackControl::removeObject(SimObject* object)
{
   Parent::removeObject(object);
   updateStack(mExtent, mExtent);
}

bool GuiStackControl::reorderObject(SimObject* object, SimObject* before)
{
   if (!Parent::reorderObject(object, before))
      return false;
   updateStack(mExtent, mExtent);
   return true;
}

void GuiStackControl::childResized(GuiControl* child) { updateStack(mExtent, mExtent); }

void GuiStackControl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   setUpdate();
   // The minimum matters across the stacking direction; along it the line's length replaces this
   // value.
   const Point2F limited{std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y)};
   mPosition = newPosition;
   updateStack(mExtent, limited);
}

ConsoleMethod(GuiStackControl, updateStack, void, 2, 2, "")
{
   object->updateStack(object->getExtent(), object->getExtent());
}
