/*
 * Shows a window onto a child that may be larger than the control, with scroll bars drawn from a
 * skin or in plain colours. computeLayout is the centre: it decides which bars appear, sizes the
 * content area, pulls the children back inside and derives mScrollPos, the bar rectangles and the
 * thumbs. Arrows, pages, wheel and keys pass through scrollByRegion, thumb drags through
 * dragThumb, and both end in scrollTo, which clamps the position and moves the children. The first
 * child alone sets the scroll range, though all children move together.
 */
#include "gui/containers/guiScrollCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiScrollCtrl);

namespace
{
const EnumTable::Enums BarModeEnums[] = {
   {ScrollBarAlwaysOn, "alwaysOn"},
   {ScrollBarAlwaysOff, "alwaysOff"},
   {ScrollBarDynamic, "dynamic"},
};
EnumTable gBarModeTable(3, BarModeEnums);

constexpr U8 KeyPageDown = 11, KeyPageUp = 12, KeyLeft = 15, KeyUp = 16, KeyRight = 17, KeyDown = 18;

/// The skin pieces and hit regions of one bar; each part's pieces are
/// default, pressed (and disabled for arrows and tracks) in a row.
struct BarParts
{
   // "First" means up or left and "second" down or right, which lets the same hit test and drawing
   // code serve both axes.
   S32 firstArrow, secondArrow, track, thumbStart, thumbMiddle, thumbEnd, corner;
   S32 firstArrowRegion, secondArrowRegion, firstPageRegion, secondPageRegion, thumbRegion;
};
// Index 0 the horizontal bar, 1 the vertical one.
constexpr BarParts Bars[2] = {
   {18, 21, 33, 24, 27, 30, 36, RegionLeftArrow, RegionRightArrow, RegionLeftPage, RegionRightPage, RegionHorizThumb},
   {0, 3, 15, 6, 9, 12, 36, RegionUpArrow, RegionDownArrow, RegionUpPage, RegionDownPage, RegionVertThumb},
};

// Returns a reference, so drawing code can assign to one axis of a point without branching on the
// direction.
F32& along(Point2F& p, S32 axis) { return axis ? p.y : p.x; }
F32 along(const Point2F& p, S32 axis) { return axis ? p.y : p.x; }

/// Left and top edges inside, right and bottom ones outside.
bool contains(const RectF& r, const Point2F& p)
{
   return p.x >= r.point.x && p.y >= r.point.y && p.x < r.point.x + r.extent.x && p.y < r.point.y + r.extent.y;
}

RectF moved(const RectF& r, const Point2F& by) { return {r.point + by, r.extent}; }

/// How far a child must move along one axis to stay inside the content:
/// back to the content start when it starts after it, else closing a gap at
/// the far end but never past the start.
F32 keepInside(F32 childStart, F32 childLength, F32 contentStart, F32 contentLength)
{
   // With content from 2 to 102, a child starting at 10 moves by -8. A child 300 long at -250 ends
   // at 50 and moves by 52 to close the gap. One 60 long at -20 has a gap of 62 but moves just 22,
   // which brings it to the start.
   if (childStart > contentStart)
      return contentStart - childStart;
   const F32 gap = (contentStart + contentLength) - (childStart + childLength);
   if (gap > 0)
      return std::min(gap, contentStart - childStart);
   return 0;
}

} // namespace

GuiScrollCtrl::GuiScrollCtrl() { mExtent = {200, 200}; }

void GuiScrollCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("willFirstRespond", TypeBool, Offset(mWillFirstRespond, GuiScrollCtrl));
   addField("hScrollBar", TypeEnum, Offset(mForceHScrollBar, GuiScrollCtrl), 1, &gBarModeTable);
   addField("vScrollBar", TypeEnum, Offset(mForceVScrollBar, GuiScrollCtrl), 1, &gBarModeTable);
   addField("constantThumbHeight", TypeBool, Offset(mUseConstantHeightThumb, GuiScrollCtrl));
   addField("childMargin", TypePoint2F, Offset(mChildMargin, GuiScrollCtrl));
}

void GuiScrollCtrl::consoleInit() {}

