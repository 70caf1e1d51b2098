/*
 * Keeps a number within mRange and shows it as formatted text in the edit field. Typed text
 * changes only the field, so a mouse press reads the number back from it before anything steps.
 * The mouse handlers merely record what was hit and a signed speed; advanceHeld, called from
 * onRender, adds that speed up each frame and turns every whole unit into one step. Both setText
 * and step limit the value first and then go through showValue, which checks the format before
 * printing.
 */
#include "gui/controls/guiTextEditSliderCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"
#include "sim/simEvents.h"

IMPLEMENT_CONOBJECT(GuiTextEditSliderCtrl);

namespace
{
const ColorI Black{0, 0, 0, 255};
} // namespace

GuiTextEditSliderCtrl::GuiTextEditSliderCtrl() : mFormat(StringTable::insert(DefaultFormat)) {}

void GuiTextEditSliderCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("format", TypeString, Offset(mFormat, GuiTextEditSliderCtrl));
   addField("range", TypePoint2F, Offset(mRange, GuiTextEditSliderCtrl));
   addField("increment", TypeF32, Offset(mIncAmount, GuiTextEditSliderCtrl));
}

// ---- the value -----------------------------------------------------------------------------------

bool GuiTextEditSliderCtrl::isSafeFormat(const char* format)
{
   if (!format)
      return false;
   U32 conversions = 0;
   for (const char* c = format; *c; ++c)
   {
      if (*c != '%')
         continue;
      // A doubled percent sign prints literally and reads no argument, so it does not count:
      // "%5.1f%%" has one conversion.
      if (c[1] == '%')
      {
         ++c;
         continue;
      }
      ++c;
      // The test for the terminator is needed because a strchr search for '\0' succeeds, which
      // would run the loop past the end of the string.
      while (*c && dStrchr("-+ #0", *c))
         ++c;
      while (*c >= '0' && *c <= '9')
         ++c;
      if (*c == '.')
         for (++c; *c >= '0' && *c <= '9';)
            ++c;
      // Whatever follows flags, width and precision must be a float conversion. This refuses "%d"
      // and "%s", but also "%*f" and "%lf", since neither '*' nor 'l' is accepted.
      if (!*c || !dStrchr("fFeEgGaA", *c))
         return false;
      ++conversions;
   }
   // Plain text without a conversion fails too, as it would never show the value.
   return conversions == 1;
}

