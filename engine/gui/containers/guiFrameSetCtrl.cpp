/*
 * Divides a control into a grid of frames, one child each, separated by dividers that the mouse
 * can drag. The state is two ordered lists of offsets, for columns and rows, plus one FrameDetail
 * per child held in child order. Scripts, drags and resizes change the offsets, and layoutFrames
 * then turns them into child rectangles. A drag runs from onMouseDown, which stores the hit
 * divider and grab offset, through onMouseDragged, which limits and stores the new offset, to
 * endGrab. Children are matched to frames row by row through forEachFrame, so the child order
 * decides who sits where.
 */
#include "gui/containers/guiFrameSetCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"

IMPLEMENT_CONOBJECT(GuiFrameSetCtrl);

namespace
{
const EnumTable::Enums FrameStateEnums[] = {
   {GuiFrameSetCtrl::FrameStateOn, "alwaysOn"},
   {GuiFrameSetCtrl::FrameStateOff, "alwaysOff"},
   {GuiFrameSetCtrl::FrameStateAuto, "dynamic"},
};
EnumTable gFrameStateTable(3, FrameStateEnums);

/// Size of a child placed outside a grid that has no frame left for it.
constexpr F32 SpareChildSize = 64;

bool setBorderColorField(void* object, const char*)
{
   // Marks the colour as chosen so that onWake stops replacing it with the profile's; answering
   // true leaves the storing to the console.
   static_cast<GuiFrameSetCtrl*>(object)->mBorderColorSet = true;
   return true;
}

GuiCursor* findCursor(const char* name)
{
   GuiCursor* cursor = nullptr;
   Sim::findObject(name, cursor);
   return cursor;
}

/// The state named exactly, or the current one for any other text.
S32 frameStateFrom(const char* text, S32 current)
{
   for (const EnumTable::Enums& e : FrameStateEnums)
      if (dStrcmp(text, e.label) == 0)
         return e.index;
   return current;
}
} // namespace

GuiFrameSetCtrl::GuiFrameSetCtrl()
{
   // One column and one row at offset 0 make a single frame that covers the whole control.
   mColumns.push_back(0);
   mRows.push_back(0);
   initCursors();
}

void GuiFrameSetCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("columns", TypeS32Vector, Offset(mColumns, GuiFrameSetCtrl));
   addField("rows", TypeS32Vector, Offset(mRows, GuiFrameSetCtrl));
   addField("borderWidth", TypeS32, Offset(mBorderWidth, GuiFrameSetCtrl));
   addProtectedField("borderColor", TypeColorI, Offset(mBorderColor, GuiFrameSetCtrl), &setBorderColorField,
                     &AbstractClassRep::defaultGetData);
   addField("borderEnable", TypeEnum, Offset(mBorderEnable, GuiFrameSetCtrl), 1, &gFrameStateTable);
   addField("borderMovable", TypeEnum, Offset(mBorderMovable, GuiFrameSetCtrl), 1, &gFrameStateTable);
   addField("autoBalance", TypeBool, Offset(mAutoBalance, GuiFrameSetCtrl));
   addField("fudgeFactor", TypeS32, Offset(mFudgeFactor, GuiFrameSetCtrl));
}

bool GuiFrameSetCtrl::initCursors()
{
   // The lookup is repeated while a cursor is still missing, so cursors created after this control
   // are found on a later call.
   if (!mMoveCursor || !mUpDownCursor || !mLeftRightCursor || !mDefaultCursor)
   {
      mMoveCursor = findCursor("MoveCursor");
      mUpDownCursor = findCursor("UpDownCursor");
      mLeftRightCursor = findCursor("LeftRightCursor");
      mDefaultCursor = findCursor("DefaultCursor");
   }
   return mMoveCursor && mUpDownCursor && mLeftRightCursor && mDefaultCursor;
}

bool GuiFrameSetCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The dividers take the profile's border colour until a script sets one.
   if (!mBorderColorSet && mProfile)
      mBorderColor = mProfile->mBorderColor;
   layoutFrames(false);
   return true;
}

// ---- children ----------------------------------------------------------------------------------------

