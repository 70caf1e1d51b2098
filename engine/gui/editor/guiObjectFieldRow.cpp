// GuiInspectorField: the plain row (caption and text editor) and the
// steps every typed row shares.
#include <cmath>
#include <string>

#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/editor/guiObjectFields.h"
#include "sim/simBase.h"

// Lays out one inspector row as a caption box with an editor beside it, and carries the value
// between that editor and one field of the target. Registration does the building: onAdd calls the
// virtual createEditor, places the result with layoutEditor and fills it from readValue. An edit
// returns as a script command that calls apply on the row, which leads to applyValue. Group,
// target and field therefore have to be bound before registerObject; a row registered without a
// target gets no editor.
IMPLEMENT_CONOBJECT(GuiInspectorField);

GuiInspectorField::GuiInspectorField() : mCaption(StringTable::EmptyString)
{
   mPosition = {0, 0};
   mExtent = {100, 20};
   mCanSave = false;
}

GuiInspectorField::GuiInspectorField(GuiInspectorGroup* group, SimObject* target, const Field* field)
    : GuiInspectorField()
{
   mGroup = group;
   mTarget = target;
   mField = field;
   mCaption = field ? field->name : StringTable::EmptyString;
}

// With an index the caption becomes name plus index, so "skin" and "2" show as "skin2", the same
// text fieldName returns. A null field leaves the caption as it was.
void GuiInspectorField::bindField(const Field* field, const char* arrayIndex)
{
   mField = field;
   if (!field)
      return;
   if (arrayIndex)
   {
      mFieldArrayIndex = StringTable::insert(arrayIndex);
      mCaption = StringTable::insert((std::string(field->name) + arrayIndex).c_str());
   }
   else
      mCaption = field->name;
}

// Rounding down keeps the split on a whole pixel. The editor layout, the boxes and the caption
// clip start from this one value, so they stay aligned.
S32 GuiInspectorField::divider() const { return S32(std::floor(CaptionPercent / 100 * mExtent.x)); }

U32 GuiInspectorField::inspectorId() const
{
   GuiInspector* inspector = mGroup ? mGroup->getInspector() : nullptr;
   return inspector ? inspector->getId() : 0;
}

// Gives a name such as IE_GuiTextEditCtrl_1200_Field. Rows with the same editor class and target
// share it, so the commands address editors by id instead.
void GuiInspectorField::nameEditor(GuiControl* editor)
{
   char name[128];
   dSprintf(name, sizeof(name), "IE_%s_%u_Field", editor->getClassName(), mTarget ? mTarget->getId() : 0);
   editor->registerObject(name);
}

GuiControl* GuiInspectorField::createEditor()
{
   GuiTextEditCtrl* edit = new GuiTextEditCtrl;
   edit->setDataField(StringTable::insert("profile"), nullptr, "GuiInspectorTextEditProfile");
   if (mTarget)
      nameEditor(edit);
   else
      edit->registerObject();
   // Both ids go into the text, as in "1510.apply(1511.getText());", so the editor has to be
   // registered before this point.
   char command[64];
   dSprintf(command, sizeof(command), "%u.apply(%u.getText());", getId(), edit->getId());
   edit->setDataField(StringTable::insert("AltCommand"), nullptr, command);
   edit->setDataField(StringTable::insert("Validate"), nullptr, command);
   return edit;
}

bool GuiInspectorField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mTarget)
      return true;
   GuiControl* edit = createEditor();
   // Failing here fails the row's registration, and adoptRow then deletes the row.
   if (!edit)
      return false;
   // layoutEditor and showValue both work through mEdit, so it is set before either runs.
   mEdit = edit;
   addObject(edit);
   layoutEditor();
   GuiControlProfile* profile = nullptr;
   if (Sim::findObject("GuiInspectorFieldProfile", profile))
      setControlProfile(profile);
   showValue(readValue());
   return true;
}

