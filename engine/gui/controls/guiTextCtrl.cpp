#include "gui/controls/guiTextCtrl.h"

#include <algorithm>
#include <cstring>

#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(GuiTextCtrl);

namespace
{
/// The `text` field's writer: shows the text and keeps it as the initial text.
bool setTextField(void* object, const char* data)
{
   GuiTextCtrl* control = static_cast<GuiTextCtrl*>(object);
   control->setText(data);
   control->mInitialText = StringTable::insert(data ? data : "", true);
   return false;
}

/// Reading `text` answers what is shown, so a saved file carries it.
const char* getTextField(void* object, const char*) { return static_cast<GuiTextCtrl*>(object)->getText(); }
} // namespace

GuiTextCtrl::GuiTextCtrl() : mInitialText(StringTable::EmptyString), mInitialTextID(StringTable::EmptyString) {}

void GuiTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addProtectedField("text", TypeCaseString, Offset(mInitialText, GuiTextCtrl), &setTextField, &getTextField);
   addField("textID", TypeString, Offset(mInitialTextID, GuiTextCtrl));
   addField("maxLength", TypeS32, Offset(mMaxLength, GuiTextCtrl));
}

void GuiTextCtrl::storeText(const char* text)
{
   if (text == mText)
      return;
   std::strncpy(mText, text, TextMax);
   mText[TextMax] = 0;
}

void GuiTextCtrl::setText(const char* text)
{
   // Without a profile nothing changes: a GUI file's `text` field still
   // reaches the buffer at add time through the initial text, once the
   // file's Profile field has been set.
   if (!mProfile)
      return;
   if (text)
      storeText(text);
   mProfile->incRefCount();
   mFont = mProfile->mFont;
   autoSize();
   setVariable(mText);
   setUpdate();
   mProfile->decRefCount();
}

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
   if (const char* text = getLocalizedText(id))
      setText(text);
}

void GuiTextCtrl::setTextIDByName(const char* name)
{
   if (!name || !name[0])
      return;
   char variable[256];
   dSprintf(variable, sizeof(variable), "%s%s", name[0] == '$' ? "" : "$", name);
   const S32 id = Con::getIntVariable(variable, -1);
   if (id == -1)
      return;
   mInitialTextID = StringTable::insert(name);
   setTextID(id);
}

void GuiTextCtrl::applyInitialText()
{
   if (mInitialTextID[0])
      setTextIDByName(mInitialTextID);
   // An empty initial text would only empty a bound variable before the
   // wake reads it; the buffer is empty already.
   else if (mInitialText[0])
      setText(mInitialText);
}

bool GuiTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   applyInitialText();
   return true;
}

void GuiTextCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   applyInitialText();
}

bool GuiTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (mProfile)
      mFont = mProfile->mFont;
   if (mInitialTextID[0])
      setTextIDByName(mInitialTextID);
   if (const char* value = getVariable())
   {
      // The cut applies at wake only; the next preRender shows the whole value.
      const size_t limit = size_t(std::clamp(mMaxLength, 0, TextMax));
      char cut[TextMax + 1];
      std::strncpy(cut, value, limit);
      cut[limit] = 0;
      setScriptValue(cut);
   }
   autoSize();
   return true;
}

void GuiTextCtrl::onSleep()
{
   Parent::onSleep();
   mFont.release();
}

void GuiTextCtrl::preRender()
{
   const char* value = getVariable();
   if (value && value[0] && dStrcasecmp(value, mText) != 0)
      setText(value);
}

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
