// GuiTreeViewCtrl: the visible rows, the periodic rebuild, waking and
// sleeping, drawing a row and hit testing.
#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "math/mConstants.h"
#include "sim/simSet.h"

// ---- the visible list -------------------------------------------------------------------------

void GuiTreeViewCtrl::buildVisibleTree(bool force)
{
   // Removing an item or filling a virtual parent during the walk can ask for another rebuild.
   // Such a nested call returns at once, as it would otherwise clear mVisibleItems while the outer
   // walk is still adding to it.
   if (mFlags & BuildingVisTree)
      return;
   mMaxWidth = 0;
   mVisibleItems.clear();
   // The request is cleared before the walk, not after it, so a request raised during the walk
   // stays set.
   mFlags &= ~RebuildVisible;
   mFlags |= BuildingVisTree;
   // Each item placed in this build is stamped with this number. An item is therefore a current
   // row exactly when its mVisibleBuild matches, and old stamps need no resetting.
   ++mBuildNumber;
   // The next root is taken first: a root whose object is gone leaves the chain.
   for (Item* item = mRoot; item;)
   {
      Item* next = item->mNext;
      addToVisible(item, 0, force);
      item = next;
   }
   // The width is known only after the walk, as addToVisible raises mMaxWidth row by row.
   mCellSize = {mMaxWidth + 1, F32(mItemHeight)};
   // The grid is one column wide with one row for each visible item, so a cell's y is directly the
   // index into mVisibleItems.
   setSize({1, F32(mVisibleItems.size())});
   // This relies on the stamps of the finished walk, so it has to come after the last
   // addToVisible.
   syncSelectionToVisible();
   mFlags &= ~BuildingVisTree;
}

// The walk is depth first, with a parent added before its children, which gives the rows their
// order from top to bottom. The call may free the item, so a caller must not use it afterwards.
void GuiTreeViewCtrl::addToVisible(Item* item, U16 level, bool force)
{
   // buildVisibleTree has already emptied the list, so a rebuild while the control is asleep,
   // inactive or hidden leaves no rows at all.
   if (!mActive || !mVisible || !mAwake || !mProfile)
      return;
   if (item->isInspectorData() && !item->mObject)
   {
      removeItem(item->mId);
      return;
   }
   // A virtual parent whose build fails is left out of the rows together with everything below it.
   if ((item->mState & VirtualParent) && !onVirtualParentBuild(item, force))
      return;
   item->mTabLevel = level;
   item->mVisibleBuild = mBuildNumber;
   mVisibleItems.push_back(item);
   // The row's width grows with its depth. With a tab size of 10, an item height of 20, a text of
   // 50 and a row glyph of 16, an item at level 2 has depth 3 and gets 30 + 50 + 16 + 60 = 156.
   const F32 depth = F32(level + 1);
   const RectF* rowGlyph = glyph(GlyphRowWidth);
   const F32 width = depth * F32(mTabSize) + F32(textWidth(item)) + (rowGlyph ? rowGlyph->extent.x : 0) +
                     F32(mItemHeight) * depth;
   mMaxWidth = std::max(mMaxWidth, width);
   // With force the walk also enters collapsed items, so their children become rows as well.
   if (!item->isExpanded() && !force)
      return;
   // The sibling is read before the call, because a child whose object is gone is freed inside it.
   for (Item* child = item->mChild; child;)
   {
      Item* next = child->mNext;
      addToVisible(child, U16(level + 1), force);
      child = next;
   }
}

void GuiTreeViewCtrl::syncSelectionToVisible()
{
   // Selects quietly, without a script callback. Only rows of this build that are not yet listed
   // are taken, and they go to the end, so the most recent explicit selection stays at the front.
   auto select = [this](Item* item) {
      if (item && item->mVisibleBuild == mBuildNumber && mSelectedItems.indexOf(item) < 0)
      {
         item->mState |= Selected;
         mSelectedItems.push_back(item);
      }
   };
   for (U32 i = 0; i < mSelected.size(); ++i)
   {
      const S32 id = mSelected[i];
      select(getItem(id));
      // A recorded number may be an item id or an object id, so both readings are tried. This is
      // how an id that was selected before its item existed takes effect once the item becomes a
      // row.
      SimObject* object = id > 0 ? Sim::findObject(U32(id)) : nullptr;
      if (!object)
         continue;
      // One object can be shown by several items, and each of them that is a current row gets
      // selected.
      const auto range = mObjectItems.equal_range(object);
      for (auto it = range.first; it != range.second; ++it)
         select(it->second);
   }
}

