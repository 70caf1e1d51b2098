// GuiInspectorDynamicGroup and GuiInspectorDynamicField.
#include "gui/editor/guiObjectDynamicFields.h"

#include <cmath>
#include <string>

#include "dgl/gSurface.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(GuiInspectorDynamicField);

namespace
{
constexpr const char* NewFieldName = "NewDynamicField";

void setField(SimObject* object, const char* field, const char* value)
{
   object->setDataField(StringTable::insert(field), nullptr, value);
}
} // namespace

// ---- the group ----------------------------------------------------------------------------

SimFieldDictionaryEntry* GuiInspectorDynamicGroup::findDictionaryEntry(const char* name)
{
   // Names are compared without regard to case, here and in findDynamicRow.
   if (!mTarget)
      return nullptr;
   for (SimFieldDictionaryIterator it(mTarget->getFieldDictionary()); *it; ++it)
      if (!dStrcasecmp((*it)->slotName, name))
         return *it;
   return nullptr;
}

GuiInspectorDynamicField* GuiInspectorDynamicGroup::findDynamicRow(const char* name)
{
   if (!mTarget)
      return nullptr;
   // The first row with that name decides: if it is not a dynamic field's row, the cast gives
   // null.
   for (GuiInspectorField* row : rows())
      if (!dStrcasecmp(row->fieldName(), name))
         return dynamic_cast<GuiInspectorDynamicField*>(row);
   return nullptr;
}

S32 GuiInspectorDynamicGroup::expandedHeight()
{
   // The stack's height is cut to whole pixels: a header of 20 and a stack of 75.5 give 20 + 75 +
   // 1 = 96. With no rows the result is 80, which leaves 60 below the header.
   if (mStack && mStack->size() > 0)
      return S32(mHeaderHeight + F32(S32(mStack->getHeight())) + 1);
   return S32(mHeaderHeight + 60);
}

bool GuiInspectorDynamicGroup::buildFields()
{
   if (!mTarget)
      return false;
   // The loop walks a copy, so a deletion that alters the group's own row list cannot disturb it.
   for (GuiInspectorField* row : std::vector<GuiInspectorField*>(rows()))
      row->deleteObject();
   mRows.clear();
   // The entries are gathered first, so that no row is built in the middle of the dictionary walk.
   std::vector<SimFieldDictionaryEntry*> entries;
   for (SimFieldDictionaryIterator it(mTarget->getFieldDictionary()); *it; ++it)
      entries.push_back(*it);
   for (SimFieldDictionaryEntry* entry : entries)
      if (mTarget)
         adoptRow(new GuiInspectorDynamicField(this, mTarget, entry));
   // The height is set at once here, whereas addDynamicField animates to it.
   if (mExpanded && S32(mExtent.y) != expandedHeight())
      setHeight(F32(expandedHeight()));
   setUpdate();
   return true;
}

void GuiInspectorDynamicGroup::addDynamicField()
{
   if (!mTarget || !mStack)
   {
      Con::warnf("GuiInspectorDynamicGroup::addDynamicField - no target SimObject to add a dynamic field to.");
      return;
   }
   // Runs a script assignment such as 1234.NewDynamicField = "Default Value"; which creates the
   // field. The entry is then looked up, because the row is built from it.
   Con::evaluatef("%u.%s = \"Default Value\";", mTarget->getId(), NewFieldName);
   SimFieldDictionaryEntry* entry = findDictionaryEntry(NewFieldName);
   if (!entry)
   {
      Con::warnf("GuiInspectorDynamicGroup::addDynamicField - Unable to locate new dynamic field");
      return;
   }
   // The dictionary holds the name by now in any case, so a duplicate is recognised by its row.
   if (findDynamicRow(NewFieldName))
   {
      Con::warnf("GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with name (%s)", NewFieldName);
      return;
   }
   adoptRow(new GuiInspectorDynamicField(this, mTarget, entry));
   animateToHeight(expandedHeight());
}

F32 GuiInspectorDynamicGroup::labelInset() const
{
   // Centres one line of text in the indent strip: an indent of 20 and a font height of 14 give 3.
   // Drawing and hit testing both use this value, so the label and its click area stay together.
   const F32 fontHeight = mProfile && mProfile->mFont ? mProfile->mFont->getHeight() : 0;
   return std::floor((mIndent - fontHeight) * 0.5f);
}

