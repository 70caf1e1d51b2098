/*
 * Pans the first child inside a border band that holds up to four arrow buttons. Button presses,
 * held-button repeats and the mouse wheel all reach scroll through scrollButton; scroll limits
 * mScrollPos, records in mAtLimit which directions are exhausted and moves the content. The mouse
 * handlers only keep mPressedButton and mHoverButton current, while preRender turns a held button
 * into timed steps. Changes of size, of the child or of fields call scroll with no movement, which
 * brings the position back within its limits. Drawing picks each button's look from the same
 * shared state.
 */
#include "gui/containers/guiPanCtrl.h"

#include <algorithm>

#include "audio/fmodManager.h"
#include "dgl/gSurface.h"
#include "gui/containers/guiBackground.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiPanCtrl);

namespace
{
const EnumTable::Enums DirectionEnums[] = {
   {PanBoth, "Both"},
   {PanHorizontal, "Horizontal"},
   {PanVertical, "Vertical"},
};
// The count must match the number of entries in DirectionEnums.
EnumTable gPanDirectionTable(3, DirectionEnums);

/// Per button: the unit direction of its step and the turn of its image.
struct ButtonSpec
{
   Point2F direction;
   F32 angle;
};
// Indexed directly by the Button values, so the rows must stay in the order up, down, left, right.
// Directions are those of the scroll position, and the content itself moves the opposite way.
constexpr ButtonSpec Buttons[GuiPanCtrl::ButtonCount] = {
   {{0, -1}, 0},
   {{0, 1}, 180},
   {{-1, 0}, 90},
   {{1, 0}, 270},
};

Point2F scaled(const Point2F& p, F32 fx, F32 fy) { return {p.x * fx, p.y * fy}; }

bool insideInclusive(const RectF& r, const Point2F& p)
{
   return p.x >= r.point.x && p.x <= r.point.x + r.extent.x && p.y >= r.point.y && p.y <= r.point.y + r.extent.y;
}

/// One axis of a scroll: the new position limited to 0..max, with the limits
/// of its near (at 0) and far (at max) buttons.
F32 limitedScroll(F32 position, F32 contentLength, F32 interiorLength, bool& nearLimit, bool& farLimit)
{
   // With content 300 and interior 200 the maximum is 100, so a position of 105 becomes 100 and
   // sets only the far limit. The 0.01 tolerance lets a position that rounding left just short of
   // an end still count as being there.
   nearLimit = farLimit = false;
   const F32 max = contentLength - interiorLength;
   if (position >= max - 0.01f)
   {
      position = max;
      farLimit = true;
   }
   // Tested after the far end so that 0 wins when the content is shorter than the interior.
   // Content 150 in 200 gives a maximum of -50; the position becomes -50, then 0, and both limits
   // are set.
   if (position > 0.01f)
      return position;
   nearLimit = true;
   return 0;
}
} // namespace

GuiPanCtrl::GuiPanCtrl()
    : mBackgroundImageName(StringTable::EmptyString), mButtonImageName(StringTable::EmptyString),
      mButtonActiveImageName(StringTable::EmptyString), mButtonHoverImageName(StringTable::EmptyString),
      mButtonDisabledImageName(StringTable::EmptyString)
{
}

void GuiPanCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("border", TypePoint2F, Offset(mBorder, GuiPanCtrl));
   addField("scrollSpeed", TypePoint2F, Offset(mScrollSpeed, GuiPanCtrl));
   addField("scrollRepeatDelay", TypeF32, Offset(mScrollRepeatDelay, GuiPanCtrl));
   addField("scrollRepeatRate", TypeF32, Offset(mScrollRepeatRate, GuiPanCtrl));
   addField("scrollDirection", TypeEnum, Offset(mScrollDirection, GuiPanCtrl), 1, &gPanDirectionTable);
   addField("smoothScrolling", TypeBool, Offset(mSmoothScrolling, GuiPanCtrl));
   addField("dynamicButtonState", TypeBool, Offset(mDynamicButtonState, GuiPanCtrl));
   addField("buttonSize", TypePoint2F, Offset(mButtonSize, GuiPanCtrl));
   addField("buttonInset", TypePoint2F, Offset(mButtonInset, GuiPanCtrl));
   addField("buttonCentring", TypePoint2F, Offset(mButtonCentring, GuiPanCtrl));
   addProtectedField("backgroundImage", TypeFilename, Offset(mBackgroundImageName, GuiPanCtrl),
                     &setGuiImageField<GuiPanCtrl, &GuiPanCtrl::mBackgroundImageName, &GuiPanCtrl::mBackgroundTexture>,
                     &AbstractClassRep::defaultGetData);
   addField("backgroundColor", TypeColorI, Offset(mBackgroundColor, GuiPanCtrl));
   addField("backgroundTileMode", TypeEnum, Offset(mBackgroundTileMode, GuiPanCtrl), 1, &gGuiBackgroundTileModeTable);
   addProtectedField("buttonImage", TypeFilename, Offset(mButtonImageName, GuiPanCtrl),
                     &setGuiImageField<GuiPanCtrl, &GuiPanCtrl::mButtonImageName, &GuiPanCtrl::mButtonTexture>,
                     &AbstractClassRep::defaultGetData);
   addProtectedField(
      "buttonActiveImage", TypeFilename, Offset(mButtonActiveImageName, GuiPanCtrl),
      &setGuiImageField<GuiPanCtrl, &GuiPanCtrl::mButtonActiveImageName, &GuiPanCtrl::mButtonActiveTexture>,
      &AbstractClassRep::defaultGetData);
   addProtectedField(
      "buttonHoverImage", TypeFilename, Offset(mButtonHoverImageName, GuiPanCtrl),
      &setGuiImageField<GuiPanCtrl, &GuiPanCtrl::mButtonHoverImageName, &GuiPanCtrl::mButtonHoverTexture>,
      &AbstractClassRep::defaultGetData);
   addProtectedField(
      "buttonDisabledImage", TypeFilename, Offset(mButtonDisabledImageName, GuiPanCtrl),
      &setGuiImageField<GuiPanCtrl, &GuiPanCtrl::mButtonDisabledImageName, &GuiPanCtrl::mButtonDisabledTexture>,
      &AbstractClassRep::defaultGetData);
   addField("buttonColor", TypeColorI, Offset(mButtonColor, GuiPanCtrl));
   addField("buttonActiveColor", TypeColorI, Offset(mButtonActiveColor, GuiPanCtrl));
   addField("buttonHoverColor", TypeColorI, Offset(mButtonHoverColor, GuiPanCtrl));
   addField("buttonDisabledColor", TypeColorI, Offset(mButtonDisabledColor, GuiPanCtrl));
}

TextureRef& GuiPanCtrl::imageTexture(S32 image)
{
   switch (image)
   {
   case ImageButton: return mButtonTexture;
   case ImageButtonActive: return mButtonActiveTexture;
   case ImageButtonHover: return mButtonHoverTexture;
   case ImageButtonDisabled: return mButtonDisabledTexture;
   // ImageBackground and values outside the enum both end up here.
   default: return mBackgroundTexture;
   }
}

void GuiPanCtrl::setImageTexture(S32 image, const TextureRef& texture)
{
   // Only the texture changes; the matching image name field keeps its old value.
   imageTexture(image) = texture;
   setUpdate();
}

// ---- buttons and scrolling ------------------------------------------------------------------

RectF GuiPanCtrl::buttonRect(S32 button) const
{
   // With extent 200 by 100, border 20, button size 40 by 20 and no inset or centring, up is at
   // (80, 0), down at (80, 80), left at (0, 30) and right at (180, 30). Left and right swap width
   // and height, because their image is drawn turned by a quarter.
   const F32 w = mExtent.x, h = mExtent.y;
   const F32 bx = mBorder.x, by = mBorder.y, ix = mButtonInset.x, iy = mButtonInset.y;
   const F32 cx = mButtonCentring.x, cy = mButtonCentring.y, sw = mButtonSize.x, sh = mButtonSize.y;
   const F32 across = cx + (w - sw) / 2;     // left edge of the top and bottom buttons
   const F32 along = cy + (h - sw) / 2;      // top edge of the left and right buttons
   switch (button)
   {
   case ButtonUp: return {{across, iy + (by - sh) / 2}, {sw, sh}};
   case ButtonDown: return {{across, h - iy - (by + sh) / 2}, {sw, sh}};
   case ButtonLeft: return {{ix + (bx - sh) / 2, along}, {sh, sw}};
   default: return {{w - ix - (bx + sh) / 2, along}, {sh, sw}};
   }
}

bool GuiPanCtrl::isButtonShown(S32 button) const
{
   if (mScrollDirection == PanHorizontal)
      return button == ButtonLeft || button == ButtonRight;
   if (mScrollDirection == PanVertical)
      return button == ButtonUp || button == ButtonDown;
   return true;
}

S32 GuiPanCtrl::buttonAt(const Point2F& local) const
{
   // Where shown buttons overlap or share an edge, the lowest number wins.
   for (S32 b = 0; b < ButtonCount; ++b)
      if (isButtonShown(b) && insideInclusive(buttonRect(b), local))
         return b;
   return NoButton;
}