void GuiTreeViewCtrl::preRender()
{
   Parent::preRender();
   if (!mRoot || !getItem(mRoot->mId))
      return;
   // The counter has to exceed the rate: with mRefreshRate 2 the rebuild comes on every third
   // call. These rebuilds are what drops the rows of objects that have gone in the meantime.
   if (++mRefreshCount > mRefreshRate)
   {
      buildVisibleTree(false);
      mRefreshCount = 0;
   }
}

// ---- wake and sleep ---------------------------------------------------------------------------

bool GuiTreeViewCtrl::onWake()
{
   // Emptied before the base's wake, whose script "onWake" rebuilds the tree.
   if (mDestroyOnSleep)
      destroyTree();
   if (!Parent::onWake())
      return false;
   if (!mProfile || mProfile->constructBitmapArray() == 0)
   {
      Con::errorf("GuiTreeViewCtrl: the profile %s has no bitmap array", mProfile ? mProfile->getName() : "");
      // The base is already awake at this point, so it is put back to sleep before failure is
      // reported. Calling the base's version skips the destroyTree in this class's own onSleep.
      Parent::onSleep();
      return false;
   }
   // The script may supply the icons itself by returning true from onDefineIcons; otherwise
   // buildIconTable is called with null.
   if (mDestroyOnSleep && !dAtob(Con::executef(this, 1, "onDefineIcons")))
      buildIconTable(nullptr);
   // The row height is settled before the rebuild below, which uses it for the cell size and the
   // row widths. A glyph 18 high and a font 15 high give 18.
   if (mProfile->mAutoSizeHeight && mFont)
      mItemHeight = S32(std::max(glyph(GlyphRowWidth)->extent.y, mFont->getHeight()));
   buildVisibleTree();
   return true;
}

void GuiTreeViewCtrl::onSleep()
{
   Parent::onSleep();
   if (mDestroyOnSleep)
      destroyTree();
}

// ---- drawing ----------------------------------------------------------------------------------

S32 GuiTreeViewCtrl::glyphCount() const { return mProfile ? S32(mProfile->mBitmapArrayRects.size()) : 0; }

const RectF* GuiTreeViewCtrl::glyph(S32 index) const
{
   // Null covers a missing profile as well, since glyphCount is then 0. Indexes taken from an
   // item's images can be out of range, so callers test the result or let drawGlyph skip it.
   return index >= 0 && index < glyphCount() ? &mProfile->mBitmapArrayRects[U32(index)] : nullptr;
}

void GuiTreeViewCtrl::drawGlyph(S32 index, Point2F at) const
{
   if (const RectF* rect = glyph(index))
      GSurface::drawBitmapSub(mProfile->mTextureHandle.getObject(), at, *rect);
}

// Picks the icon index for a row, and for object items also draws the marks and stores the choice
// in mIcon. x is moved on for every mark drawn, so the caller has to go on with the changed value.
// An object item must still have its object, which onRenderCell checks first.
S32 GuiTreeViewCtrl::rowIcon(Item* item, F32& x, F32 y)
{
   if (!item->isInspectorData())
      return item->isExpanded() ? item->mExpandedImage : item->mNormalImage;
   SimObject* object = item->mObject;
   const S32 marks[2] = {object->isLocked() ? LockedIcon : 0, object->isObjectHidden() ? HiddenIcon : 0};
   for (S32 mark : marks)
      if (mark && mIconTable[mark])
      {
         // x moves before the drawing, so a mark sits one width to the right of where x was. With
         // x at 20 and both marks 16 wide, the lock is drawn at 36 and the hidden mark at 52.
         x += F32(mIconTable[mark].getWidth());
         GSurface::drawBitmap(mIconTable[mark].getObject(), {x, y});
      }
   const bool group = dynamic_cast<SimGroup*>(object) != nullptr;
   const bool expanded = item->isExpanded();
   // The order of these tests matters: the instant group wins over the parent icons, and those win
   // over the class icon. A parent that is no SimGroup gets 2 whether it is expanded or not.
   if (item->mId == mInstantGroup && group)
      item->mIcon = expanded ? 3 : 4;
   else if (item->isParent())
      item->mIcon = group && expanded ? 1 : 2;
   else
      item->mIcon = getClassIcon(object->getClassName());
   return item->mIcon;
}