void GuiInspectorDynamicGroup::onRender(Point2F offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!mExpanded || !mProfile || !mProfile->mFont)
      return;
   GFont* font = mProfile->mFont.get();
   // Colour and clip rectangle are shared drawing state; both are put back at the end so that
   // controls drawn later are not affected.
   ColorI saved;
   GSurface::getModulationColor(saved);
   const RectI savedClip = GSurface::getClipRect();
   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   GSurface::setClipRect(guiClipRect(updateRect));
   TextDrawStyle style;
   // The label runs vertically along the indent strip, starting 4 below the header.
   style.rotation = -90;
   const Point2F at{offset.x + labelInset() + font->getHeight(), offset.y + mHeaderHeight + 4};
   GSurface::drawText(font, at, "Add Field", &mProfile->fontColor(), &style);
   GSurface::setModulationColor(guiColorF(saved));
   GSurface::setClipRect(savedClip);
}

void GuiInspectorDynamicGroup::onMouseDown(const GuiEvent& event)
{
   // The base handler may lead to this group's deletion. The SimObjectPtr then becomes null, and
   // no member is touched after that.
   SimObjectPtr<GuiInspectorGroup> self = this;
   Parent::onMouseDown(event);
   if (!self)
      return;
   const Point2F local = globalToLocalCoord(event.mousePoint);
   const F32 k = labelInset();
   // The strip where onRender draws the label: with an inset of 3 and an indent of 20, x runs from
   // 3 to 23.
   if (local.x >= k && local.x <= k + mIndent && local.y >= mHeaderHeight + 4 &&
       local.y <= mHeaderHeight + 4 + mExtent.y)
      addDynamicField();
}

ConsoleMethod(GuiInspectorGroup, addDynamicField, void, 2, 2, "")
{
   // The dynamic group has no class of its own: it answers as a group.
   if (GuiInspectorDynamicGroup* group = dynamic_cast<GuiInspectorDynamicGroup*>(object))
      group->addDynamicField();
}

// ---- the rows -----------------------------------------------------------------------------

GuiInspectorDynamicField::GuiInspectorDynamicField() = default;

GuiInspectorDynamicField::GuiInspectorDynamicField(GuiInspectorDynamicGroup* group, SimObject* target,
                                                   SimFieldDictionaryEntry* entry)
{
   mGroup = group;
   mTarget = target;
   // The row keeps the field's name, not the entry, and looks the value up anew each time. Without
   // an entry the name is null, which readValue, applyValue and renameField test for.
   mEntryName = entry ? entry->slotName : nullptr;
   mCaption = entry ? StringTable::insert(entry->slotName) : StringTable::EmptyString;
}

bool GuiInspectorDynamicField::isFieldIdentifier(const char* name)
{
   // Accepts "_speed2" and refuses "2nd", "my field" and an empty name. The U8 casts keep
   // characters above 127 from reaching the character tests as negative numbers.
   if (!name || !(dIsalpha(U8(name[0])) || name[0] == '_'))
      return false;
   for (const char* c = name; *c; c++)
      if (!dIsalnum(U8(*c)) && *c != '_')
         return false;
   return true;
}

bool GuiInspectorDynamicField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A read-only row shows both editors but inactive, and gets neither a rename command nor a
   // delete button.
   if (mEdit && isReadOnly())
      mEdit->setActive(false);
   createRenameEditor();
   return true;
}

void GuiInspectorDynamicField::createRenameEditor()
{
   if (!mTarget)
      return;
   GuiTextEditCtrl* edit = new GuiTextEditCtrl;
   edit->setDataField(StringTable::insert("profile"), nullptr, "GuiInspectorTextEditProfile");
   // Gives a name such as IE_GuiTextEditCtrl_1234_speed_Rename. A read-only row's editor is
   // registered without it.
   const std::string name = std::string("IE_") + edit->getClassName() + "_" + std::to_string(mTarget->getId()) + "_" +
                            fieldName() + "_Rename";
   // Only names that are identifiers go into object names and scripts.
   if (!(isReadOnly() ? edit->registerObject() : edit->registerObject(name.c_str())))
   {
      delete edit;
      return;
   }
   edit->setText(fieldName());
   if (isReadOnly())
      edit->setActive(false);
   else
   {
      // The fixed text has 49 characters and the three ids at most ten digits each, so the command
      // fits in the buffer.
      char command[128];
      dSprintf(command, sizeof(command), "if( %u.getText() !$= \"\" ) %u.renameField(%u.getText());", edit->getId(),
               getId(), edit->getId());
      setField(edit, "AltCommand", command);
      // The same command serves both Return and the loss of focus, so a rename can be asked for
      // twice. renameField ends the second request at its test for an unchanged name.
      setField(edit, "Validate", command);
   }
   addObject(edit);
   mRenameEdit = edit;
   layoutRenameEditor();
   if (isReadOnly())
      return;

   GuiBitmapButtonCtrl* button = new GuiBitmapButtonCtrl;
   setField(button, "Bitmap", "common/ui/inspector_delete");
   setField(button, "Text", "X");
   const U32 target = mTarget->getId();
   // For field speed of object 1234 and inspector 1300 this gives 1234.speed =
   // "";1300.inspect(1234); The empty value removes the dynamic field, and inspecting again
   // rebuilds the rows.
   const std::string command = std::to_string(target) + "." + fieldName() + " = \"\";" + std::to_string(inspectorId()) +
                               ".inspect(" + std::to_string(target) + ");";
   setField(button, "Command", command.c_str());
   if (!button->registerObject())
   {
      delete button;
      return;
   }
   button->resize({mPosition.x, 2}, {16, mExtent.y - 4});
   addObject(button);
   mDeleteButton = button;
}

