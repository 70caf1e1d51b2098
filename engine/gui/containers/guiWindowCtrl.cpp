/*
 * Draws a skinned window and turns mouse and key events into moving, resizing, minimising,
 * maximising, closing and focus changes. Waking comes first: it fetches the skin pieces and
 * derives from them the title height, the resize zones and the button places that drawing and hit
 * tests read. A mouse press picks the gesture and records the starting bounds, dragging computes
 * new bounds from that record, and the release clears the gesture and runs a button's action.
 * Minimising and maximising share one set of restore bounds, written only when leaving the normal
 * state. The order used by Control+Tab is counted at wake.
 */
#include "gui/containers/guiWindowCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiWindowCtrl);

namespace
{
/// The source rectangle less one pixel at both ends along x (horizontal strips) or y.
RectF insetX(const RectF& r) { return {{r.point.x + 1, r.point.y}, {r.extent.x - 2, r.extent.y}}; }
// Leaving out the end texels keeps a stretched edge from blending in whatever lies beside it in
// the bitmap. A strip 8 high starting at y 40 is sampled from 41 for 6 texels.
RectF insetY(const RectF& r) { return {{r.point.x, r.point.y + 1}, {r.extent.x, r.extent.y - 2}}; }

template <class T>
T* findCursor(const char* name)
{
   // Starts null so that a lookup which leaves the pointer alone yields null, which initCursors
   // takes as missing.
   T* cursor = nullptr;
   Sim::findObject(name, cursor);
   return cursor;
}
} // namespace

GuiControl* findTabableWithin(GuiControl* container, GuiControl* current, bool firstCall, bool forward)
{
   // Only the outermost call resets the search; the children below are asked with firstCall false
   // so that they don't wipe its progress.
   if (firstCall)
      GuiControl::resetTabSearch();
   if (!container->isDescendant(current))
      return nullptr;
   // Children are asked from first to last in both directions; only the method called on them
   // differs.
   for (U32 i = 0; i < container->size(); ++i)
   {
      GuiControl* child = container->childAt(i);
      if (GuiControl* found = forward ? child->findNextTabable(current, false) : child->findPrevTabable(current, false))
      {
         container->mFirstResponder = found;
         return found;
      }
   }
   // No child had an answer, so the search wraps inside the container instead of letting the focus
   // leave it.
   GuiControl* wrapped = forward ? container->findFirstTabable() : container->findLastTabable(true);
   container->mFirstResponder = wrapped;
   return wrapped;
}

GuiWindowCtrl::GuiWindowCtrl() : mCloseCommand(StringTable::EmptyString)
{
   mExtent = {100, 200};
   // onKeyDown swallows every key while this is false.
   mActive = true;
}

void GuiWindowCtrl::initPersistFields()
{
   Parent::initPersistFields();
   // Each field is bound by its byte offset, so the type constant must match the member's real
   // type.
   addField("resizeWidth", TypeBool, Offset(mResizeWidth, GuiWindowCtrl));
   addField("resizeHeight", TypeBool, Offset(mResizeHeight, GuiWindowCtrl));
   addField("canMove", TypeBool, Offset(mCanMove, GuiWindowCtrl));
   addField("canClose", TypeBool, Offset(mCanClose, GuiWindowCtrl));
   addField("canMinimize", TypeBool, Offset(mCanMinimize, GuiWindowCtrl));
   addField("canMaximize", TypeBool, Offset(mCanMaximize, GuiWindowCtrl));
   addField("minSize", TypePoint2F, Offset(mMinSize, GuiWindowCtrl));
   addField("closeCommand", TypeString, Offset(mCloseCommand, GuiWindowCtrl));
}

// ---- wake, sleep, layout ----------------------------------------------------------------------