void GuiTreeViewCtrl::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (cell.y < 0 || cell.y >= S32(mVisibleItems.size()) || !mProfile || !mFont)
      return;
   Item* item = mVisibleItems[U32(cell.y)];
   // The object can disappear between two rebuilds. The row then stays blank until the next
   // rebuild removes the item.
   if (item->isInspectorData() && !item->mObject)
      return;
   GSurface::clearModulationColor();
   const F32 y = offset.y;
   if (mFlags & ShowTreeLines)
   {
      // Each step goes one ancestor up and one tab to the left. For an item at level 3 the
      // parent's line is at two tabs, the grandparent's at one and the root's at zero. A line is
      // drawn only where that ancestor has a sibling still to come below.
      const Item* ancestor = item->mParent;
      for (S32 k = 1; k <= item->mTabLevel && ancestor; ++k, ancestor = ancestor->mParent)
         if (ancestor->mNext)
            drawGlyph(GlyphLine, {offset.x + F32(mTabSize * (item->mTabLevel - k)), y});
   }
   F32 x = offset.x + F32(mTabSize * item->mTabLevel);
   const bool parent = item->isParent();
   if (parent && (item->mState & MouseOverBmp))
      drawGlyph(GlyphHighlight, {x, y});
   S32 g;
   if (parent)
   {
      // The arithmetic relies on the order of the glyph constants: the variant with a following
      // sibling comes one after the variant without, and the expanded glyph lies four before the
      // collapsed one. Reordering them would break this choice.
      const S32 e = item->isExpanded() ? 1 : 0;
      if (item->mParent || item->mPrevious)
         g = GlyphCollapsedBelow + (item->mNext ? 1 : 0) - 4 * e;
      else
         g = GlyphCollapsedTop + 1 - (item->mNext ? 0 : 1) - 4 * e;
   }
   else
      g = item->mNext ? GlyphChild : GlyphLastChild;
   F32 glyphWidth = 0;
   if (const RectF* rect = glyph(g))
   {
      drawGlyph(g, {x, y});
      glyphWidth = rect->extent.x;
   }
   const S32 icon = rowIcon(item, x, y);
   // Zero means no icon, and the upper bound keeps a plain item's image number from reading past
   // the icon table.
   if (icon > 0 && icon < S32(IconCount) && mIconTable[icon])
   {
      const TextureRef& texture = mIconTable[icon];
      F32 iconY = y;
      // A smaller icon is centred in the row: a height of 20 and a texture of 16 leave 4, so it
      // moves down by 2. With less than 2 to spare, or an icon taller than the row, it starts at
      // the top.
      const S32 room = mItemHeight - S32(texture.getHeight());
      if (room >= 2)
         iconY += F32(room / 2);
      x += F32(texture.getWidth());
      GSurface::drawBitmap(texture.getObject(), {x, iconY});
   }
   x += glyphWidth;

   const char* text = getDisplayText(item);
   const F32 t = F32(textWidth(item));
   x += F32(mTextOffset);
   const RectF highlight{{x, y}, {t + 2 * F32(mTextOffset), mCellSize.y}};
   ColorI color = mProfile->mFontColors[0];
   if (item->isSelected())
   {
      GSurface::fillRect(highlight, mProfile->mFillColorHL);
      color = mProfile->mFontColors[3];
   }
   else if (item->mState & MouseOverText)
   {
      GSurface::fillRect(highlight, mProfile->mFontColors[2]);
      color = mProfile->mFontColors[1];
   }
   // This comes last so that the instant group keeps its colour even when it is selected or
   // hovered; the highlight behind the text stays as chosen above.
   if (item->mId == mInstantGroup)
      color = mProfile->mFontColors[1];
   // The text is centred on whole pixels: a row of 20 and a font of 15 give 2.5, which is cut to
   // 2. A font taller than the row starts at the row's top.
   const F32 shift = (F32(mItemHeight) - mFont->getHeight()) * 0.5f;
   const F32 textY = shift > 0 ? y + F32(S32(shift)) : y;
   GSurface::setModulationColor(guiColorF(color));
   GSurface::drawText(mFont.get(), {x + 2, textY}, text);
}

void GuiTreeViewCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   // The base has drawn by now, so the clip is set again for the drop line, which goes on top of
   // the rows.
   GSurface::setClipRect(guiClipRect(updateRect));
   renderDragFeedback(offset);
}