void GuiFrameSetCtrl::addObject(SimObject* object)
{
   GuiControl* child = dynamic_cast<GuiControl*>(object);
   // Something that is no control, or is already a child, must not get a second entry: the details
   // are matched to the children by index.
   if (!child || child->getGroup() == this)
      return Parent::addObject(object);
   // The entry goes first: a child that fails to wake is removed, entry and all.
   auto detail = std::make_unique<FrameDetail>();
   detail->minFrameExtent = child->getMinExtent();
   mFrameDetails.push_back(std::move(detail));
   const size_t before = mFrameDetails.size();
   Parent::addObject(child);
   // The size is compared as well because removeObject may already have erased the entry during a
   // failed add; popping again would then take another child's entry.
   if (child->getGroup() != this && mFrameDetails.size() == before)
      mFrameDetails.pop_back();
   if (mAwake)
      layoutFrames(false);
}

void GuiFrameSetCtrl::removeObject(SimObject* object)
{
   // The index must be found before the parent class drops the child, as the child's position in
   // the list is what identifies its entry.
   const S32 index = indexOf(object);
   if (index >= 0 && size_t(index) < mFrameDetails.size())
      mFrameDetails.erase(mFrameDetails.begin() + index);
   Parent::removeObject(object);
}

GuiFrameSetCtrl::FrameDetail* GuiFrameSetCtrl::frameDetail(S32 childIndex)
{
   if (childIndex < 0 || childIndex >= S32(size()) || size_t(childIndex) >= mFrameDetails.size())
      return nullptr;
   return mFrameDetails[size_t(childIndex)].get();
}

// ---- rows and columns --------------------------------------------------------------------------------

void GuiFrameSetCtrl::addColumn()
{
   // The 0 is only a placeholder: a balancing layout computes all column offsets anew, which also
   // discards positions set by dragging.
   mColumns.push_back(0);
   layoutFrames(true);
}

void GuiFrameSetCtrl::addRow()
{
   mRows.push_back(0);
   layoutFrames(true);
}

void GuiFrameSetCtrl::removeColumn()
{
   if (mColumns.empty())
      return Con::errorf("No columns exist to remove");
   // The last column may go too. With no columns left no child has a frame, and layoutFrames
   // treats all of them as spare.
   mColumns.pop_back();
   layoutFrames(true);
}

void GuiFrameSetCtrl::removeRow()
{
   if (mRows.empty())
      return Con::errorf("No rows exist to remove");
   mRows.pop_back();
   layoutFrames(true);
}

S32 GuiFrameSetCtrl::getColumnOffset(S32 index) const
{
   // An index out of range answers 0 after the message, which is also a valid offset, so the
   // result alone does not tell a caller of the error.
   if (index < 0 || index >= S32(mColumns.size()))
   {
      Con::errorf("Column index out of range");
      return 0;
   }
   return mColumns[U32(index)];
}

S32 GuiFrameSetCtrl::getRowOffset(S32 index) const
{
   if (index < 0 || index >= S32(mRows.size()))
   {
      Con::errorf("Row index out of range");
      return 0;
   }
   return mRows[U32(index)];
}

namespace
{
/// Stores offset at index when it keeps the offsets in order; false (and the message) otherwise.
bool setOrderedOffset(S32Vector& offsets, S32 index, S32 offset, const char* rangeError, const char* orderError)
{
   const S32 count = S32(offsets.size());
   if (index < 0 || index >= count)
   {
      Con::errorf("%s", rangeError);
      return false;
   }
   // Equality with a neighbour is accepted: in {0, 100, 200} index 1 may take anything from 0 to
   // 200. The first and last offsets are checked on one side only.
   if ((index >= 1 && offset < offsets[U32(index - 1)]) || (index < count - 1 && offset > offsets[U32(index + 1)]))
   {
      Con::errorf("%s", orderError);
      return false;
   }
   offsets[U32(index)] = offset;
   return true;
}
} // namespace

void GuiFrameSetCtrl::setColumnOffset(S32 index, S32 offset)
{
   // The stored offset is not final: the layout may still move it to satisfy a minimum extent.
   if (setOrderedOffset(mColumns, index, offset, "Column index out of range", "Invalid column offset"))
      layoutFrames(false);
}