bool GuiScrollCtrl::hasScrollSkin() const
{
   // A true result also means there is a profile, so the skinned drawing paths use mProfile
   // without testing it again.
   return mProfile && S32(mProfile->mBitmapArrayRects.size()) >= ScrollSkinPieces;
}

// ---- wake, sleep, children, size ------------------------------------------------------------

bool GuiScrollCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (mProfile)
   {
      mTexture = mProfile->mTextureHandle;
      mTexture.setFilterNearest(true);
      // Must run before hasScrollSkin, which counts the rectangles this call builds.
      mProfile->constructBitmapArray();
   }
   if (hasScrollSkin())
   {
      const RectF* pieces = mProfile->mBitmapArrayRects.address();
      // The vertical bar's pieces set the measures for both bars: track width, up arrow height and
      // the two thumb caps. Caps 5 and 6 high give a smallest thumb of 11, so the caps never
      // overlap. Without a full skin the earlier values stay.
      mScrollBarThickness = S32(pieces[15].extent.x);
      mScrollBarArrowBtnLength = S32(pieces[0].extent.y);
      mMinThumbSize = S32(pieces[6].extent.y + pieces[12].extent.y);
   }
   // Comes after the measuring above, because the layout subtracts the bar thickness from the
   // content area.
   computeLayout();
   return true;
}

void GuiScrollCtrl::onSleep()
{
   Parent::onSleep();
   mTexture.release();
}

void GuiScrollCtrl::addObject(SimObject* object)
{
   Parent::addObject(object);
   // The new object may be the first child, whose bounds decide the scroll range.
   computeLayout();
}

void GuiScrollCtrl::childResized(GuiControl* child)
{
   Parent::childResized(child);
   computeLayout();
}

void GuiScrollCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // Taken before computeLayout overwrites mContent. Children are told of the change in the
   // content area, which also shrinks when a bar appears, and not of the control's outer size.
   const Point2F oldContent = mContent.extent;
   mPosition = newPosition;
   mExtent = {std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y)};
   computeLayout();
   setUpdate();
   // Copied, so each child gets the same pair of sizes even if its reaction leads to another
   // layout.
   const Point2F newContent = mContent.extent;
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->parentResized(oldContent, newContent);
   if (GuiControl* parent = getParent())
      parent->childResized(this);
   setUpdate();
}

// ---- layout ---------------------------------------------------------------------------------

bool GuiScrollCtrl::calcChildExtent()
{
   if (empty())
      return false;
   // Other children add nothing to the scroll range. With no child the old rectangle stays, and
   // computeLayout skips the steps that would use it.
   mChildRect = childAt(0)->getBounds();
   return true;
}

void GuiScrollCtrl::computeLayout()
{
   const F32 b = mProfile ? F32(mProfile->mBorderThickness) : 1;
   const F32 t = F32(mScrollBarThickness);
   mContent.point = {b + mChildMargin.x, b + mChildMargin.y};
   mContent.extent = {mExtent.x - 2 * mChildMargin.x - 2 * b, mExtent.y - 2 * mChildMargin.y - 2 * b};
   // Shown and enabled are separate. A bar set to always on is shown but disabled when the child
   // fits; one set to always off can be enabled yet hidden, and wheel and keys still scroll that
   // way.
   mHBarEnabled = mVBarEnabled = false;
   mVBarShown = mForceVScrollBar == ScrollBarAlwaysOn;
   mHBarShown = mForceHScrollBar == ScrollBarAlwaysOn;
   setUpdate();
   if (calcChildExtent())
   {
      Point2F& content = mContent.extent;
      const Point2F& child = mChildRect.extent;
      if (mVBarShown)
         content.x -= t;
      if (mHBarShown)
         content.y -= t;
      // A horizontal bar first takes its height, which can make the child too high.
      if (content.x < child.x && mForceHScrollBar == ScrollBarDynamic)
      {
         mHBarShown = true;
         content.y -= t;
      }
      if (content.y < child.y && mForceVScrollBar == ScrollBarDynamic)
      {
         // The vertical bar takes width, which can in turn call for the horizontal one. A 198 x
         // 198 area with a 190 x 300 child and bars 16 thick first lacks height; the width drops
         // to 182, less than 190, so both bars appear and 182 x 182 remains.
         mVBarShown = true;
         content.x -= t;
         if (content.x < child.x && !mHBarShown && mForceHScrollBar == ScrollBarDynamic)
         {
            mHBarShown = true;
            content.y -= t;
         }
      }
      // A larger view or a smaller child can leave the child off its place, so the correction is
      // worked out with the final content size and applied to all children alike.
      const Point2F delta{keepInside(mChildRect.point.x, child.x, mContent.point.x, content.x),
                          keepInside(mChildRect.point.y, child.y, mContent.point.y, content.y)};
      if (delta.x != 0 || delta.y != 0)
      {
         for (U32 i = 0; i < size(); ++i)
            childAt(i)->setPosition(childAt(i)->getPosition() + delta);
         mChildRect.point = mChildRect.point + delta;
      }
      mHBarEnabled = content.x < child.x;
      mVBarEnabled = content.y < child.y;
      // The scroll position is derived from where the child lies: content at 2 and a child at -48
      // mean a scroll of 50.
      mScrollPos = mContent.point - mChildRect.point;
   }
   // The rectangles come first because computeThumbs reads the track lengths and starts.
   calcScrollRects();
   computeThumbs();
}