bool GuiWindowCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A missing profile counts as zero pieces, so the wake fails below instead of dereferencing
   // null.
   const S32 pieces = mProfile ? mProfile->constructBitmapArray() : 0;
   if (pieces < SkinPieceCount)
   {
      // Give back the profile use and the font the base wake took.
      Parent::onSleep();
      return false;
   }
   mSkinTexture = mProfile->mTextureHandle;
   // Points into the profile's own array and isn't owned here; onSleep drops it. Non-null also
   // serves as the sign that the window can be drawn.
   mSkinRects = mProfile->mBitmapArrayRects.address();
   // A close button 16 high gives a title of 20 and resize zones of 10 along the right and bottom
   // edges.
   mTitleHeight = S32(piece(CloseButton).extent.y) + 4;
   mRightResizeWidth = mBottomResizeHeight = mTitleHeight / 2;
   // Must follow the assignment of mSkinRects, since the button size is read from the skin.
   positionButtons();
   // Stays -1 for a window without a remembered first responder. Otherwise the order is the number
   // of earlier siblings that have one: with two such windows ahead of it, this one gets 2.
   mWindowOrder = -1;
   GuiControl* parent = getParent();
   if (parent && mFirstResponder)
   {
      mWindowOrder = 0;
      for (U32 i = 0; i < parent->size() && parent->childAt(i) != this; ++i)
      {
         GuiWindowCtrl* sibling = dynamic_cast<GuiWindowCtrl*>(parent->childAt(i));
         if (sibling && sibling->mFirstResponder)
            ++mWindowOrder;
      }
   }
   return true;
}

void GuiWindowCtrl::onSleep()
{
   // The texture reference and the pointer go together; from here until the next wake onRender
   // returns at once.
   mSkinTexture.release();
   mSkinRects = nullptr;
   Parent::onSleep();
}

void GuiWindowCtrl::positionButtons()
{
   // A resize can arrive while the window is asleep, when there is no button size to read; onWake
   // calls this again.
   if (!mSkinRects || !mAwake)
      return;
   const S32 bw = S32(piece(CloseButton).extent.x);
   const S32 bh = S32(piece(CloseButton).extent.y);
   const S32 step = bw + 2;
   const F32 y = F32(S32(mProfile->mTextOffset.y));
   const Point2F size{F32(bw), F32(bh)};
   auto place = [&](RectF& button, S32 x) { button = {{F32(x), y}, size}; };
   if (mProfile->mAlignment == JustifyLeft)
   {
      // Left-justified titles put the buttons at the right end. With an extent of 100, a text
      // offset of 4 and buttons 16 wide, close lands at 80, maximise at 62 and minimise at 44.
      const S32 x = S32(mExtent.x - F32(bw) - mProfile->mTextOffset.x);
      place(mCloseButton, x);
      place(mMaximizeButton, x - step);
      place(mMinimizeButton, x - 2 * step);
   }
   else
   {
      // Any other justification puts them at the left end, with minimise next to close: for the
      // same sizes 4, 22 and 40.
      const S32 x = S32(mProfile->mTextOffset.x);
      place(mCloseButton, x);
      place(mMinimizeButton, x + step);
      place(mMaximizeButton, x + 2 * step);
   }
}

void GuiWindowCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The base call has to come first, because the button places are computed from the new mExtent.
   Parent::resize(newPosition, newExtent);
   positionButtons();
}

bool GuiWindowCtrl::initCursors()
{
   // One missing cursor repeats all five lookups, so cursors created later are still picked up;
   // once complete, the set is kept.
   if (!mDefaultCursor || !mLeftRightCursor || !mUpDownCursor || !mNWSECursor || !mNESWCursor)
   {
      mDefaultCursor = findCursor<GuiCursor>("DefaultCursor");
      mLeftRightCursor = findCursor<GuiCursor>("LeftRightCursor");
      mUpDownCursor = findCursor<GuiCursor>("UpDownCursor");
      mNWSECursor = findCursor<GuiCursor>("NWSECursor");
      mNESWCursor = findCursor<GuiCursor>("NESWCursor");
   }
   return mDefaultCursor && mLeftRightCursor && mUpDownCursor && mNWSECursor && mNESWCursor;
}

bool GuiWindowCtrl::isMinimized(S32& slot) const
{
   // Written even when the answer is false, so callers must test the result before using the slot.
   // A hidden minimised window doesn't hold its place.
   slot = mMinimizedSlot;
   return mMinimized && mVisible;
}