void GuiInspectorField::layoutEditor()
{
   const S32 d = divider();
   // With a width of 200 and a divider of 60 the editor starts at 61 and is 135 wide, which leaves
   // 4 pixels free on the right.
   mEdit->resize({F32(d + 1), 0}, {F32(S32(mExtent.x - F32(d + 5))), F32(S32(mExtent.y))});
}

void GuiInspectorField::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Point2F extent = newExtent;
   // Inside a group the requested width is ignored: a group 200 wide gives rows of 182.
   if (mGroup)
      extent.x = mGroup->getWidth() - 18;
   Parent::resize(newPosition, extent);
   if (mEdit)
      layoutEditor();
}

void GuiInspectorField::showValue(const char* text)
{
   if (GuiTextEditCtrl* edit = dynamic_cast<GuiTextEditCtrl*>(mEdit.getObject()))
      edit->setText(text);
}

const char* GuiInspectorField::fieldName()
{
   if (!mField)
      return "";
   if (!mFieldArrayIndex)
      return mField->name;
   // Interning keeps the returned text valid after the temporary string is gone.
   return StringTable::insert((std::string(mField->name) + mFieldArrayIndex).c_str());
}

void GuiInspectorField::applyValue(const char* value)
{
   if (!mField || !mTarget)
      return;
   const char* interned = StringTable::insert(value, true);
   // The hooks and the field setter can run code that deletes the target; this pointer then turns
   // null and the remaining calls on it are skipped.
   SimObjectPtr<SimObject> target = mTarget;
   target->inspectPreApply();
   if (target)
      target->setDataField(mField->name, mFieldArrayIndex, interned);
   showValue(interned);
   if (target)
      target->inspectPostApply();
}

const char* GuiInspectorField::readValue()
{
   if (!mField || !mTarget)
      return "";
   return mTarget->getDataField(mField->name, mFieldArrayIndex);
}

void GuiInspectorField::renderBoxes(Point2F offset)
{
   if (!mProfile)
      return;
   const S32 d = divider();
   const F32 h = F32(S32(mExtent.y));
   drawFilledBorder(RectF{offset, {F32(d), h}}, mProfile->mBorderColor, mProfile->mFillColor);
   drawFilledBorder(RectF{{offset.x + F32(d + 1), offset.y}, {F32(S32(mExtent.x - F32(d + 5))), h}},
                    mProfile->mBorderColor, mProfile->mFillColor);
}

void GuiInspectorField::onRender(Point2F offset, const RectF& updateRect)
{
   renderBoxes(offset);
   const RectF captionArea{offset, {F32(divider()), F32(S32(mExtent.y))}};
   const RectI savedClip = GSurface::getClipRect();
   const RectF clip{{F32(savedClip.point.x), F32(savedClip.point.y)}, {F32(savedClip.extent.x), F32(savedClip.extent.y)}};
   const RectF overlap = guiIntersect(clip, captionArea);
   if (mProfile && mProfile->mFont && guiHasArea(overlap))
   {
      ColorI saved;
      GSurface::getModulationColor(saved);
      GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
      // The clip keeps a long caption from running into the editor's box.
      GSurface::setClipRect(guiClipRect(RectF{overlap.point, {captionArea.extent.x, overlap.extent.y}}));
      GFont* font = mProfile->mFont.get();
      const Point2F at{offset.x + 6, offset.y + std::floor((mExtent.y - font->getHeight()) * 0.5f)};
      GSurface::drawText(font, at, mCaption, &mProfile->fontColor());
      // Colour and clip go back before Parent::onRender, so the child controls are not drawn with
      // the caption's settings.
      GSurface::setModulationColor(guiColorF(saved));
      GSurface::setClipRect(savedClip);
   }
   Parent::onRender(offset, updateRect);
}

ConsoleMethod(GuiInspectorField, apply, void, 3, 3, "") { object->applyValue(argv[2]); }