void GuiFrameSetCtrl::setRowOffset(S32 index, S32 offset)
{
   if (setOrderedOffset(mRows, index, offset, "Row index out of range", "Invalid row offset"))
      layoutFrames(false);
}

// ---- layout ----------------------------------------------------------------------------------------------

template <class F>
void GuiFrameSetCtrl::forEachFrame(F visit) const
{
   // Walks the children in order, filling each row from the left. With 2 columns and 2 rows, child
   // 2 gets column 0 of row 1, while child 4 would fall in row 2 and is not visited.
   const S32 C = S32(mColumns.size()), R = S32(mRows.size());
   S32 c = 0, r = 0;
   for (U32 k = 0; k < size(); ++k)
   {
      if (c == C)
      {
         ++r;
         c = 0;
      }
      if (C > 0 && r < R)
         visit(k, c++, r);
   }
}

void GuiFrameSetCtrl::divide(S32Vector& offsets, F32 length) const
{
   // Gives n frames equal lengths after taking out the n - 1 dividers. For length 300, three
   // frames and a border of 3, each frame gets (300 - 6) / 3 = 98, so the offsets are 0, 101 and
   // 202.
   const S32 n = S32(offsets.size());
   const F32 b = F32(mBorderWidth);
   for (S32 k = 0; k < n; ++k)
      offsets[U32(k)] = S32(F32(k) * (b + (length - F32(n - 1) * b) / F32(n)));
}

// Works from the last offset back, pulling each one towards the start when its frame is short of
// the minimum. With length 300, offsets {0, 250} and a minimum of 80, the last frame has 50, so
// its offset moves to 220; the first then has 220 and the walk stops. Columns are judged by the
// frames of the first row, rows by those of the first column. The caller must make sure there is a
// detail for each grid cell, since the index is not checked here.
void GuiFrameSetCtrl::fitToMinimum(S32Vector& offsets, F32 length, bool columns)
{
   const S32 n = S32(offsets.size());
   if (n <= 1)
      return;
   const U32 C = mColumns.size();
   for (S32 i = n - 1; i >= 0; --i)
   {
      const FrameDetail* detail = mFrameDetails[columns ? size_t(i) : size_t(i) * C].get();
      const F32 minimum = detail ? (columns ? detail->minFrameExtent.x : detail->minFrameExtent.y) : 0;
      const F32 space = i == n - 1 ? length - F32(offsets[U32(i)]) : F32(offsets[U32(i + 1)] - offsets[U32(i)]);
      const S32 overflow = S32(minimum - space);
      if (overflow <= 0)
         break;
      offsets[U32(i)] -= overflow;
   }
}

// Turns the offsets into child rectangles. With balance the offsets are replaced by an even
// division; without it they are kept apart from corrections for minimum extents.
void GuiFrameSetCtrl::layoutFrames(bool balance)
{
   const U32 C = mColumns.size(), R = mRows.size();
   const F32 W = mExtent.x, H = mExtent.y, b = F32(mBorderWidth);
   // fitToMinimum reads the details by grid position, so it runs only when the entries fill the
   // grid exactly.
   if (!balance && mFrameDetails.size() == size_t(C) * R && C * R > 0)
   {
      fitToMinimum(mColumns, W, true);
      fitToMinimum(mRows, H, false);
   }
   if (balance && C > 0 && R > 0)
   {
      divide(mColumns, W);
      divide(mRows, H);
   }
   std::vector<bool> placed(size(), false);
   forEachFrame([&](U32 k, S32 c, S32 r) {
      const F32 x = F32(mColumns[U32(c)]), y = F32(mRows[U32(r)]);
      // An offset marks where a frame begins, and the divider takes the border width just before
      // it. Inner frames therefore end that much short of the next offset, while the last one runs
      // to the control's edge.
      const F32 width = U32(c) == C - 1 ? W - x : F32(mColumns[U32(c + 1)]) - x - b;
      const F32 height = U32(r) == R - 1 ? H - y : F32(mRows[U32(r + 1)]) - y - b;
      childAt(k)->resize({x, y}, {width, height});
      placed[k] = true;
   });
   // Children without a frame are parked with their corner at the control's far corner, outside
   // its own area.
   for (U32 k = 0; k < size(); ++k)
      if (!placed[k])
         childAt(k)->resize({W, H}, {SpareChildSize, SpareChildSize});
}

void GuiFrameSetCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // Scaling has to come before the parent's resize, while mExtent still holds the old size. Going
   // from 512 to 256 wide moves an offset of 200 to 100. Offset 0 is skipped, and an old size of 0
   // leaves the list alone because there is no ratio to scale by.
   if (mAutoBalance)
   {
      auto scale = [](S32Vector& offsets, F32 from, F32 to) {
         if (from == 0)
            return;
         for (U32 i = 1; i < offsets.size(); ++i)
            offsets[i] = S32(F32(offsets[i]) * (1.0f / from) * to);
      };
      scale(mColumns, mExtent.x, newExtent.x);
      scale(mRows, mExtent.y, newExtent.y);
   }
   Parent::resize(newPosition, newExtent);
   // Without autoBalance each resize divides the frames evenly again, so dragged positions last
   // only until then.
   layoutFrames(!mAutoBalance);
}

// ---- drawing -----------------------------------------------------------------------------------------------

void GuiFrameSetCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF bounds{offset, mExtent};
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect(bounds, mProfile->mFillColor);
   // The dividers lie over the fill, and the outline and children are drawn after them.
   drawDividers(offset);
   if (mProfile && mProfile->mBorder != 0)
      GSurface::drawRectOutline(bounds, mProfile->mBorderColor);
   renderChildControls(offset, updateRect);
}

void GuiFrameSetCtrl::drawDividers(Point2F offset)
{
   if (mBorderEnable == FrameStateOff)
      return;
   // A positive fudge factor shortens each divider by that amount at both ends. Index 0 is skipped
   // because no divider stands before the first frame.
   const F32 b = F32(mBorderWidth), fudge = F32(mFudgeFactor);
   for (U32 i = 1; i < mColumns.size(); ++i)
      GSurface::fillRect({{offset.x + F32(mColumns[i]) - b, offset.y + fudge}, {b, mExtent.y - 2 * fudge}},
                         mBorderColor);
   for (U32 j = 1; j < mRows.size(); ++j)
      GSurface::fillRect({{offset.x + fudge, offset.y + F32(mRows[j]) - b}, {mExtent.x - 2 * fudge, b}}, mBorderColor);
}

// ---- dividers under the mouse ------------------------------------------------------------------------------

S32 GuiFrameSetCtrl::hitTestDividers(const Point2F& point, bool store)
{
   // Divider i covers the half-open range from its offset minus the border width up to the offset:
   // with offset 100 and border 4, 96 hits and 100 belongs to the frame. When dividers overlap,
   // the lowest index wins.
   const F32 b = F32(mBorderWidth);
   const F32 W = F32(S32(mExtent.x)), H = F32(S32(mExtent.y));
   S32 column = -1, row = -1;
   for (U32 i = 1; i < mColumns.size() && column < 0; ++i)
      if (F32(mColumns[i]) - b <= point.x && point.x < F32(mColumns[i]) && point.y >= 0 && point.y < H)
         column = S32(i);
   for (U32 j = 1; j < mRows.size() && row < 0; ++j)
      if (F32(mRows[j]) - b <= point.y && point.y < F32(mRows[j]) && point.x >= 0 && point.x < W)
         row = S32(j);
   const S32 region = column >= 0 && row >= 0 ? DividerCrossing
                      : column >= 0           ? VerticalDivider
                      : row >= 0              ? HorizontalDivider
                                              : NoDivider;
   // The grab offset is zero or negative, for example -3 for a press at 97 on offset 100.
   // Subtracting it during the drag keeps the divider from jumping to the pointer. A plain hover
   // test must not store, or it would overwrite the divider being dragged.
   if (store)
   {
      mHitColumn = column;
      mHitRow = row;
      if (column >= 0)
         mGrabOffset.x = point.x - F32(mColumns[U32(column)]);
      if (row >= 0)
         mGrabOffset.y = point.y - F32(mRows[U32(row)]);
      mHitRegion = region;
   }
   return region;
}

void GuiFrameSetCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   showCursor = true;
   if (draggingOff() || !initCursors())
      return;
   // Indexed by the region value, so the order here must follow the region constants; the null
   // entry stands for no divider.
   GuiCursor* const byRegion[] = {mLeftRightCursor, mUpDownCursor, mMoveCursor, nullptr};
   cursor = byRegion[hitTestDividers(globalToLocalCoord(event.mousePoint))];
}

void GuiFrameSetCtrl::onMouseDown(const GuiEvent& event)
{
   if (draggingOff())
      return;
   if (hitTestDividers(globalToLocalCoord(event.mousePoint), true) == NoDivider)
      return;
   mouseLock();
   setFirstResponder();
   setUpdate();
}

bool GuiFrameSetCtrl::findDraggableDividers()
{
   // A frame whose movable state is off pins the dividers on its sides, anywhere along their
   // length. At a crossing, a pinned frame touching both dividers cancels the drag, while one
   // touching a single divider drops just that one and leaves the other moving. The stored hit is
   // changed for the rest of the grab, and later frames are judged against the reduced region.
   bool cancelled = false;
   forEachFrame([&](U32 k, S32 c, S32 r) {
      const FrameDetail* detail = k < mFrameDetails.size() ? mFrameDetails[k].get() : nullptr;
      if (cancelled || !detail || detail->movable != FrameStateOff)
         return;
      const bool inColumn = mHitColumn >= 0 && (c == mHitColumn - 1 || c == mHitColumn);
      const bool inRow = mHitRow >= 0 && (r == mHitRow - 1 || r == mHitRow);
      if (mHitRegion == VerticalDivider)
         cancelled = inColumn;
      else if (mHitRegion == HorizontalDivider)
         cancelled = inRow;
      else if (inColumn && inRow)
         cancelled = true;
      else if (inColumn)
      {
         mHitRegion = HorizontalDivider;
         mHitColumn = -1;
      }
      else if (inRow)
      {
         mHitRegion = VerticalDivider;
         mHitRow = -1;
      }
   });
   return !cancelled;
}

void GuiFrameSetCtrl::dividerLimits(bool column, S32 i, S32& low, S32& high) const
{
   // Finds how far divider i may move between its neighbours, using the largest minimum among the
   // frames before it and among those after it. With offsets {0, 100, 200}, border 4 and minimums
   // of 20, divider 1 may range from 0 + 4 + 20 = 24 to 200 - 4 - 20 = 176. The index must be at
   // least 1, because the offset before it is read.
   const S32Vector& offsets = column ? mColumns : mRows;
   const S32 count = S32(offsets.size());
   const S32 b = mBorderWidth;
   const S32 low0 = i == 1 ? b : offsets[U32(i - 1)] + b;
   const S32 high0 = i < count - 1 ? offsets[U32(i + 1)] - b : S32(column ? mExtent.x : mExtent.y);
   low = low0;
   high = high0;
   forEachFrame([&](U32 k, S32 c, S32 r) {
      const FrameDetail* detail = k < mFrameDetails.size() ? mFrameDetails[k].get() : nullptr;
      if (!detail)
         return;
      const S32 at = column ? c : r;
      const S32 minimum = S32(column ? detail->minFrameExtent.x : detail->minFrameExtent.y);
      if (at == i - 1)
         low = std::max(low, low0 + minimum);
      if (at == i)
         high = std::min(high, high0 - minimum);
   });
}

void GuiFrameSetCtrl::onMouseDragged(const GuiEvent& event)
{
   // Drags without a grabbed divider are ignored, including those that follow a cancelled grab.
   if (mHitRegion == NoDivider)
      return;
   // A script may have removed the grabbed divider meanwhile.
   if (!findDraggableDividers() || mHitColumn >= S32(mColumns.size()) || mHitRow >= S32(mRows.size()))
      return endGrab();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   auto drag = [&](bool column, S32 index, F32 at) {
      S32 low, high;
      dividerLimits(column, index, low, high);
      // The upper limit is applied last, so it wins when the two cross for lack of room.
      const F32 value = std::min(std::max(at, F32(low)), F32(high));
      (column ? mColumns : mRows)[U32(index)] = S32(value);
   };
   // An index of -1 means that direction was not hit or was dropped as pinned; at a crossing both
   // run, each with its own limits.
   if (mHitColumn >= 1)
      drag(true, mHitColumn, local.x - mGrabOffset.x);
   if (mHitRow >= 1)
      drag(false, mHitRow, local.y - mGrabOffset.y);
   layoutFrames(false);
}