void GuiWindowCtrl::selectWindow()
{
   // Reordering changes the sibling list but not mWindowOrder, so the Control+Tab cycle stays
   // stable while windows come to the front.
   if (GuiControl* parent = getParent())
      parent->reorderObject(this);
   setFirstResponderControl(mFirstResponder);
}

GuiControl* GuiWindowCtrl::findHitControl(const Point2F& point, S32 initialLayer)
{
   // The children keep their places while minimised but aren't drawn, so the window takes the hit
   // itself rather than an invisible child.
   if (mMinimized)
      return this;
   return Parent::findHitControl(point, initialLayer);
}

// ---- drawing ------------------------------------------------------------------------------------

void GuiWindowCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mSkinRects)
      return;
   GuiCanvas* root = getRoot();
   GuiControl* focus = root ? root->mFirstResponder.getObject() : nullptr;
   // Points at the first of three consecutive pieces, read as title[0] to title[2]. The focused
   // look is also used when nothing has the focus or there is no canvas.
   const RectF* title = &piece(!focus || isDescendant(focus) ? FocusedTitle : UnfocusedTitle);
   const RectF& left = piece(LeftEdge);
   const RectF& right = piece(RightEdge);
   const RectF& bottom = piece(BottomEdge);
   // The area inside the side edges, below the top edge and above the bottom one. An extent of 100
   // by 200 with edges of 4 and a top of 20 leaves 92 by 176.
   const RectF interior{{offset.x + left.extent.x, offset.y + title[2].extent.y},
                        {mExtent.x - (right.extent.x + left.extent.x), mExtent.y - (bottom.extent.y + title[2].extent.y)}};
   GSurface::fillRect(interior, mProfile->mFillColor);
   drawFrame(offset, title);

   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   if (GFont* font = mFont.get())
   {
      // Text wider than the interior isn't shifted, so its beginning stays in view. A width of 40
      // in an interior of 92 moves by 52 when right-justified and by 26 when centred.
      const F32 width = F32(font->getStringWidth(mText));
      F32 shift = 0;
      if (width <= interior.extent.x && mProfile->mAlignment == JustifyRight)
         shift = interior.extent.x - width;
      else if (width <= interior.extent.x && mProfile->mAlignment == JustifyCenter)
         shift = (interior.extent.x - width) * 0.5f;
      GSurface::drawText(font, Point2F{offset.x + shift, offset.y} + mProfile->mTextOffset, mText);
   }
   drawButtons(offset);
   if (!mMinimized)
      renderChildControls(offset, updateRect);
}

void GuiWindowCtrl::drawFrame(Point2F offset, const RectF* title)
{
   TextureObject* texture = mSkinTexture.getObject();
   const RectF &tl = title[0], &tr = title[1], &t = title[2];
   const RectF &left = piece(LeftEdge), &right = piece(RightEdge);
   const RectF &bl = piece(BottomLeft), &bottom = piece(BottomEdge), &br = piece(BottomRight);
   const F32 W = mExtent.x, H = mExtent.y;
   // Without this the skin would be tinted by whatever colour was set last.
   GSurface::clearModulationColor();
   GSurface::drawBitmapSub(texture, offset, tl);
   GSurface::drawBitmapSub(texture, {offset.x + W - tr.extent.x, offset.y}, tr);
   // Corners keep their own size and the edges stretch over what is left: a width of 100 with
   // corners of 8 gives a top edge of 84.
   GSurface::drawBitmapStretchSub(
      texture, {{offset.x + tl.extent.x, offset.y}, {W - tl.extent.x - tr.extent.x, t.extent.y}}, insetX(t));
   GSurface::drawBitmapStretchSub(
      texture, {{offset.x, offset.y + tl.extent.y}, {left.extent.x, H - tl.extent.y - bl.extent.y}}, insetY(left));
   GSurface::drawBitmapStretchSub(
      texture, {{offset.x + W - right.extent.x, offset.y + tr.extent.y}, {right.extent.x, H - tr.extent.y - br.extent.y}},
      insetY(right));
   GSurface::drawBitmapSub(texture, {offset.x, offset.y + H - bl.extent.y}, bl);
   GSurface::drawBitmapSub(texture, {offset.x + W - br.extent.x, offset.y + H - br.extent.y}, br);
   GSurface::drawBitmapStretchSub(
      texture, {{offset.x + bl.extent.x, offset.y + H - bottom.extent.y}, {W - bl.extent.x - br.extent.x, bottom.extent.y}},
      insetX(bottom));
}

