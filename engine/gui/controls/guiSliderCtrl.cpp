/*
 * Lets the user pick a number from a range by dragging a thumb along a track, drawn either from
 * profile images or as plain lines. Waking or a parent resize runs measure, which fixes thumb
 * size, track margins and drawing style, then passes the current value through setValue. Mouse
 * input takes the opposite path: a point becomes a value in valueAt, may be snapped, and ends in
 * setValue, which alone places the thumb. Rendering only reads that stored placement, so code that
 * changes mValue directly must call setValue afterwards.
 */
#include "gui/controls/guiSliderCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiSliderCtrl);

// takesMouse requires mActive, so without this a new slider would ignore presses and drags.
GuiSliderCtrl::GuiSliderCtrl() { mActive = true; }

void GuiSliderCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Slider");
   addField("range", TypePoint2F, Offset(mRange, GuiSliderCtrl));
   addField("ticks", TypeS32, Offset(mTicks, GuiSliderCtrl));
   addField("value", TypeF32, Offset(mValue, GuiSliderCtrl));
   addField("displayBar", TypeBool, Offset(mDisplayBar, GuiSliderCtrl));
   addField("alternateBitmap", TypeBool, Offset(mAlternateBitmap, GuiSliderCtrl));
   endGroup("Slider");
}

// ---- measuring and the value ---------------------------------------------------------------------

RectF GuiSliderCtrl::image(S32 index) const
{
   // The index is ignored in this mode, so the hovered thumb looks the same as the plain one.
   if (mAlternateBitmap)
      return mWholeTexture;
   // The index is not checked here. Callers rely on mHasBitmaps, which measure sets for the array
   // only when it holds at least ImageCount rectangles.
   return mProfile->mBitmapArrayRects[U32(index)];
}

void GuiSliderCtrl::measure()
{
   if (!mProfile)
      return;
   const F32 fontHeight = mProfile->mFont ? F32(mProfile->mFont->getHeight()) : 0;
   // The value text needs room below the thumb, with 4 pixels of overlap allowed: a thumb 20 high
   // and a font 14 high need a control at least 30 high. Vertical sliders show no value.
   mDisplayValue = mExtent.y >= mThumbSize.y + fontHeight - 4 && mExtent.x >= mExtent.y;
   mHasBitmaps = false;
   TextureObject* texture = mProfile->mTextureHandle.getObject();
   if (mAlternateBitmap)
   {
      // Without a texture there is nothing to draw the thumb with: lines it is.
      if (texture)
      {
         mHasBitmaps = true;
         mWholeTexture = {{0, 0}, {F32(texture->bitmapWidth), F32(texture->bitmapHeight)}};
         mThumbSize = mWholeTexture.extent;
      }
   }
   else if (mProfile->constructBitmapArray() >= ImageCount)
   {
      mHasBitmaps = true;
      const RectF thumb = image(Thumb);
      mThumbSize = thumb.extent;
      // Half a thumb of margin on each side gives the thumb room at the track's ends; a thumb 16
      // wide gives an inset of 8 and a track 16 shorter than the control.
      mTrackInset = S32(thumb.extent.x / 2);
      mTrackShortening = S32(thumb.extent.x);
   }
   // The "value" and "range" fields write their members directly, so the value is limited and the
   // thumb placed here. Silent, because waking or resizing is not a user change and must not run
   // AltCommand.
   setValue(mValue, true);
}

bool GuiSliderCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   measure();
   return true;
}

void GuiSliderCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   measure();
   Parent::parentResized(oldParentExtent, newParentExtent);
}

void GuiSliderCtrl::setValue(F32 value, bool silent)
{
   mValue = guiWidget::limitToRange(mRange, value);
   const F32 f = guiWidget::rangeFraction(mRange, mValue);
   // With the default sizes and a width of 100 this is 100 - (10 + 8) / 2 = 91. A fraction of 0.5
   // then puts the thumb's left edge at 45 - 4 = 41, counted from the track origin, so drawing
   // adds mTrackInset.
   const F32 length = mExtent.x - F32(mTrackShortening + mThumbSize.x) / 2;
   const F32 halfW = mThumbSize.x / 2, halfH = mThumbSize.y / 2;
   if (isVertical())
      // The thumb of a vertical slider is square, its side the thumb's height.
      mThumb = {{std::trunc(length / 2) - halfW, std::trunc(mExtent.y * f) - halfH}, {mThumbSize.y, mThumbSize.y}};
   else
   {
      // With the value shown, the thumb is centred in a band of its own height at the top, which
      // leaves the rest for the text; renderLines uses the same rule for its track.
      const F32 c = mDisplayValue ? mThumbSize.y : mExtent.y;
      mThumb = {{std::trunc(length * f) - halfW, std::trunc(c / 2) - halfH}, mThumbSize};
   }
   if (mConsoleVariable[0])
      setFloatVariable(mValue);
   setUpdate();
   if (!silent)
      guiWidget::runCommand(this, mAltConsoleCommand);
}