void GuiScrollCtrl::calcScrollRects()
{
   const F32 b = mProfile ? F32(mProfile->mBorderThickness) : 1;
   const F32 t = F32(mScrollBarThickness), a = F32(mScrollBarArrowBtnLength);
   const F32 w = mExtent.x, h = mExtent.y;
   // Rectangles of a bar that is not shown keep their old values, so hit testing and drawing look
   // at the shown flag first.
   if (mHBarShown)
   {
      const F32 y = h - b - t - 1;
      // Room is left for the other bar when it is shown. A 200 x 200 control with border 1 and
      // thickness and arrows of 16 puts the right arrow at 167 and the horizontal track from 17 to
      // 167.
      const F32 rightX = w - b - a - (mVBarShown ? t : 0);
      mLeftArrowRect = {{b, y}, {a, t}};
      mRightArrowRect = {{rightX, y}, {a, t}};
      mHTrackRect = {{b + a, y}, {rightX - (b + a), t}};
   }
   if (mVBarShown)
   {
      const F32 x = w - b - t;
      // The extra 1 matches the line left below the horizontal bar. In the same 200 x 200 control
      // the down arrow spans 166 to 182, where the horizontal bar begins.
      const F32 downY = h - b - a - (mHBarShown ? t + 1 : 0);
      mUpArrowRect = {{x, b}, {t, a}};
      mDownArrowRect = {{x, downY}, {t, a}};
      mVTrackRect = {{x, b + a}, {t, downY - (b + a)}};
   }
}

void GuiScrollCtrl::computeThumbs()
{
   auto thumb = [this](F32 track, F32 visible, F32 child, F32 scroll, F32 start, S32& pos, S32& size) {
      // The thumb takes the visible share of the track: a track of 149 showing 182 of 300 gives
      // 90. The smallest size applies when that share would be less.
      size = mUseConstantHeightThumb ? mMinThumbSize : std::max(S32(F32(S32(track)) * visible / child), mMinThumbSize);
      // Maps the scroll range onto the free part of the track. With that thumb, 59 pixels are free
      // for a range of 118, so a scroll of 59 on a track starting at 17 gives 46. The divisor is
      // above zero because an enabled bar means the child is longer than the view.
      pos = S32((track - F32(size)) * scroll / (child - visible) + start);
   };
   if (mVBarEnabled)
      thumb(mVTrackRect.extent.y, mContent.extent.y, mChildRect.extent.y, mScrollPos.y, mVTrackRect.point.y,
            mVThumbPos, mVThumbSize);
   if (mHBarEnabled)
      thumb(mHTrackRect.extent.x, mContent.extent.x, mChildRect.extent.x, mScrollPos.x, mHTrackRect.point.x,
            mHThumbPos, mHThumbSize);
}

