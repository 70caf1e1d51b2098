/*
 * Shows a justified text that fades out in a straight line over mFadeTime seconds and then hides
 * the control. advanceTime moves mElapsed forward, fadedAlpha turns it into an opacity, and
 * onRender draws with that; setFadeTime starts the fade over. Setting the text, the initial text,
 * waking and following a variable are delegated to the GuiTextSteps helpers, which receive this
 * object.
 */
#include "gui/controls/guiTextFadeCtrl.h"

#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiTextFadeCtrl);

GuiTextFadeCtrl::GuiTextFadeCtrl()
    : mInitialText(StringTable::EmptyString), mInitialTextID(StringTable::EmptyString)
{
}

void GuiTextFadeCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField("text", TypeCaseString, Offset(mInitialText, GuiTextFadeCtrl),
                     &GuiTextSteps::setTextField<GuiTextFadeCtrl>, &GuiTextSteps::getTextField<GuiTextFadeCtrl>);
   addField("textID", TypeString, Offset(mInitialTextID, GuiTextFadeCtrl));
   addField("maxLength", TypeS32, Offset(mMaxLength, GuiTextFadeCtrl));
   addField("fadeTime", TypeF32, Offset(mFadeTime, GuiTextFadeCtrl));
}

// ---- text ----------------------------------------------------------------------------------------

void GuiTextFadeCtrl::setText(const char* text) { GuiTextSteps::setText(*this, text); }

void GuiTextFadeCtrl::setTextID(S32 id)
{
   // An id without a text leaves the current text in place.
   if (const char* text = getLocalizedText(id))
      setText(text);
}

void GuiTextFadeCtrl::setTextIDByName(const char* name) { GuiTextSteps::setTextIDByName(*this, name); }

void GuiTextFadeCtrl::autoSize()
{
   if (!mProfile || (!mProfile->mAutoSizeWidth && !mProfile->mAutoSizeHeight) || !mFont)
      return;
   // Starts from the current extent, so a direction the profile does not size automatically keeps
   // its value.
   Point2F extent = mExtent;
   if (mProfile->mAutoSizeWidth)
      extent.x = F32(mFont->getStringWidth(mText));
   if (mProfile->mAutoSizeHeight)
      extent.y = F32(mFont->getHeight() + 4);
   GuiControl::resize(mPosition, extent);
}

bool GuiTextFadeCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Reached only when the parent accepted the control; a failed add leaves the text unapplied.
   GuiTextSteps::applyInitialText(*this);
   return true;
}

void GuiTextFadeCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   GuiTextSteps::applyInitialText(*this);
}

bool GuiTextFadeCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   GuiTextSteps::wake(*this);
   return true;
}

void GuiTextFadeCtrl::onSleep()
{
   Parent::onSleep();
   mFont.release();
}

void GuiTextFadeCtrl::preRender() { GuiTextSteps::followVariable(*this); }

// ---- the fade ------------------------------------------------------------------------------------

void GuiTextFadeCtrl::setFadeTime(F32 seconds)
{
   mFadeTime = seconds;
   // Restarts at full opacity and shows the control again, even if an earlier fade had hidden it.
   mElapsed = 0;
   setVisible(true);
}

void GuiTextFadeCtrl::advanceTime(F32 seconds)
{
   // With a fade time of 2 and 1.5 elapsed, a tick of 0.4 gives 1.9; another 0.2 would pass the
   // end, so the time stops at 2 and the control hides.
   if (mElapsed + seconds <= mFadeTime)
   {
      mElapsed += seconds;
      return;
   }
   mElapsed = mFadeTime;
   // Ticking goes on while hidden; only the change of state is passed on.
   if (isVisible())
      setVisible(false);
}

U8 GuiTextFadeCtrl::fadedAlpha() const
{
   // Written as a negated comparison so that zero, negative and NaN times all return here, before
   // the division.
   if (!mProfile || !(mFadeTime > 0))
      return 0;
   const F32 left = 1.0f - mElapsed / mFadeTime;
   // Scales the profile's own alpha: 200 with 0.5 of 2 seconds elapsed leaves 0.75, so 150. The
   // clamp keeps the product within the range of a U8.
   return U8(F32(mProfile->fontColor().alpha) * std::clamp(left, 0.0f, 1.0f));
}

void GuiTextFadeCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile)
   {
      // Works on a copy, since the fade must not change the colour stored in the profile.
      ColorI color = mProfile->fontColor();
      color.alpha = fadedAlpha();
      GSurface::setModulationColor(guiColorF(color));
      renderJustifiedText(offset, mExtent, mText, &color);
   }
   renderChildControls(offset, updateRect);
}

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiTextFadeCtrl, setText, void, 3, 3, "") { object->setText(argv[2]); }
ConsoleMethod(GuiTextFadeCtrl, setTextID, void, 3, 3, "") { object->setTextIDByName(argv[2]); }
ConsoleMethod(GuiTextFadeCtrl, setFadeTime, void, 3, 3, "") { object->setFadeTime(dAtof(argv[2])); }
