/*
 * Shows one line of text from a fixed buffer, with most text handling delegated to the
 * GuiTextSteps helpers that operate on the control. Fields only record the initial text; adding
 * the object or applying inspector changes puts it into effect. Before drawing, preRender gives
 * the bound variable a chance to replace the text, and onRender then draws the buffer in the
 * profile's font colour.
 */
#include "gui/controls/guiTextCtrl.h"

#include "dgl/gSurface.h"
#include "gui/controls/guiTextSteps.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiTextCtrl);

GuiTextCtrl::GuiTextCtrl() : mInitialText(StringTable::EmptyString), mInitialTextID(StringTable::EmptyString) {}

void GuiTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField("text", TypeCaseString, Offset(mInitialText, GuiTextCtrl),
                     &GuiTextSteps::setTextField<GuiTextCtrl>, &GuiTextSteps::getTextField<GuiTextCtrl>);
   addField("textID", TypeString, Offset(mInitialTextID, GuiTextCtrl));
   addField("maxLength", TypeS32, Offset(mMaxLength, GuiTextCtrl));
}

void GuiTextCtrl::storeText(const char* text) { GuiTextSteps::storeText(mText, text); }

void GuiTextCtrl::setText(const char* text) { GuiTextSteps::setText(*this, text); }

// Only the dimensions the profile asks for change; the other keeps its current size. Text 60 wide
// gives a width of 68, and a font 14 high gives a height of 18. Without a font the height is left
// alone.
void GuiTextCtrl::autoSize()
{
   if (!mProfile || (!mProfile->mAutoSizeWidth && !mProfile->mAutoSizeHeight))
      return;
   Point2F extent = mExtent;
   if (mProfile->mAutoSizeWidth)
      extent.x = mProfile->getTextWidth(mText) + 8;
   if (mProfile->mAutoSizeHeight && mFont)
      extent.y = mFont->getHeight() + 4;
   GuiControl::resize(mPosition, extent);
}

void GuiTextCtrl::setTextID(S32 id)
{
   // An id without a text leaves the current label in place.
   if (const char* text = getLocalizedText(id))
      setText(text);
}

void GuiTextCtrl::setTextIDByName(const char* name) { GuiTextSteps::setTextIDByName(*this, name); }

bool GuiTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   GuiTextSteps::applyInitialText(*this);
   return true;
}

void GuiTextCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   GuiTextSteps::applyInitialText(*this);
}

bool GuiTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   GuiTextSteps::wake(*this);
   return true;
}

void GuiTextCtrl::onSleep()
{
   Parent::onSleep();
   // The font reference is held only while awake, so code running during sleep must expect mFont
   // to be empty.
   mFont.release();
}

void GuiTextCtrl::preRender() { GuiTextSteps::followVariable(*this); }

void GuiTextCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile)
   {
      GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
      renderJustifiedText(offset, mExtent, mText);
   }
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiTextCtrl, setText, void, 3, 3, "") { object->setText(argv[2]); }
ConsoleMethod(GuiTextCtrl, setTextID, void, 3, 3, "") { object->setTextID(dAtoi(argv[2])); }