S32 GuiScrollCtrl::findHitRegion(const Point2F& local) const
{
   auto onBar = [&](S32 axis, const RectF& first, const RectF& second, const RectF& track, S32 thumbPos,
                    S32 thumbSize) {
      const BarParts& parts = Bars[axis];
      // Arrows are tested before the track. Within the track, a thumb at 46 with size 90 makes 40
      // the first page region, 100 the thumb and 136 the second page region.
      if (contains(first, local))
         return parts.firstArrowRegion;
      if (contains(second, local))
         return parts.secondArrowRegion;
      if (contains(track, local))
      {
         const F32 p = along(local, axis);
         if (p < F32(thumbPos))
            return parts.firstPageRegion;
         if (p >= F32(thumbPos + thumbSize))
            return parts.secondPageRegion;
         return parts.thumbRegion;
      }
      return S32(RegionNone);
   };
   // A bar that is shown but disabled has no hit regions, so pressing it does nothing.
   if (mVBarShown && mVBarEnabled)
      if (S32 region = onBar(1, mUpArrowRect, mDownArrowRect, mVTrackRect, mVThumbPos, mVThumbSize);
          region != RegionNone)
         return region;
   if (mHBarShown && mHBarEnabled)
      return onBar(0, mLeftArrowRect, mRightArrowRect, mHTrackRect, mHThumbPos, mHThumbSize);
   return RegionNone;
}

GuiControl* GuiScrollCtrl::findHitControl(const Point2F& point, S32 initialLayer)
{
   const F32 b = mProfile ? F32(mProfile->mBorderThickness) : 1;
   const F32 t = F32(mScrollBarThickness);
   // Points on the border or over a bar belong to this control. Otherwise a child reaching under a
   // bar would take the press meant for it.
   if (point.x < b || point.y < b || point.x >= mExtent.x - b - (mVBarShown ? t : 0) ||
       point.y >= mExtent.y - b - (mHBarShown ? t : 0))
      return this;
   return Parent::findHitControl(point, initialLayer);
}

// ---- scrolling ------------------------------------------------------------------------------

void GuiScrollCtrl::scrollTo(S32 x, S32 y)
{
   if (empty())
      return;
   setUpdate();
   // The lower limit is applied last, so a child smaller than the view stays at 0. With a child of
   // 300 and a view of 182, a request for 500 becomes 118 and one for -5 becomes 0.
   x = std::max(std::min(x, S32(mChildRect.extent.x - mContent.extent.x)), 0);
   y = std::max(std::min(y, S32(mChildRect.extent.y - mContent.extent.y)), 0);
   const Point2F delta{F32(x) - mScrollPos.x, F32(y) - mScrollPos.y};
   mScrollPos = {F32(x), F32(y)};
   // Scrolling forward moves the children back by the same amount. mChildRect is kept in step,
   // since no new layout runs here.
   mChildRect.point = mChildRect.point - delta;
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->setPosition(childAt(i)->getPosition() - delta);
   computeThumbs();
   char xText[16], yText[16];
   dSprintf(xText, sizeof(xText), "%d", x);
   dSprintf(yText, sizeof(yText), "%d", y);
   // Scripts get the clamped position, and get it even when the call changed nothing.
   Con::executef(this, 3, "scrolledTo", xText, yText);
}

void GuiScrollCtrl::scrollDelta(S32 dx, S32 dy) { scrollTo(S32(mScrollPos.x + F32(dx)), S32(mScrollPos.y + F32(dy))); }