void GuiPanCtrl::scroll(F32 dx, F32 dy)
{
   // Moving the content may lead back here through childResized; the flag makes such a nested call
   // return at once. Without a child there is nothing to move.
   if (empty() || mScrolling)
      return;
   mScrolling = true;
   GuiControl* content = childAt(0);
   const Point2F interior = getInteriorExtent();
   // An axis that scrollDirection excludes keeps its scroll position and limit flags untouched.
   if (mScrollDirection != PanVertical)
      mScrollPos.x = limitedScroll(mScrollPos.x + dx, content->getWidth(), interior.x, mAtLimit[ButtonLeft],
                                   mAtLimit[ButtonRight]);
   if (mScrollDirection != PanHorizontal)
      mScrollPos.y = limitedScroll(mScrollPos.y + dy, content->getHeight(), interior.y, mAtLimit[ButtonUp],
                                   mAtLimit[ButtonDown]);
   // With border 20 and scroll position 30 the content sits at -10, so its first 30 units lie
   // before the interior.
   content->setPosition(mBorder - mScrollPos);
   mScrolling = false;
}

void GuiPanCtrl::scrollButton(S32 button, F32 steps)
{
   // The button indexes the table, so callers must rule out NoButton first. Steps may be a
   // fraction, as smooth scrolling passes one.
   const Point2F& d = Buttons[button].direction;
   scroll(d.x * mScrollSpeed.x * steps, d.y * mScrollSpeed.y * steps);
}

// ---- size and lifecycle ---------------------------------------------------------------------

void GuiPanCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The ratios must be taken before mExtent is overwritten below. A width going from 200 to 300
   // turns a border of 20 into 30 and scales the scroll position alike, so the view stays at the
   // same relative place.
   const F32 fx = mExtent.x > 0 ? newExtent.x / mExtent.x : 1;
   const F32 fy = mExtent.y > 0 ? newExtent.y / mExtent.y : 1;
   for (Point2F* metric : {&mBorder, &mScrollSpeed, &mButtonSize, &mButtonInset, &mButtonCentring, &mScrollPos})
      *metric = scaled(*metric, fx, fy);
   const Point2F oldInterior = getInteriorExtent();
   mPosition = newPosition;
   mExtent = {std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y)};
   setUpdate();
   const Point2F newInterior = getInteriorExtent();
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->parentResized(oldInterior, newInterior);
   if (GuiControl* parent = getParent())
      parent->childResized(this);
   setUpdate();
   // The interior and perhaps the content have changed size, so the position and the limit flags
   // are worked out again.
   scroll(0, 0);
}

void GuiPanCtrl::childResized(GuiControl* child)
{
   Parent::childResized(child);
   // Content that shrank may leave the position past its new end, and this pulls it back.
   scroll(0, 0);
}

void GuiPanCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   scroll(0, 0);
}

bool GuiPanCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The size is normally unchanged here, but the pass lets the children adapt and sets the limit
   // flags before the first frame.
   resize(mPosition, mExtent);
   return true;
}

void GuiPanCtrl::onSleep() { Parent::onSleep(); }

void GuiPanCtrl::preRender()
{
   const U32 now = Platform::getVirtualMilliseconds();
   const F32 dt = F32(now - mLastTime);
   // Updated even when no button is held, so that the first frame of a press measures one frame
   // and not the whole idle time.
   mLastTime = now;
   // Leaving the control with a button held pauses the countdown, and it goes on from the same
   // value when the pointer returns.
   if (!mMouseInside || mPressedButton == NoButton)
      return;
   // With a delay of 500, a rate of 100 and frames of 16 ms, the first repeat comes on the 32nd
   // frame and later ones on each 7th, since the overshoot is not carried over.
   if (mRepeatRemaining - dt > 0)
   {
      mRepeatRemaining -= dt;
      return;
   }
   // Despite its name the rate is a time in milliseconds per step, so smaller means faster. The
   // floor keeps the division below from dividing by zero.
   mScrollRepeatRate = std::max(mScrollRepeatRate, MinRepeatRate);
   F32 steps = 1;
   if (mSmoothScrolling)
   {
      mRepeatRemaining = 0;
      // Spreads one step over the repeat time: a 16 ms frame at rate 100 moves 0.16 of a step. The
      // zero countdown keeps this running on each following frame.
      steps = dt / mScrollRepeatRate;
   }
   else
      mRepeatRemaining = mScrollRepeatRate;
   scrollButton(mPressedButton, steps);
}

// ---- pointer --------------------------------------------------------------------------------

GuiControl* GuiPanCtrl::findHitControl(const Point2F& point, S32 initialLayer)
{
   // The buttons hold the pointer even when they are not drawn.
   if (buttonAt(point) != NoButton)
      return this;
   // The border band belongs to this control, so content that has scrolled beneath it cannot take
   // the mouse there.
   if (point.x < mBorder.x || point.x > mExtent.x - mBorder.x || point.y < mBorder.y || point.y > mExtent.y - mBorder.y)
      return this;
   return Parent::findHitControl(point, initialLayer);
}