void GuiTreeViewCtrl::renderDragFeedback(Point2F offset)
{
   if (mDropPosition == DropOnto || !mSupportMouseDragging)
      return;
   GL::LineWidth(2);
   // The line runs along the upper edge of a row, so dropping below means the upper edge of the
   // next row. With rows 20 high and current row 3, that is 60 for above and 80 for below.
   const S32 row = mDropPosition == DropAbove ? mCurrentDragCell : mCurrentDragCell + 1;
   const F32 y = F32(S32(offset.y + F32(mItemHeight * row)));
   GSurface::drawLine({offset.x, y}, {offset.x + 250, y}, ColorI{128, 128, 128, 255});
   GSurface::drawSpriteRotated({offset.x + 125, y}, 6, F32(M_PI_F / 2));
   GL::LineWidth(1);
}

// ---- hit testing and hovering -----------------------------------------------------------------

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::hitTest(const Point2F& point, U32& flags)
{
   flags = 0;
   const Point2F local = globalToLocalCoord(point);
   const Point2I cell = cellAt(point);
   if (!isOnGrid(cell))
      return nullptr;
   flags |= OnRow;
   // Here the flags already hold OnRow although no item is returned, so callers should test the
   // item and not just the flags.
   if (cell.y >= S32(mVisibleItems.size()))
      return nullptr;
   Item* item = mVisibleItems[U32(cell.y)];
   const F32 indent = F32(mTabSize * item->mTabLevel);
   if (local.x < indent)
   {
      flags |= OnIndent;
      return item;
   }
   // For plain items the image numbers are used as glyph indexes to measure the clickable image;
   // object items are measured by the expand glyph instead.
   S32 piece;
   if (item->isInspectorData())
      piece = item->isExpanded() ? GlyphExpandedTop : GlyphCollapsedTop;
   else
      piece = item->isExpanded() ? item->mExpandedImage : item->mNormalImage;
   const RectF* rect = glyph(piece);
   // With an indent of 20, a glyph of 16, a text offset of 4 and a text of 50, x from 20 up to 36
   // is the image and from there up to 90 the text. Further right only OnRow remains set.
   const F32 imageEnd = indent + (rect ? rect->extent.x : 0);
   if (local.x < imageEnd)
      flags |= OnImage;
   else if (imageEnd + F32(mTextOffset) + F32(textWidth(item)) > local.x)
      flags |= OnText;
   return item;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::hoveredItem() const
{
   const S32 row = mMouseOverCell.y;
   return row >= 0 && row < S32(mVisibleItems.size()) ? mVisibleItems[U32(row)] : nullptr;
}

void GuiTreeViewCtrl::onMouseMove(const GuiEvent& event)
{
   // The marks must be cleared before the base handles the move, since mMouseOverCell may name
   // another row afterwards and the old item could no longer be found through hoveredItem.
   clearHoverMarks(hoveredItem());
   Parent::onMouseMove(event);
   if (!hoveredItem())
      return;
   U32 flags = 0;
   if (Item* item = hitTest(event.mousePoint, flags))
   {
      if (flags & OnImage)
         item->mState |= MouseOverBmp;
      if (flags & OnText)
         item->mState |= MouseOverText;
      setCellUpdate(mMouseOverCell);
   }
}

void GuiTreeViewCtrl::onMouseEnter(const GuiEvent& event)
{
   Parent::onMouseEnter(event);
   onMouseMove(event);
}

void GuiTreeViewCtrl::onMouseLeave(const GuiEvent& event)
{
   clearHoverMarks(hoveredItem());
   Parent::onMouseLeave(event);
}

bool GuiTreeViewCtrl::scrollVisible(Item* item)
{
   if (!item)
      return false;
   // Every ancestor is expanded so that the item can become a row; the item itself keeps its own
   // state. Plain virtual parents on the way, the item included, are also told to expand.
   for (Item* at = item; at; at = at->mParent)
   {
      if (at != item)
         at->setExpanded(true);
      if (!at->isInspectorData() && (at->mState & VirtualParent))
         onVirtualParentExpand(at);
   }
   // Without a scroll parent the method ends before the rebuild, but the ancestors stay expanded.
   GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   if (!scroll)
   {
      Con::warnf("GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!");
      return false;
   }
   // The rebuild may free the item (its object gone): it is found again by id.
   const S32 id = item->mId;
   buildVisibleTree();
   item = getItem(id);
   const S32 row = item ? mVisibleItems.indexOf(item) : -1;
   if (row < 0)
   {
      Con::errorf("GuiTreeViewCtrl::scrollVisible - was unable to find specified item in visible list!");
      return false;
   }
   // The rectangle is in the tree's own coordinates: row 7 with rows 20 high starts at y 140. It
   // spans the widest row.
   RectF rect{{0, F32(row * mItemHeight)}, {mMaxWidth, F32(mItemHeight)}};
   scroll->scrollRectVisible(rect);
   return true;
}