void GuiScrollCtrl::scrollByRegion(S32 region)
{
   setUpdate();
   if (empty())
      return;
   S32 rowHeight = 0, columnWidth = 0;
   // The first child chooses the size of an arrow step for both directions.
   childAt(0)->getScrollStep(rowHeight, columnWidth);
   // A page is the view less one row, so one row stays in sight as a guide: a view of 182 with
   // rows of 20 moves 162. Rows as high as the view or higher still give a step of 1.
   const S32 pageHeight = F32(rowHeight) < mContent.extent.y ? S32(mContent.extent.y - F32(rowHeight)) : 1;
   const S32 pageWidth = F32(columnWidth) < mContent.extent.x ? S32(mContent.extent.x - F32(columnWidth)) : 1;
   // The test is on enabled and not on shown, which lets wheel and keys work with a hidden bar.
   // Thumb regions and RegionNone fall through to default and move nothing.
   if (mVBarEnabled)
      switch (region)
      {
      case RegionUpArrow: scrollDelta(0, -rowHeight); break;
      case RegionDownArrow: scrollDelta(0, rowHeight); break;
      case RegionUpPage: scrollDelta(0, -pageHeight); break;
      case RegionDownPage: scrollDelta(0, pageHeight); break;
      default: break;
      }
   if (mHBarEnabled)
      switch (region)
      {
      case RegionLeftArrow: scrollDelta(-columnWidth, 0); break;
      case RegionRightArrow: scrollDelta(columnWidth, 0); break;
      case RegionLeftPage: scrollDelta(-pageWidth, 0); break;
      case RegionRightPage: scrollDelta(pageWidth, 0); break;
      default: break;
      }
}

void GuiScrollCtrl::scrollRectVisible(RectF& r)
{
   // The caller's rectangle is cut to the view size. Its start then wins when it is too large,
   // since its end can no longer pull the view past it.
   r.extent.x = std::min(r.extent.x, mContent.extent.x);
   r.extent.y = std::min(r.extent.y, mContent.extent.y);
   auto distance = [](F32 start, F32 length, F32 scroll, F32 visible) {
      // Gives the shortest move: with a scroll of 50 and a view of 100, an item from 140 to 170
      // needs 20, one starting at 30 needs -20, and one from 60 to 80 needs none.
      if (start < scroll)
         return start - scroll;
      const F32 beyond = start + length - (scroll + visible);
      return beyond > 0 ? beyond : 0.0f;
   };
   const F32 dx = distance(r.point.x, r.extent.x, mScrollPos.x, mContent.extent.x);
   const F32 dy = distance(r.point.y, r.extent.y, mScrollPos.y, mContent.extent.y);
   if (dx == 0 && dy == 0)
      return;
   scrollTo(S32(F32(S32(dx)) + mScrollPos.x), S32(F32(S32(dy)) + mScrollPos.y));
}

// ---- pointer and keys -----------------------------------------------------------------------

void GuiScrollCtrl::onMouseDown(const GuiEvent& event)
{
   mouseLock();
   setUpdate();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   mHitRegion = findHitRegion(local);
   mDepressed = true;
   // Set ahead of the present time to hold back the first repeat. With a delay of 400 ms and an
   // interval of 100, preRender would see -400 at first and repeat once more than 500 ms have
   // passed.
   mLastUpdated = Platform::getVirtualMilliseconds() + FirstRepeatDelayMs;
   scrollByRegion(mHitRegion);
   if (mHitRegion == RegionVertThumb || mHitRegion == RegionHorizThumb)
   {
      const S32 axis = mHitRegion == RegionVertThumb ? 1 : 0;
      // The scroll position at the press is kept so that a drag gone astray can return to it, and
      // the grab point within the thumb so that the thumb does not jump to the pointer.
      mChildRelPosAnchor = mScrollPos;
      mThumbMouseDelta = S32(along(local, axis) - F32(axis ? mVThumbPos : mHThumbPos));
   }
}

void GuiScrollCtrl::preRender()
{
   Parent::preRender();
   // The range tests rely on the region order: arrows first, then pages. Thumbs and RegionNone
   // never repeat, and neither does a region the pointer has left, as onMouseDragged clears
   // mDepressed.
   if (!mDepressed || mHitRegion < RegionUpArrow || mHitRegion > RegionRightPage)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   // The unsigned difference is read as signed, so a time still ahead comes out negative and a
   // wrap of the millisecond counter does no harm.
   const S32 since = S32(now - mLastUpdated);
   if (since > (mHitRegion <= RegionRightArrow ? ArrowRepeatMs : PageRepeatMs))
   {
      mLastUpdated = now;
      scrollByRegion(mHitRegion);
   }
}