void GuiWindowCtrl::drawButtons(Point2F offset)
{
   TextureObject* texture = mSkinTexture.getObject();
   GuiCanvas* root = getRoot();
   // Without a canvas the point lies outside the buttons, so none is drawn pressed.
   const Point2F cursor = root ? globalToLocalCoord(root->getCursorPos()) : Point2F{-1, -1};
   struct Button
   {
      bool shown;
      const RectF& rect;
      S32 base;
      bool pressed;
   };
   // A maximised or minimised window shows the restore picture in place of the matching button, as
   // a click there would restore it.
   const Button buttons[] = {
      {mCanClose, mCloseButton, CloseButton, mClosePressed},
      {mCanMaximize, mMaximizeButton, mMaximized ? RestoreButton : MaximizeButton, mMaximizePressed},
      {mCanMinimize, mMinimizeButton, mMinimized ? RestoreButton : MinimizeButton, mMinimizePressed},
   };
   for (const Button& b : buttons)
   {
      if (!b.shown)
         continue;
      // onRender set the font colour for the title just before; the buttons need their own
      // colours.
      GSurface::clearModulationColor();
      // The pressed picture follows the normal one, so a held minimise button uses 9 + 1 = 10. It
      // shows only while the cursor is over the button, the same condition onMouseUp sets for
      // acting.
      const S32 index = b.base + (b.pressed && guiRectContains(b.rect, cursor) ? 1 : 0);
      GSurface::drawBitmapSub(texture, offset + b.rect.point, piece(index));
   }
}

// ---- mouse ----------------------------------------------------------------------------------------

void GuiWindowCtrl::onMouseDown(const GuiEvent& event)
{
   setUpdate();
   // Drags are measured from these starting values rather than from the previous event, so
   // clamping at a limit doesn't build up an offset between cursor and window.
   mBoundsAtMouseDown = getBounds();
   mMouseDownPoint = event.mousePoint;
   selectWindow();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   if (local.y >= F32(mTitleHeight))
   {
      mMovePending = false;
      // The two tests are independent, so a press in the bottom right corner resizes both ways.
      // With a width of 100 and a zone of 10, the right zone begins beyond 90.
      if (mResizeWidth && local.x > mExtent.x - F32(mRightResizeWidth))
         mResizingWidth = true;
      if (mResizeHeight && local.y > mExtent.y - F32(mBottomResizeHeight))
         mResizingHeight = true;
   }
   else if (mCanClose && guiRectContains(mCloseButton, local))
      mClosePressed = true;
   else if (mCanMaximize && guiRectContains(mMaximizeButton, local))
      mMaximizePressed = true;
   else if (mCanMinimize && guiRectContains(mMinimizeButton, local))
      mMinimizePressed = true;
   else
   {
      mResizingWidth = mResizingHeight = false;
      mMovePending = mCanMove;
   }
   if (mMovePending || mResizingWidth || mResizingHeight || mClosePressed || mMaximizePressed || mMinimizePressed)
   {
      // The lock keeps drags and the release coming here when the cursor leaves the window.
      mouseLock();
      return;
   }
   // No gesture claimed the press, so it goes to the child under it; the test against this
   // prevents endless recursion.
   GuiControl* hit = findHitControl(local, -1);
   if (hit && hit != this)
      hit->onMouseDown(event);
}