void GuiFrameSetCtrl::endGrab()
{
   // Clearing the region first makes later drag and release events do nothing until a new press
   // hits a divider.
   mHitRegion = NoDivider;
   mHitColumn = mHitRow = -1;
   mouseUnlock();
   setUpdate();
}

void GuiFrameSetCtrl::onMouseUp(const GuiEvent&)
{
   // The mouse is unlocked only for a grab begun here; a cancelled one has already unlocked it.
   if (mHitRegion != NoDivider)
      endGrab();
}

void GuiFrameSetCtrl::onMouseEnter(const GuiEvent& event) { onMouseMove(event); }
void GuiFrameSetCtrl::onMouseLeave(const GuiEvent& event) { onMouseMove(event); }

// ---- script methods -----------------------------------------------------------------------------------------

ConsoleMethod(GuiFrameSetCtrl, addColumn, void, 2, 2, "") { object->addColumn(); }
ConsoleMethod(GuiFrameSetCtrl, addRow, void, 2, 2, "") { object->addRow(); }
ConsoleMethod(GuiFrameSetCtrl, removeColumn, void, 2, 2, "") { object->removeColumn(); }
ConsoleMethod(GuiFrameSetCtrl, removeRow, void, 2, 2, "") { object->removeRow(); }
ConsoleMethod(GuiFrameSetCtrl, getColumnCount, S32, 2, 2, "") { return S32(object->mColumns.size()); }
ConsoleMethod(GuiFrameSetCtrl, getRowCount, S32, 2, 2, "") { return S32(object->mRows.size()); }
ConsoleMethod(GuiFrameSetCtrl, getColumnOffset, S32, 3, 3, "") { return object->getColumnOffset(dAtoi(argv[2])); }
ConsoleMethod(GuiFrameSetCtrl, getRowOffset, S32, 3, 3, "") { return object->getRowOffset(dAtoi(argv[2])); }
ConsoleMethod(GuiFrameSetCtrl, setColumnOffset, void, 4, 4, "")
{
   object->setColumnOffset(dAtoi(argv[2]), dAtoi(argv[3]));
}
ConsoleMethod(GuiFrameSetCtrl, setRowOffset, void, 4, 4, "") { object->setRowOffset(dAtoi(argv[2]), dAtoi(argv[3])); }
// Leaving out the state argument selects "dynamic", whereas an unknown word keeps the current
// state. An index without a frame entry is ignored silently.
ConsoleMethod(GuiFrameSetCtrl, frameBorder, void, 3, 4, "")
{
   if (GuiFrameSetCtrl::FrameDetail* detail = object->frameDetail(dAtoi(argv[2])))
      detail->border = argc > 3 ? frameStateFrom(argv[3], detail->border) : GuiFrameSetCtrl::FrameStateAuto;
}
// Only "alwaysOff" pins the frame's dividers in findDraggableDividers; the other two states act
// alike there.
ConsoleMethod(GuiFrameSetCtrl, frameMovable, void, 3, 4, "")
{
   if (GuiFrameSetCtrl::FrameDetail* detail = object->frameDetail(dAtoi(argv[2])))
      detail->movable = argc > 3 ? frameStateFrom(argv[3], detail->movable) : GuiFrameSetCtrl::FrameStateAuto;
}
// Negative sizes become 0. Nothing is laid out here, so the new minimum first counts at the next
// layout or drag.
ConsoleMethod(GuiFrameSetCtrl, frameMinExtent, void, 5, 5, "")
{
   if (GuiFrameSetCtrl::FrameDetail* detail = object->frameDetail(dAtoi(argv[2])))
      detail->minFrameExtent = {std::max(F32(dAtof(argv[3])), 0.0f), std::max(F32(dAtof(argv[4])), 0.0f)};
}