void GuiScrollCtrl::dragThumb(const Point2F& local, S32 axis)
{
   const RectF& track = axis ? mVTrackRect : mHTrackRect;
   const F32 tolerance = F32(mScrollBarDragTolerance);
   if (local.x < track.point.x - tolerance || local.x > track.point.x + track.extent.x - 1 + tolerance ||
       local.y < track.point.y - tolerance || local.y > track.point.y + track.extent.y - 1 + tolerance)
   {
      // Straying too far from the track brings back the position held at the press. The drag is
      // not over: coming back within the tolerance follows the pointer again.
      scrollTo(S32(mChildRelPosAnchor.x), S32(mChildRelPosAnchor.y));
      return;
   }
   const S32 newPos = S32(along(local, axis) - F32(mThumbMouseDelta));
   const S32 thumbPos = axis ? mVThumbPos : mHThumbPos;
   const S32 thumbSize = axis ? mVThumbSize : mHThumbSize;
   if (newPos == thumbPos)
      return;
   // A thumb that fills its track has nowhere to go.
   const F32 room = along(track.extent, axis) - F32(thumbSize);
   // This also keeps the division below away from zero.
   if (room <= 0)
      return;
   const F32 hidden = along(mChildRect.extent, axis) - along(mContent.extent, axis);
   // The reverse of the sum in computeThumbs: with 118 hidden, 59 free and the track starting at
   // 17, a thumb moved to 46 gives 118 * 29 / 59 = 58.
   const S32 scroll = S32(hidden * F32(newPos - S32(along(track.point, axis))) / room);
   if (axis)
      scrollTo(S32(mChildRelPosAnchor.x), scroll);
   else
      scrollTo(scroll, S32(mChildRelPosAnchor.y));
}

void GuiScrollCtrl::onMouseDragged(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   setUpdate();
   if (mHitRegion == RegionVertThumb)
      dragThumb(local, 1);
   else if (mHitRegion == RegionHorizThumb)
      dragThumb(local, 0);
   else
      mDepressed = findHitRegion(local) == mHitRegion;
}

void GuiScrollCtrl::onMouseUp(const GuiEvent& event)
{
   mouseUnlock();
   setUpdate();
   mDepressed = false;
   mHitRegion = RegionNone;
}

bool GuiScrollCtrl::scrollWheel(const GuiEvent& event, bool up)
{
   if (!mAwake || !mVisible)
      return false;
   // Remembered to tell later whether the wheel moved anything, since scrollTo may clamp the step
   // away.
   const Point2F before = mChildRect.point;
   const bool page = (event.modifier & GuiKeys::CtrlMask) != 0;
   scrollByRegion(up ? (page ? RegionUpPage : RegionUpArrow) : (page ? RegionDownPage : RegionDownArrow));
   // The content has moved under a pointer that stayed still, so the children get a move event to
   // renew what depends on its position.
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->onMouseMove(event);
   // At the end of the content the wheel belongs to whatever holds this control.
   if (mChildRect.point == before)
      if (GuiControl* parent = getParent())
         return up ? parent->onMouseWheelUp(event) : parent->onMouseWheelDown(event);
   return true;
}

bool GuiScrollCtrl::onMouseWheelUp(const GuiEvent& event) { return scrollWheel(event, true); }
bool GuiScrollCtrl::onMouseWheelDown(const GuiEvent& event) { return scrollWheel(event, false); }

bool GuiScrollCtrl::onKeyDown(const GuiEvent& event)
{
   // Keys scroll only when the willFirstRespond field is set; otherwise they go straight to the
   // parent class.
   if (!mWillFirstRespond)
      return Parent::onKeyDown(event);
   S32 region;
   switch (event.keyCode)
   {
   case KeyPageDown: region = RegionDownPage; break;
   case KeyPageUp: region = RegionUpPage; break;
   case KeyLeft: region = RegionLeftArrow; break;
   case KeyUp: region = RegionUpArrow; break;
   case KeyRight: region = RegionRightArrow; break;
   case KeyDown: region = RegionDownArrow; break;
   default: return Parent::onKeyDown(event);
   }
   // A mapped key counts as handled even at the end of the content, unlike the wheel, which is
   // then passed on.
   scrollByRegion(region);
   return true;
}