// %g keeps six significant digits, so 0.1234567 reads as 0.123457; the getValue console method
// returns the float itself.
const char* GuiSliderCtrl::getScriptValue() { return Con::getReturnBufferf(32, "%g", mValue); }

F32 GuiSliderCtrl::valueAt(const Point2F& local) const
{
   const F32 along = isVertical() ? local.y : local.x - F32(mTrackInset);
   const F32 length = isVertical() ? mExtent.y : mExtent.x - F32(mTrackShortening);
   // With the default margins and a width of 110 the track is 100 long, so x = 30 gives 25 / 100 =
   // 0.25 of the range. A control with no track length yields the range's start instead of
   // dividing by zero.
   const F32 t = length > 0 ? along / length : 0;
   return mRange.x + t * (mRange.y - mRange.x);
}

F32 GuiSliderCtrl::snapped(F32 value, U8 modifiers) const
{
   if (!(modifiers & GuiKeys::ShiftMask) || mTicks <= 2)
      return value;
   // The inner ticks and both ends make mTicks + 1 gaps. For range 0 to 1 and 3 ticks the step is
   // 0.25, and 0.6 becomes trunc(2.4 + 0.5) = 2 steps, or 0.5. A range with equal ends gives a
   // zero step, which must not reach the division.
   const F32 step = (mRange.y - mRange.x) / F32(mTicks + 1);
   if (step == 0)
      return value;
   return mRange.x + step * std::trunc((value - mRange.x) / step + 0.5f);
}

// ---- input ---------------------------------------------------------------------------------------

void GuiSliderCtrl::onMouseDown(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   // The lock keeps drags and the release coming here when the pointer leaves the slider.
   mouseLock();
   setFirstResponder();
   mDepressed = true;
   // A press is not snapped even with Shift held; only drags are. The value is set before the
   // callback, so the script sees the new one.
   setValue(valueAt(globalToLocalCoord(event.mousePoint)));
   callIfDefined("onMouseDown");
}

void GuiSliderCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   // Limiting before snapping keeps the step count in snapped from going negative, where trunc
   // would round the wrong way.
   const F32 value = guiWidget::limitToRange(mRange, valueAt(globalToLocalCoord(event.mousePoint)));
   setValue(snapped(value, event.modifier));
   callIfDefined("onMouseDragged");
}

void GuiSliderCtrl::onMouseUp(const GuiEvent& event)
{
   if (!takesMouse())
      return;
   mDepressed = false;
   mouseUnlock();
   guiWidget::runCommand(this, mConsoleCommand);
}

void GuiSliderCtrl::onMouseEnter(const GuiEvent& event)
{
   // mMouseOver selects the hovered thumb image in renderBitmaps.
   guiWidget::enterHover(this, mDepressed, mMouseOver);
   callIfDefined("onMouseEnter");
}

void GuiSliderCtrl::onMouseLeave(const GuiEvent& event)
{
   guiWidget::leaveHover(this, mDepressed, mMouseOver);
   callIfDefined("onMouseLeave");
}

// ---- drawing -------------------------------------------------------------------------------------