void GuiPanCtrl::onMouseDown(const GuiEvent& event)
{
   const S32 button = buttonAt(globalToLocalCoord(event.mousePoint));
   mPressedButton = button;
   mHoverButton = NoButton;
   // The press itself scrolls one step at once, and the longer initial delay then runs before
   // repeats begin.
   mRepeatRemaining = mScrollRepeatDelay;
   if (button == NoButton)
      return;
   scrollButton(button, 1);
   // Played once per press; repeats from preRender are silent.
   gFMODManager.playEvent(ScrollSound);
}

void GuiPanCtrl::onMouseDragged(const GuiEvent& event)
{
   // Sliding onto another button while pressed switches to it without restarting the countdown,
   // and sliding off all buttons stops the scrolling.
   mPressedButton = buttonAt(globalToLocalCoord(event.mousePoint));
   mHoverButton = NoButton;
}

void GuiPanCtrl::onMouseUp(const GuiEvent& event)
{
   mPressedButton = NoButton;
   mHoverButton = buttonAt(globalToLocalCoord(event.mousePoint));
}

// Moving without a press needs the same state as a release: nothing pressed, and the hover taken
// from the pointer.
void GuiPanCtrl::onMouseMove(const GuiEvent& event) { onMouseUp(event); }

bool GuiPanCtrl::onMouseWheelUp(const GuiEvent& event)
{
   // The wheel scrolls sideways only when the direction is purely horizontal; with both axes
   // enabled it moves vertically.
   scrollButton(mScrollDirection == PanHorizontal ? ButtonLeft : ButtonUp, 1);
   return true;
}

bool GuiPanCtrl::onMouseWheelDown(const GuiEvent& event)
{
   scrollButton(mScrollDirection == PanHorizontal ? ButtonRight : ButtonDown, 1);
   return true;
}

bool GuiPanCtrl::renderTooltip(Point2F cursorPosition, const char* tipText)
{
   // The tooltip belongs to the buttons only, and pressing one hides it because onMouseDown clears
   // the hover.
   if (mHoverButton == NoButton)
      return false;
   return Parent::renderTooltip(cursorPosition, tipText);
}

// ---- drawing --------------------------------------------------------------------------------

void GuiPanCtrl::buttonLook(S32 button, TextureObject*& texture, const ColorI*& color) const
{
   // The order is the priority: disabled beats pressed, and pressed beats hover. Being at a limit
   // counts as disabled only with dynamicButtonState. A state without a texture does not fall back
   // to the normal image, and onRender then skips that button.
   if (!mActive || (mDynamicButtonState && mAtLimit[button]))
   {
      texture = mButtonDisabledTexture.getObject();
      color = &mButtonDisabledColor;
   }
   else if (mMouseInside && button == mPressedButton)
   {
      texture = mButtonActiveTexture.getObject();
      color = &mButtonActiveColor;
   }
   else if (mMouseInside && button == mHoverButton)
   {
      texture = mButtonHoverTexture.getObject();
      color = &mButtonHoverColor;
   }
   else
   {
      texture = mButtonTexture.getObject();
      color = &mButtonColor;
   }
}

void GuiPanCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   drawGuiBackground(mBackgroundTexture.getObject(), {offset, mExtent}, mBackgroundTileMode, mBorder, mBackgroundColor);
   // Children are drawn with the update area narrowed by the border, so the clip is restored
   // afterwards for the buttons, which lie in that band.
   const RectI savedClip = GSurface::getClipRect();
   renderChildControls(offset, {updateRect.point + mBorder, updateRect.extent - mBorder * 2});
   GSurface::setClipRect(savedClip);
   // A fully transparent normal colour hides the buttons in their other states as well.
   if (mButtonColor.alpha == 0 || mButtonSize.x <= 0 || mButtonSize.y <= 0)
      return;
   for (S32 b = 0; b < ButtonCount; ++b)
   {
      if (!isButtonShown(b))
         continue;
      TextureObject* texture = nullptr;
      const ColorI* color = nullptr;
      buttonLook(b, texture, color);
      if (!texture)
         continue;
      // Every button is the top one's shape, turned about its rectangle's centre.
      const RectF hit = buttonRect(b);
      // A left button with hit area (0, 30) sized 20 by 40 has its centre at (10, 50). The image
      // is placed unturned at (-10, 40) sized 40 by 20, and the quarter turn makes it cover the
      // hit area.
      const Point2F centre = offset + hit.point + hit.extent * 0.5f;
      drawTintedBitmap(texture, {centre - mButtonSize * 0.5f, mButtonSize}, Buttons[b].angle, *color);
   }
}