void GuiWindowCtrl::onMouseDragged(const GuiEvent& event)
{
   GuiCanvas* root = getRoot();
   if (!root)
      return;
   GuiControl* parent = getParent();
   const Point2F delta = event.mousePoint - mMouseDownPoint;
   Point2F newPosition = mPosition;
   Point2F newExtent = mExtent;
   if (mMovePending && parent)
   {
      // Room is the largest position that keeps the window inside its parent: 540 for a window of
      // 100 in a parent of 640. A window larger than its parent gets a negative room, and the
      // outer max then pins it to 0.
      const Point2F room = parent->getExtent() - mExtent;
      newPosition.x = std::max(0.0f, std::min(mBoundsAtMouseDown.point.x + delta.x, room.x));
      newPosition.y = std::max(0.0f, std::min(mBoundsAtMouseDown.point.y + delta.y, room.y));
   }
   else if (mClosePressed || mMaximizePressed || mMinimizePressed)
   {
      // Nothing moves while a button is held, but a redraw lets its picture follow the cursor on
      // and off it.
      setUpdate();
      return;
   }
   else
   {
      const bool width = mResizingWidth && parent;
      const bool height = mResizingHeight && parent;
      if (!width && !height)
         return;
      // The minimum size is applied after the parent's limit and so wins over it. Dragging a width
      // of 100 by -70 gives 30, which is raised to a minimum of 50.
      if (width)
         newExtent.x = std::max(0.0f, std::max(mMinSize.x, std::min(parent->getExtent().x,
                                                                     mBoundsAtMouseDown.extent.x + delta.x)));
      if (height)
         newExtent.y = std::max(0.0f, std::max(mMinSize.y, std::min(parent->getExtent().y,
                                                                     mBoundsAtMouseDown.extent.y + delta.y)));
   }
   // Marks the old area for redrawing, so it must run before resize changes mPosition and mExtent.
   root->addUpdateRegion(parent->localToGlobalCoord(mPosition), mExtent);
   resize(newPosition, newExtent);
}

void GuiWindowCtrl::onMouseUp(const GuiEvent& event)
{
   // Copied first, so that the whole gesture can be cleared before an action runs or an early
   // return is taken.
   const bool closing = mClosePressed, maximizing = mMaximizePressed, minimizing = mMinimizePressed;
   mClosePressed = mMaximizePressed = mMinimizePressed = false;
   mouseUnlock();
   mMovePending = mResizingWidth = mResizingHeight = false;
   // The minimise, maximise and restore steps use the parent without testing it, and rely on this
   // check.
   if (!getParent())
      return;
   const Point2F local = globalToLocalCoord(event.mousePoint);
   // Releasing away from the pressed button cancels the click. Nothing touches the window after
   // the close command, which matters if that script deletes it.
   if (closing && guiRectContains(mCloseButton, local))
      Con::evaluate(mCloseCommand);
   else if (maximizing && guiRectContains(mMaximizeButton, local))
      maximizeClicked();
   else if (minimizing && guiRectContains(mMinimizeButton, local))
      minimizeClicked();
}

void GuiWindowCtrl::maximizeClicked()
{
   if (mMaximized)
   {
      restore();
      mMaximized = false;
      return;
   }
   // A minimised window already has its normal bounds saved; saving again would overwrite them
   // with the small title strip.
   if (mMinimized)
      mMinimized = false;
   else
      mRestoreBounds = getBounds();
   resize({0, 0}, getParent()->getExtent());
   mMaximized = true;
}

void GuiWindowCtrl::minimizeClicked()
{
   if (mMinimized)
   {
      restore();
      mMinimized = false;
      return;
   }
   const Point2F parentExtent = getParent()->getExtent();
   // A parent too small for one slot refuses the request and changes nothing. With a title height
   // of 20 it must be at least 100 by 23.
   if (parentExtent.x < F32(MinimizedSlotWidth) || parentExtent.y < F32(mTitleHeight + 3))
      return;
   if (mMaximized)
      mMaximized = false;
   else
      mRestoreBounds = getBounds();
   // mMinimized is still false during this call, so the scan of the row doesn't count this
   // window's own former slot.
   mMinimizedSlot = placeInMinimizedRow();
   mMinimized = true;
}