void GuiSliderCtrl::renderLines(const Point2F& offset)
{
   ColorI color = mProfile->fontColor();
   // This changes a local copy; the profile's colour keeps its own alpha.
   color.alpha = 255;
   const F32 ox = offset.x + F32(mTrackInset);
   const F32 track = mExtent.x - F32(mTrackShortening);
   const F32 inset = F32(mTrackInset);
   // The count of gaps, at least 1, so the divisions below are defined. Ten ticks on a track 110
   // long give 11 gaps and 12 marks, at offsets 0, 9, 19 and so on up to 109.
   const S32 marks = innerTicks() + 1;
   if (isVertical())
   {
      const F32 x = ox + track / 2;
      const F32 height = std::trunc(mExtent.y);
      GSurface::drawLine({x, offset.y}, {x, offset.y + height}, color);
      for (S32 i = 0; i <= marks; ++i)
      {
         const F32 y = offset.y + std::trunc(F32(i) * (height - 1) / F32(marks));
         GSurface::drawLine({x - inset, y}, {x + inset, y}, color);
      }
      // onRender tests this flag after the lines are drawn, so clearing it here suppresses the
      // value text.
      mDisplayValue = false;
   }
   else
   {
      const F32 c = mDisplayValue ? mThumbSize.y : mExtent.y;
      const F32 y = offset.y + std::trunc(c / 2);
      GSurface::drawLine({ox, y}, {ox + track, y}, color);
      for (S32 i = 0; i <= marks; ++i)
      {
         const F32 x = ox + std::trunc(F32(i) * (track - 1) / F32(marks));
         GSurface::drawLine({x, y - inset}, {x, y + inset}, color);
      }
   }
   drawRaisedBevelBox({{ox + mThumb.point.x, offset.y + mThumb.point.y}, mThumb.extent}, mProfile);
}

void GuiSliderCtrl::renderBitmaps(const Point2F& offset)
{
   TextureObject* texture = mProfile->mTextureHandle.getObject();
   GSurface::clearModulationColor();
   const RectF thumb = image(mMouseOver ? ThumbHovered : Thumb);
   const F32 ox = offset.x + F32(mTrackInset);
   if (isVertical())
   {
      const RectF destination{{offset.x, offset.y + mThumb.point.y}, mThumb.extent};
      const RectI clip = GSurface::getClipRect();
      // The stretched thumb is confined to its own rectangle within the current clip, and the old
      // clip is put back so later drawing is unaffected.
      GSurface::setClipRect(guiClipRect(guiIntersect(destination, RectF{{F32(clip.point.x), F32(clip.point.y)},
                                                                          {F32(clip.extent.x), F32(clip.extent.y)}})));
      GSurface::drawBitmapStretchSub(texture, destination, thumb);
      GSurface::setClipRect(clip);
      return;
   }
   if (mDisplayBar)
   {
      const RectF left = image(BarLeft), middle = image(BarMiddle), right = image(BarRight);
      const F32 y = offset.y + mExtent.y / 4;
      GSurface::drawBitmapSub(texture, {offset.x, y}, left);
      GSurface::drawBitmapSub(texture, {offset.x + mExtent.x - right.extent.x, y}, right);
      // One texel off each side keeps the ends' colours from bleeding into the stretch.
      const RectF source{{middle.point.x + 1, middle.point.y}, {middle.extent.x - 2, middle.extent.y}};
      GSurface::drawBitmapStretchSub(
         texture, {{offset.x + left.extent.x, y}, {mExtent.x - left.extent.x - right.extent.x, middle.extent.y}},
         source);
   }
   // Drawn last so that the thumb covers the bar.
   GSurface::drawBitmapSub(texture, {ox + mThumb.point.x, offset.y}, thumb);
}

void GuiSliderCtrl::renderValueText(const Point2F& offset)
{
   GFont* font = mProfile->mFont.get();
   if (!font)
      return;
   char text[32];
   dSprintf(text, sizeof(text), "%0.3f", mValue);
   const Point2F thumb{offset.x + F32(mTrackInset) + mThumb.point.x, offset.y + mThumb.point.y};
   const S32 width = S32(font->getStringWidth(text));
   F32 x = thumb.x + std::trunc(mThumb.extent.x / 2) - F32(width / 2);
   // The text is centred under the thumb, then pushed inside the control. In a control 100 wide,
   // text 40 wide that would start at 76 moves to 60. The right limit is applied last, so text
   // wider than the control sticks out on the left.
   x = std::max(x, offset.x);
   x = std::min(x, offset.x + mExtent.x - F32(width));
   F32 y = thumb.y + mThumb.extent.y - 2;
   y = std::min(y, offset.y + mExtent.y - F32(font->getHeight()));
   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   GSurface::drawText(font, {x, y}, text, &mProfile->fontColor());
}

void GuiSliderCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile)
   {
      if (mHasBitmaps)
         renderBitmaps(offset);
      else
         renderLines(offset);
      if (mDisplayValue)
         renderValueText(offset);
   }
   // Children are drawn on top of the slider, and also when it has no profile.
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiSliderCtrl, getValue, F32, 2, 2, "") { return object->getValue(); }