void GuiInspectorDynamicField::layoutRenameEditor()
{
   // The first 16 pixels are left for the delete button, and the editor fills the rest up to the
   // divider: with the divider at 120 it is 104 wide.
   if (mRenameEdit)
      mRenameEdit->resize({F32(S32(mPosition.x + 16)), 0}, {F32(divider() - 16), F32(S32(mExtent.y))});
}

void GuiInspectorDynamicField::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   layoutRenameEditor();
}

void GuiInspectorDynamicField::onRender(Point2F offset, const RectF& updateRect)
{
   // Calls GuiControl's drawing instead of Parent's; the field's name is shown by the rename
   // editor.
   renderBoxes(offset);
   GuiControl::onRender(offset, updateRect);
}

const char* GuiInspectorDynamicField::readValue()
{
   if (!mTarget || !mEntryName)
      return "";
   // A field that has since been removed reads as an empty text.
   const char* value = mTarget->getFieldDictionary() ? mTarget->getFieldDictionary()->getFieldValue(mEntryName) : nullptr;
   return value ? value : "";
}

void GuiInspectorDynamicField::applyValue(const char* value)
{
   if (!mTarget || !mEntryName || !mTarget->getFieldDictionary())
      return;
   // What is stored comes from the editor, cut to 1023 characters; the argument is only shown
   // afterwards.
   const char* typed = mEdit ? mEdit->getScriptValue() : nullptr;
   std::string text = typed ? std::string(typed).substr(0, 1023) : std::string();
   collapseEscapeString(text.data());
   // Collapsing works in place and can shorten the text: a typed backslash and t become one tab.
   // The string is cut at the new terminator so its length agrees again.
   text.resize(dStrlen(text.c_str()));
   mTarget->getFieldDictionary()->setFieldValue(mEntryName, text.c_str());
   showValue(value);
}

void GuiInspectorDynamicField::setValueCommands()
{
   if (!mEdit || !mTarget)
      return;
   // Gives a command such as 1234.speed = 1310.getText(); The field's name is fixed in it, so
   // renameField must call this again.
   const std::string command =
      std::to_string(mTarget->getId()) + "." + fieldName() + " = " + std::to_string(mEdit->getId()) + ".getText();";
   setField(mEdit, "AltCommand", command.c_str());
   setField(mEdit, "Validate", command.c_str());
}

void GuiInspectorDynamicField::renameField(const char* newName)
{
   if (!mTarget || !mEntryName || !mGroup || !mEdit)
   {
      Con::warnf("GuiInspectorDynamicField::renameField - No target object or dynamic field data found!");
      return;
   }
   // The name goes into script commands, so anything but an identifier is refused before the
   // target is changed.
   if (!isFieldIdentifier(newName))
   {
      Con::warnf("GuiInspectorDynamicField::renameField - Invalid field name specified!");
      return;
   }
   // Case is ignored, so going from "Speed" to "speed" counts as no change.
   if (!dStrcasecmp(newName, fieldName()))
      return;
   GuiInspectorDynamicGroup* group = dynamic_cast<GuiInspectorDynamicGroup*>(mGroup);
   if (!group)
   {
      Con::warnf("GuiInspectorDynamicField::renameField - Unable to locate GuiInspectorDynamicGroup parent!");
      return;
   }
   // The value is copied because readValue returns a pointer into the dictionary, which the next
   // steps modify.
   const std::string value = readValue();
   const StringTableEntry oldName = mEntryName;
   setField(mTarget, newName, value.c_str());
   // The new field must be found before the old one is cleared, so a failed rename leaves the old
   // field and its value in place.
   SimFieldDictionaryEntry* entry = group->findDictionaryEntry(newName);
   if (!entry)
   {
      Con::warnf("GuiInspectorDynamicField::renameField - Unable to find new field!");
      return;
   }
   mEntryName = entry->slotName;
   // An empty value removes the old field. mEntryName already points to the new name, so the row
   // does not lose its field in between.
   mTarget->setDataField(oldName, nullptr, "");
   mCaption = StringTable::insert(newName);
   setValueCommands();
}

ConsoleMethod(GuiInspectorDynamicField, renameField, void, 3, 3, "") { object->renameField(argv[2]); }