void GuiWindowCtrl::restore()
{
   const Point2F parentExtent = getParent()->getExtent();
   const RectF& b = mRestoreBounds;
   // The size is kept and only the position is pulled in: a window 200 wide saved at x 500 returns
   // to 440 in a parent of 640, and one wider than the parent goes to 0.
   resize({std::max(0.0f, std::min(b.point.x, parentExtent.x - b.extent.x)),
           std::max(0.0f, std::min(b.point.y, parentExtent.y - b.extent.y))},
          b.extent);
}

S32 GuiWindowCtrl::placeInMinimizedRow()
{
   GuiControl* parent = getParent();
   // One bit per occupied slot: with slots 0 and 2 taken the value is 5, and the search below
   // settles on slot 1.
   U32 used = 0;
   for (U32 i = 0; i < parent->size() && i < 32; ++i)
   {
      GuiWindowCtrl* window = dynamic_cast<GuiWindowCtrl*>(parent->childAt(i));
      S32 slot = -1;
      if (window && window->isMinimized(slot) && slot >= 0 && slot < 32)
         used |= 1u << slot;
   }
   S32 slot = 0;
   // The range test comes before the shift, since shifting a 32-bit value by 32 is undefined. A
   // full mask ends with slot 32.
   while (slot < 32 && (used & (1u << slot)))
      ++slot;
   const Point2F parentExtent = parent->getExtent();
   // Slots fill from the left and rows stack upward from the bottom. In a parent of 640 by 480
   // with a title of 20, slot 7 has 6 per row and lands at x 102, y 434. The minimum of 1 avoids
   // dividing by zero.
   const S32 perRow = std::max(1, S32(parentExtent.x / F32(MinimizedSlotWidth)));
   const F32 x = F32((slot % perRow) * MinimizedSlotWidth + 2);
   const F32 y = parentExtent.y - F32((slot / perRow + 1) * (mTitleHeight + 2)) - 2;
   resize({x, y}, {F32(MinimizedSlotWidth - 2), F32(mTitleHeight)});
   return slot;
}

void GuiWindowCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   showCursor = true;
   // With any cursor missing, the caller's cursor is left as it was.
   if (!initCursors())
      return;
   const Point2F p = globalToLocalCoord(event.mousePoint);
   const bool across = p.x >= 0 && p.x < mExtent.x;
   const bool down = p.y >= 0 && p.y < mExtent.y;
   const bool rightZone = p.x >= mExtent.x - F32(mRightResizeWidth) && across && down;
   const bool bottomZone = p.y >= mExtent.y - F32(mBottomResizeHeight) && across && down;
   // The corner belongs to both zones, so it is tested first; if only one direction can be
   // resized, the later branches pick that direction's cursor. In a window of 100 by 200 with
   // zones of 10, the point 95, 195 is in the corner.
   if (rightZone && bottomZone && mResizeWidth && mResizeHeight)
      cursor = mNWSECursor;
   else if (bottomZone && mResizeHeight)
      cursor = mUpDownCursor;
   else if (rightZone && mResizeWidth)
      cursor = mLeftRightCursor;
   else
      cursor = nullptr;
}

// ---- keyboard --------------------------------------------------------------------------------------

GuiControl* GuiWindowCtrl::findPrevTabable(GuiControl* current, bool firstCall)
{
   return findTabableWithin(this, current, firstCall, false);
}

GuiControl* GuiWindowCtrl::findNextTabable(GuiControl* current, bool firstCall)
{
   return findTabableWithin(this, current, firstCall, true);
}

bool GuiWindowCtrl::onKeyDown(const GuiEvent& event)
{
   // True reports the key as handled, though nothing is done with it.
   if (!mVisible || !mActive || !mAwake)
      return true;
   GuiControl* parent = getParent();
   if (isControlTab(event) && parent)
   {
      // With orders 0, 1 and 2, the window of order 2 finds no 3 and wraps to 0. If the only
      // target is this window, or there is none, the key goes on to the base class.
      GuiWindowCtrl* target = nextInTabCycle(parent, mWindowOrder, &GuiWindowCtrl::mWindowOrder);
      if (target && target != this)
      {
         target->selectWindow();
         return true;
      }
   }
   return Parent::onKeyDown(event);
}