// ---- drawing --------------------------------------------------------------------------------

void GuiScrollCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect({offset, mExtent}, mProfile->mFillColor);
   if (mProfile && mProfile->mBorder != 0)
      drawProfileFilledBorder({offset, mExtent}, mProfile);
   if (mVBarShown)
      drawVScrollBar(offset);
   if (mHBarShown)
      drawHScrollBar(offset);
   if (mVBarShown && mHBarShown)
      drawScrollCorner(offset);
   // Children are clipped to the content area as well as the update area, which keeps scrolled
   // content off the border and the bars. Without any overlap they are not drawn at all.
   const RectF clip = guiIntersect(moved(mContent, offset), updateRect);
   if (guiHasArea(clip))
      renderChildControls(offset, clip);
}

void GuiScrollCtrl::drawVScrollBar(const Point2F& offset)
{
   if (hasScrollSkin())
      drawSkinnedBar(offset, 1);
   else
      drawPlainBar(offset, 1);
}

void GuiScrollCtrl::drawHScrollBar(const Point2F& offset)
{
   if (hasScrollSkin())
      drawSkinnedBar(offset, 0);
   else
      drawPlainBar(offset, 0);
}

void GuiScrollCtrl::drawScrollCorner(const Point2F& offset)
{
   // The corner starts where the right arrow ends. onRender calls this when both bars are shown,
   // so that rectangle is up to date.
   const Point2F at{offset.x + mRightArrowRect.point.x + mRightArrowRect.extent.x, offset.y + mRightArrowRect.point.y};
   if (hasScrollSkin())
   {
      GSurface::clearModulationColor();
      GSurface::drawBitmapSub(mTexture.getObject(), {F32(S32(at.x)), F32(S32(at.y))},
                              mProfile->mBitmapArrayRects[Bars[1].corner]);
   }
   else if (mProfile)
      GSurface::fillRect({at, {F32(mScrollBarThickness), F32(mScrollBarThickness)}}, mProfile->mFillColor);
}

void GuiScrollCtrl::drawSkinnedBar(const Point2F& offset, S32 axis)
{
   const BarParts& parts = Bars[axis];
   const RectF* pieces = mProfile->mBitmapArrayRects.address();
   TextureObject* texture = mTexture.getObject();
   const RectF& first = axis ? mUpArrowRect : mLeftArrowRect;
   const RectF& second = axis ? mDownArrowRect : mRightArrowRect;
   const RectF& track = axis ? mVTrackRect : mHTrackRect;
   const bool enabled = axis ? mVBarEnabled : mHBarEnabled;
   const F32 thumbPos = F32(axis ? mVThumbPos : mHThumbPos);
   const F32 thumbSize = F32(axis ? mVThumbSize : mHThumbSize);
   const F32 base = along(offset, axis);
   // pos walks along the bar from piece to piece; each step below draws at it and then moves it
   // on, so their order matters.
   Point2F pos = offset + first.point;

   auto piece = [&](S32 index) {
      GSurface::clearModulationColor();
      GSurface::drawBitmapSub(texture, {F32(S32(pos.x)), F32(S32(pos.y))}, pieces[index]);
   };
   // The whole piece stretched along the bar from the current position to end.
   auto stretchTo = [&](S32 index, F32 end) {
      if (end > along(pos, axis))
      {
         RectF destination{{F32(S32(pos.x)), F32(S32(pos.y))}, pieces[index].extent};
         // The length is measured from the rounded start, so the piece reaches its end without a
         // gap.
         along(destination.extent, axis) = end - along(destination.point, axis);
         GSurface::clearModulationColor();
         GSurface::drawBitmapStretchSub(texture, destination, pieces[index]);
      }
      // Moves on even when there was nothing to draw, so the next piece still starts at the right
      // place.
      along(pos, axis) = end;
   };
   auto trunc = [](F32 v) { return F32(S32(v)); };

   piece(!enabled ? parts.firstArrow + 2 : parts.firstArrow + (isPressed(parts.firstArrowRegion) ? 1 : 0));
   along(pos, axis) += F32(mScrollBarArrowBtnLength);
   // A disabled bar has no thumb: one track piece fills the space between the arrows, each part in
   // its third state.
   if (!enabled)
   {
      stretchTo(parts.track + 2, trunc(base + along(second.point, axis)));
      piece(parts.secondArrow + 2);
      return;
   }
   stretchTo(parts.track + (isPressed(parts.firstPageRegion) ? 1 : 0), trunc(thumbPos + base));
   const S32 thumbState = isPressed(parts.thumbRegion) ? 1 : 0;
   const F32 endCap = along(pieces[parts.thumbEnd + thumbState].extent, axis);
   piece(parts.thumbStart + thumbState);
   along(pos, axis) += along(pieces[parts.thumbStart + thumbState].extent, axis);
   // The middle stops where the end cap begins. A thumb at 46 with size 90 and caps of 5 and 6 has
   // its middle from 51 to 130 and its end cap from 130 to 136.
   stretchTo(parts.thumbMiddle + thumbState, trunc(thumbPos + thumbSize - endCap + base));
   piece(parts.thumbEnd + thumbState);
   along(pos, axis) += endCap;
   stretchTo(parts.track + (isPressed(parts.secondPageRegion) ? 1 : 0),
             trunc(along(track.point, axis) + along(track.extent, axis) - 1 + base));
   piece(parts.secondArrow + (isPressed(parts.secondArrowRegion) ? 1 : 0));
}

