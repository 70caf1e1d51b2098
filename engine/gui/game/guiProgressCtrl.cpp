/*
 * Draws a bar behind a control's text, its width set by one clamped fraction. Script writes and
 * the bound console variable both pass through the same parser into that fraction, and a change
 * requests a redraw.
 */
#include "gui/game/guiProgressCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/stringStack.h"
#include "dgl/gSurface.h"

IMPLEMENT_CONOBJECT(GuiProgressCtrl);

F32 GuiProgressCtrl::parseProgress(const char* text)
{
   const F32 value = text ? F32(dAtof(text)) : 0.0f;
   // NaN counts as no number.
   return value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

const char* GuiProgressCtrl::getScriptValue()
{
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%g", mProgress);
   return buffer;
}

void GuiProgressCtrl::setScriptValue(const char* value)
{
   mProgress = parseProgress(value);
   setUpdate();
}

void GuiProgressCtrl::preRender()
{
   const char* variable = getVariable();
   if (!variable)
      return;
   // With a variable bound, its value replaces whatever script set directly; comparing first
   // avoids an update request every frame.
   const F32 value = parseProgress(variable);
   if (value != mProgress)
   {
      mProgress = value;
      setUpdate();
   }
}

void GuiProgressCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // Whole pixels only: 0.5 of a 101-wide control fills 50.
   const F32 filled = std::trunc(mProgress * mExtent.x);
   if (mProfile && filled > 0)
      GSurface::fillRect(RectF{offset, {filled, mExtent.y}}, mProfile->mFillColor);
   if (mProfile && mProfile->mBorder != 0)
      GSurface::drawRectOutline(RectF{offset, mExtent}, mProfile->mBorderColor);
   // Last, so the text lands over the bar.
   Parent::onRender(offset, updateRect);
}
