/*
 * Renders two looks over the shared button core: a caption on a nine-piece skin or plain filled
 * border, and a bare set of outlines. Waking settles whether the profile's bitmap array is big
 * enough for the skin; rendering then picks frame and colours from the pressed, hover and on flags
 * the base class holds. Both looks draw their children last, on top.
 */
#include "gui/controls/guiButtonCtrl.h"

#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiButtonCtrl);
IMPLEMENT_CONOBJECT(GuiBorderButtonCtrl);

namespace
{
/// The nine-piece group of each state of a themed button.
enum ThemeImage : S32
{
   ThemeNormal = 1,
   ThemePressed = 2,
   ThemeHover = 3,
   ThemeInactive = 4,
};

RectF inset(const RectF& rect, F32 by) { return RectF{rect.point + Point2F{by, by}, rect.extent - Point2F{2 * by, 2 * by}}; }
} // namespace

GuiButtonCtrl::GuiButtonCtrl()
{
   mExtent = {140, 30};
   mButtonText = StringTable::EmptyString;
}

bool GuiButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Settled once per wake: an array of 35 pieces or fewer falls back to the filled border.
   mHasTheme = mProfile && mProfile->constructBitmapArray() >= ThemePieceCount;
   return true;
}

void GuiButtonCtrl::renderButtonBody(Point2F offset)
{
   if (!mProfile)
      return;
   const bool highlight = mMouseOver || isFirstResponder();
   using namespace guiWidget;
   const ColorI& textColor = mProfile->mFontColors[!mActive ? FontColorNA : highlight ? FontColorHL : FontColor];
   const RectF bounds{offset, mExtent};
   const bool pressed = mDepressed || mStateOn;
   if (mHasTheme)
   {
      // The order of the tests matters: hover beats pressed, so a button held under the pointer
      // shows group 3, not 2.
      const S32 image = mMouseOver ? ThemeHover : pressed ? ThemePressed : mActive ? ThemeNormal : ThemeInactive;
      drawNinePieceBorder(bounds, image, mProfile);
   }
   else if (mProfile->mBorder != 0)
   {
      if (pressed)
         drawFilledBorder(bounds, mProfile->mBorderColorHL, mProfile->mFillColorHL);
      else
         drawFilledBorder(bounds, mProfile->mBorderColor, mProfile->mFillColor);
   }
   // Only a held button shifts its caption; one that is merely on gets the pressed frame with the
   // text in place.
   const Point2F textAt = mDepressed ? offset + Point2F{1, 1} : offset;
   renderJustifiedText(textAt, mExtent, mButtonText, &textColor);
}

void GuiButtonCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   renderButtonBody(offset);
   renderChildControls(offset, updateRect);
}

void GuiBorderButtonCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile && mActive)
   {
      const RectF bounds{offset, mExtent};
      const ColorI& color = mProfile->mFontColors[guiWidget::FontColorHL];
      if (mMouseOver)
         GSurface::drawRectOutline(inset(bounds, 2), color);
      // These two nested outlines leave room for the hover outline at inset 2, so both can show
      // together.
      if (mStateOn || mDepressed)
      {
         GSurface::drawRectOutline(bounds, color);
         GSurface::drawRectOutline(inset(bounds, 1), color);
      }
   }
   renderChildControls(offset, updateRect);
}