void GuiScrollCtrl::drawPlainBar(const Point2F& offset, S32 axis)
{
   if (!mProfile)
      return;
   const BarParts& parts = Bars[axis];
   const bool enabled = axis ? mVBarEnabled : mHBarEnabled;
   auto partColor = [&](S32 region) -> const ColorI& {
      // Disabled wins over pressed, so no part of a disabled bar is highlighted.
      if (!enabled)
         return mProfile->mFillColorNA;
      return isPressed(region) ? mProfile->mFillColorHL : mProfile->mFillColor;
   };
   const RectF& track = axis ? mVTrackRect : mHTrackRect;
   GSurface::fillRect(moved(axis ? mUpArrowRect : mLeftArrowRect, offset), partColor(parts.firstArrowRegion));
   GSurface::fillRect(moved(axis ? mDownArrowRect : mRightArrowRect, offset), partColor(parts.secondArrowRegion));
   GSurface::fillRect(moved(track, offset), enabled ? mProfile->mBorderColor : mProfile->mFillColorNA);
   if (!enabled)
      return;
   // Starts as a copy of the track, keeping its place and thickness across the bar; the two lines
   // below replace the start and length along it.
   RectF thumb = moved(track, offset);
   along(thumb.point, axis) = along(offset, axis) + F32(axis ? mVThumbPos : mHThumbPos);
   along(thumb.extent, axis) = F32(axis ? mVThumbSize : mHThumbSize);
   GSurface::fillRect(thumb, partColor(parts.thumbRegion));
}

// ---- script methods -------------------------------------------------------------------------

ConsoleMethod(GuiScrollCtrl, scrollToTop, void, 2, 2, "") { object->scrollTo(0, 0); }
// The largest S32 stands for the end, and scrollTo clamps it to the real limit. The horizontal
// position goes back to 0 as well.
ConsoleMethod(GuiScrollCtrl, scrollToBottom, void, 2, 2, "") { object->scrollTo(0, 0x7fffffff); }

ConsoleMethod(GuiScrollCtrl, setScrollPosition, void, 4, 4, "")
{
   // The script's own arguments start at argv[2]; values out of range are clamped by scrollTo.
   object->scrollTo(dAtoi(argv[2]), dAtoi(argv[3]));
}

// Any fraction is dropped, so a position of 10.5 left by a layout reads as 10.
ConsoleMethod(GuiScrollCtrl, getScrollPositionX, S32, 2, 2, "") { return S32(object->getScrollPosition().x); }
ConsoleMethod(GuiScrollCtrl, getScrollPositionY, S32, 2, 2, "") { return S32(object->getScrollPosition().y); }
