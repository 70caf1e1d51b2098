/*
 * Stamps the real clock at wake or reset and measures the sequence from that stamp, while each
 * pre-render asks for another update so that the fade keeps moving.
 */
#include "gui/game/guiTimedFadeBitmap.h"

#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"

void GuiTimedFadeBitmap::resetWakeTime()
{
   mWakeTime = GuiCanvas::smRealMilliseconds();
   mDone = false;
}

// The unsigned difference survives a wrap of the clock: a start at 4294967290 and a reading of 10
// give 16.
U32 GuiTimedFadeBitmap::elapsed() const { return GuiCanvas::smRealMilliseconds() - mWakeTime; }

bool GuiTimedFadeBitmap::onWake()
{
   if (!Parent::onWake())
      return false;
   mWakeTime = GuiCanvas::smRealMilliseconds();
   mDone = false;
   return true;
}

void GuiTimedFadeBitmap::preRender()
{
   Parent::preRender();
   setUpdate();
}

void GuiTimedFadeBitmap::onMouseDown(const GuiEvent& event) { guiWidget::callIfDefined(this, "click"); }

bool GuiTimedFadeBitmap::onKeyDown(const GuiEvent& event)
{
   guiWidget::callIfDefined(this, "click");
   return true;
}

void GuiTimedFadeBitmap::renderWithAlpha(U8 alpha, Point2F offset, const RectF& updateRect)
{
   mBlit.color.alpha = alpha;
   Parent::onRender(offset, updateRect);
}
