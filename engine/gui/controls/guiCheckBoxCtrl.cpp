/*
 * Draws a check box or radio button from a strip of box images and adds an optional third state to
 * the button core. That state is no extra field: it is the control being inactive, read by scripts
 * as -1 beside 0 and 1. When it is enabled, mouse presses and clicks bypass the base class and end
 * in cycleState; otherwise they go to the base class unchanged.
 */
#include "gui/controls/guiCheckBoxCtrl.h"

#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiCheckBoxCtrl);
IMPLEMENT_CONOBJECT(GuiRadioCtrl);

namespace
{
/// The box images of the skin: off, on, and each pressed (also the inactive one).
enum BoxImage : S32
{
   BoxOff = 0,
   BoxOn = 1,
   BoxPressed = 2,
   BoxInactive = 2,
};
constexpr S32 BoxImageCount = 4;
} // namespace

GuiCheckBoxCtrl::GuiCheckBoxCtrl()
{
   mExtent = {140, 30};
   mButtonType = ToggleButton;
}

// Runs after the check box constructor, so it replaces the toggle type set there.
GuiRadioCtrl::GuiRadioCtrl() { mButtonType = RadioButton; }

void GuiCheckBoxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("useInactiveState", TypeBool, Offset(mUseInactiveState, GuiCheckBoxCtrl));
}

bool GuiCheckBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The count is not checked here: a skin with too few images still wakes, and renderBox leaves
   // the box out.
   if (mProfile)
      mProfile->constructBitmapArray();
   return true;
}

// ---- the third state ---------------------------------------------------------------------------------

const char* GuiCheckBoxCtrl::getScriptValue()
{
   if (mUseInactiveState && !mActive)
      return "-1";
   return Parent::getScriptValue();
}

void GuiCheckBoxCtrl::onMouseDown(const GuiEvent& event)
{
   // With the third state a press works while inactive too, silently.
   if (mUseInactiveState)
      press();
   else
      Parent::onMouseDown(event);
}

void GuiCheckBoxCtrl::onMouseUp(const GuiEvent& event)
{
   // Has to test the same flag as onMouseDown, so that the capture taken by press() is given back
   // by release().
   if (mUseInactiveState)
      release();
   else
      Parent::onMouseUp(event);
}

void GuiCheckBoxCtrl::onAction()
{
   if (mUseInactiveState)
      cycleState();
   else
      Parent::onAction();
}

void GuiCheckBoxCtrl::cycleState()
{
   // Successive clicks go inactive, on, off, inactive, which scripts read as -1, 1, 0, -1.
   if (mButtonType == ToggleButton)
   {
      // Active is written directly: the cycle is no activation.
      if (!mActive)
         mActive = mStateOn = true;
      else if (mStateOn)
         mStateOn = false;
      else
         mActive = false;
      // Written before the command runs, so a command that reads the variable finds the new state.
      writeStateVariable();
      guiWidget::runCommand(this, mConsoleCommand);
   }
   setUpdate();
   callIfDefined("onClick");
}

void GuiCheckBoxCtrl::setStateFromText(const char* value)
{
   const bool isTrue = dStrcasecmp(value, "true") == 0;
   if (isTrue || dStrcasecmp(value, "false") == 0)
   {
      // Activation comes first because setStateOn ignores an inactive control.
      if (mUseInactiveState)
         setActive(true);
      setStateOn(isTrue);
      return;
   }
   // Text that is no number counts as 0. With the third state, "-1" makes the control inactive,
   // "0" active and off, "1" active and on.
   const S32 n = dAtoi(value);
   if (!mUseInactiveState)
   {
      setStateOn(n != 0);
      return;
   }
   // Made inactive, the state stays: setStateOn does nothing on an inactive control.
   setActive(n >= 0);
   setStateOn(n > 0);
}

// ---- drawing -------------------------------------------------------------------------------------------

void GuiCheckBoxCtrl::renderBox(Point2F offset, F32& textStart)
{
   textStart = 0;
   if (S32(mProfile->mBitmapArrayRects.size()) < BoxImageCount)
      return;
   // On and pressed gives 1 + 2 = 3, the last of the four images.
   const S32 image = !mActive ? BoxInactive : (mStateOn ? BoxOn : BoxOff) + (mDepressed ? BoxPressed : 0);
   const RectF& first = mProfile->mBitmapArrayRects[0];
   const RectF& source = mProfile->mBitmapArrayRects[U32(image)];
   // Centred by the first image's height and cut to whole pixels: a 13-pixel box in a height of 30
   // starts 8 down.
   GSurface::drawBitmapSub(mProfile->mTextureHandle.getObject(),
                           {offset.x, offset.y + F32(S32((mExtent.y - first.extent.y) * 0.5f))}, source);
   textStart = F32(S32(first.extent.x + 2));
}

void GuiCheckBoxCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile)
   {
      const ColorI& textColor = mProfile->mFontColors[mMouseOver ? guiWidget::FontColorHL : guiWidget::FontColor];
      GSurface::clearModulationColor();
      F32 textStart = 0;
      renderBox(offset, textStart);
      if (mButtonText[0])
      {
         GSurface::setModulationColor(guiColorF(textColor));
         // The caption's width gives up a square as wide as the control is high, whatever the
         // image size: 140x30 leaves 110.
         renderJustifiedText({offset.x + textStart, offset.y}, {mExtent.x - mExtent.y, mExtent.y}, mButtonText,
                             &textColor);
      }
   }
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiCheckBoxCtrl, setStateOn, void, 3, 3, "") { object->setStateFromText(argv[2]); }
