// GuiConsoleEditCtrl and GuiConsoleTextCtrl.
#include "gui/editor/guiConsoleControls.h"

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformInput.h"

// Provides a console's input line, with completion and page keys passed to a scroll control, and a
// label showing the value of a script expression. The input line's onKeyDown sorts the keys and
// leaves the rest to its parent class. The label evaluates in preRender and keeps the result, from
// which autoSize, textOrigin and onRender then work. Its font is taken on waking or in setText and
// released on sleeping.
IMPLEMENT_CONOBJECT(GuiConsoleEditCtrl);
IMPLEMENT_CONOBJECT(GuiConsoleTextCtrl);

// ---- the input line -----------------------------------------------------------------------

GuiConsoleEditCtrl::GuiConsoleEditCtrl()
{
   mSinkAllKeyEvents = true;
}

void GuiConsoleEditCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("useSiblingScroller", TypeBool, Offset(mUseSiblingScroller, GuiConsoleEditCtrl));
   endGroup("Misc");
}

void GuiConsoleEditCtrl::completeText(bool forward)
{
   char buffer[CompleteBytes + 1];
   // copyText writes at most HistoryLineBytes (1024) bytes and a terminator.
   static_assert(GuiTextEditCtrl::HistoryLineBytes == CompleteBytes);
   copyText(buffer);
   // The completion works on the buffer in place and returns the new cursor. The text goes back
   // first, so that the cursor is set against the completed text.
   U32 cursor = Con::tabComplete(buffer, getCursorPos(), CompleteBytes, forward);
   setText(buffer);
   setCursorPos(S32(cursor));
}

namespace
{
/// The first scroll control of set, depth first (a member before its members).
GuiScrollCtrl* findScroller(SimSet* set)
{
   for (SimObject* member : *set)
   {
      if (GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(member))
         return scroll;
      if (SimSet* inner = dynamic_cast<SimSet*>(member))
         if (GuiScrollCtrl* scroll = findScroller(inner))
            return scroll;
   }
   return nullptr;
}
} // namespace

bool GuiConsoleEditCtrl::forwardPageKey(const GuiEvent& event, bool& forwarded)
{
   forwarded = true;
   // The search covers this control's group and everything below it, and is skipped once a scroll
   // control is held.
   if (!mSiblingScroller && getGroup())
      mSiblingScroller = findScroller(getGroup());
   if (mSiblingScroller)
      return mSiblingScroller->onKeyDown(event);
   // With none found the option turns itself off, so later page keys go straight to the parent
   // class without another search.
   mUseSiblingScroller = false;
   forwarded = false;
   return false;
}

bool GuiConsoleEditCtrl::onKeyDown(const GuiEvent& event)
{
   setUpdate();
   if (event.keyCode == KEY_TAB)
   {
      completeText((event.modifier & GuiKeys::ShiftMask) == 0);
      return true;
   }
   if ((event.keyCode == KEY_PAGE_DOWN || event.keyCode == KEY_PAGE_UP) && mUseSiblingScroller)
   {
      bool forwarded = false;
      bool handled = forwardPageKey(event, forwarded);
      // A key the scroll control received but did not handle returns false here and is not offered
      // to the parent class.
      if (forwarded)
         return handled;
   }
   return Parent::onKeyDown(event);
}

// ---- the expression label -----------------------------------------------------------------

GuiConsoleTextCtrl::~GuiConsoleTextCtrl()
{
   mFont.release();
}

void GuiConsoleTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("expression", TypeCaseString, Offset(mExpression, GuiConsoleTextCtrl));
   endGroup("Misc");
}

void GuiConsoleTextCtrl::setText(const char* text)
{
   mExpression = text ? StringTable::insert(text, true) : nullptr;
   if (mProfile)
   {
      // A use of the profile loads its font even before this control wakes.
      mProfile->incRefCount();
      // Taken between the two count calls, while the profile is sure to be in use.
      mFont = mProfile->mFont;
      setUpdate();
      mProfile->decRefCount();
   }
}

bool GuiConsoleTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont = mProfile->mFont;
   return true;
}

void GuiConsoleTextCtrl::onSleep()
{
   Parent::onSleep();
   // From here autoSize returns early and onRender draws no text until a font is set again.
   mFont.release();
}

void GuiConsoleTextCtrl::preRender()
{
   if (mExpression && *mExpression)
   {
      // An expression of 1+2 runs as "$temp = 1+2;". This happens before every drawing, so side
      // effects repeat and the script variable $temp is overwritten each time. An empty expression
      // skips this and leaves the last result in place.
      mResult = Con::evaluatef("$temp = %s;", mExpression);
      mHasResult = true;
   }
   autoSize();
}

void GuiConsoleTextCtrl::autoSize()
{
   if (!mHasResult || !mProfile || !mFont)
      return;
   bool width = mProfile->mAutoSizeWidth, height = mProfile->mAutoSizeHeight;
   if (!width && !height)
      return;
   Point2F extent = mExtent;
   // The 4 extra pixels match the margin of 2 in textOrigin on either side: a text 50 wide gives a
   // width of 54.
   if (width)
      extent.x = F32(mFont->getStringWidth(mResult.c_str()) + 4);
   if (height)
      extent.y = mFont->getHeight() + 4;
   // Resizing only on a difference avoids doing it again on each frame.
   if (extent.x != mExtent.x || extent.y != mExtent.y)
      resize(mPosition, extent);
}

Point2F GuiConsoleTextCtrl::textOrigin() const
{
   F32 textWidth = mFont && mHasResult ? F32(mFont->getStringWidth(mResult.c_str())) : 0.0f;
   // For an extent of 100 and a text of 40, right gives 58, centre 30 and the default 2. A centred
   // text wider than the control starts at a negative x.
   switch (mProfile ? mProfile->mAlignment : 0)
   {
   case JustifyRight: return {mExtent.x - textWidth - 2, 0};
   case JustifyCenter: return {(mExtent.x - textWidth) * 0.5f, 0};
   default: return {2, 0};
   }
}

void GuiConsoleTextCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   GSurface::fillRect(RectF{offset, mExtent}, ColorI{255, 255, 255, 255});
   // The casts drop fractions, so the outline lies on whole pixels.
   GSurface::drawRectOutline(RectF{{F32(S32(offset.x)), F32(S32(offset.y))}, {F32(S32(mExtent.x)), F32(S32(mExtent.y))}},
                             ColorI{0, 0, 0, 0});
   if (mHasResult && mFont)
   {
      Point2F at = localToGlobalCoord(textOrigin());
      GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
      GSurface::drawText(mFont.get(), at, mResult.c_str(), &mProfile->fontColor());
   }
   // Children come last, so they appear above the background and the text.
   renderChildControls(offset, updateRect);
}