void GuiTextEditSliderCtrl::showValue()
{
   const char* format = mFormat;
   if (!isSafeFormat(format))
   {
      // The format comes from a GUI file: only a float conversion may read the value.
      if (mRefusedFormat != mFormat)
      {
         Con::warnf("GuiTextEditSliderCtrl: format \"%s\" is not one float conversion; using \"%s\"", mFormat,
                    DefaultFormat);
         // Remembered so that the warning comes once per refused format, not on each redraw of the
         // value.
         mRefusedFormat = mFormat;
      }
      format = DefaultFormat;
   }
   char shown[ShownCharacters + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
   dSprintf(shown, sizeof(shown), format, F64(mValue));
#pragma GCC diagnostic pop
   // Calls the parent's version on purpose: this class's setText would parse the text and come
   // straight back here.
   Parent::setText(shown);
}

void GuiTextEditSliderCtrl::setText(const char* text)
{
   // Null and text without a number read as 0, which is then limited: a range of 5 to 10 gives 5.
   mValue = guiWidget::limitToRange(mRange, F32(dAtof(text ? text : "")));
   showValue();
}

void GuiTextEditSliderCtrl::step(bool up)
{
   mValue = guiWidget::limitToRange(mRange, mValue + (up ? mIncAmount : -mIncAmount));
   showValue();
}

// ---- mouse ---------------------------------------------------------------------------------------

void GuiTextEditSliderCtrl::onMouseDown(const GuiEvent& event)
{
   // Picks up what was typed since the last step; without it an arrow would step from the older
   // mValue.
   mValue = F32(dAtof(getTextUTF8()));
   mMouseDownTime = Sim::getCurrentTime();
   GuiControl* parent = getParent();
   if (!parent)
      return;
   const Point2F screen = parent->localToGlobalCoord(mPosition);
   if (event.mousePoint.x <= screen.x + mExtent.x - ArrowsWidth)
   {
      Parent::onMouseDown(event);
      return;
   }
   const bool up = event.mousePoint.y <= screen.y + mExtent.y * 0.5f;
   mTextAreaHit = up ? HitUpArrow : HitDownArrow;
   mMulInc = up ? ArrowSpeed : -ArrowSpeed;
   // The first step comes at once; further ones wait until advanceHeld sees the arrow held longer
   // than ArrowRampMs.
   step(up);
   mouseLock();
}

void GuiTextEditSliderCtrl::onMouseDragged(const GuiEvent& event)
{
   // A pressed arrow stays pressed wherever the mouse goes, until the button is released.
   if (mTextAreaHit == HitUpArrow || mTextAreaHit == HitDownArrow)
      return;
   mTextAreaHit = HitTextDragged;
   GuiControl* parent = getParent();
   if (!parent)
      return;
   const Point2F screen = parent->localToGlobalCoord(mPosition);
   const F32 top = screen.y, bottom = screen.y + mExtent.y, y = event.mousePoint.y;
   if (y >= top && y <= bottom)
   {
      // Back inside the control, the drag selects text again and advanceHeld stops stepping.
      mTextAreaHit = HitNone;
      Parent::onMouseDragged(event);
      return;
   }
   // The speed grows with the distance from the control and is full at 100 pixels, or at the
   // canvas edge if that is nearer. With enough room, 25 pixels below gives -0.25 and 25 above
   // gives 0.25.
   if (y > bottom)
   {
      const GuiCanvas* canvas = getRoot();
      const F32 room = (canvas ? canvas->getExtent().y : 0) - bottom;
      mMulInc = room > 0 ? (bottom - y) / std::min(room, 100.0f) : -1;
   }
   else
      mMulInc = top > 0 ? 1 - (y - (top - std::min(top, 100.0f))) / std::min(top, 100.0f) : 1;
   mMulInc = std::clamp(mMulInc, -1.0f, 1.0f);
}

void GuiTextEditSliderCtrl::onMouseUp(const GuiEvent& event)
{
   mMulInc = 0;
   mouseUnlock();
   Parent::onMouseUp(event);
   runChangeCommand();
   mTextAreaHit = HitNone;
}

// ---- per frame ---------------------------------------------------------------------------------

void GuiTextEditSliderCtrl::advanceHeld()
{
   if (mTextAreaHit == HitNone)
      return;
   if (mTextAreaHit == HitUpArrow || mTextAreaHit == HitDownArrow)
   {
      const U32 held = Sim::getCurrentTime() - mMouseDownTime;
      if (held <= ArrowRampMs)
         return;
      // The speed rises by 0.15 per full 750 ms: 1600 ms gives 2 * 0.15 = 0.3. The cap of 1 is
      // reached at 5250 ms and means one step per frame.
      const F32 speed = std::min(std::floor(F32(held) / F32(ArrowRampMs)) * ArrowSpeed, 1.0f);
      mMulInc = mTextAreaHit == HitUpArrow ? speed : -speed;
   }
   const F32 sum = mIncCounter + mMulInc;
   if (sum >= 1 || sum <= -1)
   {
      step(mMulInc > 0);
      // The remainder is kept, so fractional speeds average out: at 0.3 from 0, the fourth frame
      // reaches 1.2, steps once and leaves 0.2.
      mIncCounter = sum >= 1 ? sum - 1 : sum + 1;
   }
   else
      mIncCounter = sum;
}

void GuiTextEditSliderCtrl::renderArrows(const Point2F& offset)
{
   if (!mProfile)
      return;
   const F32 x0 = offset.x + mExtent.x - ArrowsWidth;
   const F32 top = offset.y, height = mExtent.y, middle = offset.y + height * 0.5f;
   GSurface::fillRectCorners({x0 + 1, top + 1}, {x0 + 13, top + height - 1}, mProfile->mFillColor);
   GSurface::drawLine({x0, top}, {x0, top + height}, mProfile->fontColor());
   // The dividing line lies at half the height, the same boundary onMouseDown uses to tell up from
   // down.
   GSurface::drawLine({x0, middle}, {x0 + ArrowsWidth, middle}, mProfile->fontColor());
   // A held arrow is drawn a pixel larger each way.
   const bool upHeld = mTextAreaHit == HitUpArrow, downHeld = mTextAreaHit == HitDownArrow;
   const F32 upWiden = upHeld ? 1 : 0, downWiden = downHeld ? 1 : 0;
   const F32 upBase = upHeld ? middle - 2 : middle - 1;
   GSurface::fillTriangle({x0 + 7, upHeld ? top + 1 : top + 2}, {x0 + 3 - upWiden, upBase}, {x0 + 11 + upWiden, upBase}, Black);
   const F32 downBase = downHeld ? middle + 3 : middle + 2;
   GSurface::fillTriangle({x0 + 7, top + height - (downHeld ? 1 : 2)}, {x0 + 3 - downWiden, downBase},
                {x0 + 11 + downWiden, downBase}, Black);
}

void GuiTextEditSliderCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // Runs before the parent draws, so a step taken in this frame is already visible in it.
   // Stepping therefore depends on the control being rendered.
   advanceHeld();
   Parent::onRender(offset, updateRect);
   renderArrows(offset);
}
