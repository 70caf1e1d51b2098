// The inspector's typed rows and the console types they edit.
#include "gui/editor/guiObjectFieldTypes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "console/consoleTypes.h"
#include "game/contextList.h"
#include "game/engineParticleEmitter.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "sim/simBase.h"
#include "sim/simDataBlock.h"

// Provides the specialised inspector rows and links console types to them by class name. The
// consoleInit functions store that name on the type, and createFieldEditor later creates the row
// from it; data-block rows come from makeFor instead. When a row is registered its createEditor
// builds the control, registers it and then composes a script command from the ids. Some commands
// go through the row's apply, while enumeration and data-block menus act on the target directly
// and then inspect it again.
IMPLEMENT_CONOBJECT(GuiInspectorTypeEnum);
IMPLEMENT_CONOBJECT(GuiInspectorTypeGuiProfile);
IMPLEMENT_CONOBJECT(GuiInspectorTypeCheckBox);
IMPLEMENT_CONOBJECT(GuiInspectorTypeButtonRow);
IMPLEMENT_CONOBJECT(GuiInspectorTypeFileName);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColor);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorI);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorF);
IMPLEMENT_CONOBJECT(GuiInspectorDatablockField);
IMPLEMENT_CONOBJECT(GuiInspectorContextDatablockField);
IMPLEMENT_CONOBJECT(GuiInspectorFEParticleEmitterDataField);

std::string scriptStringBody(const char* value)
{
   // Four bytes per byte and the terminator always fit an expansion.
   std::vector<char> buffer(dStrlen(value) * 4 + 1);
   expandEscapeString(buffer.data(), value, U32(buffer.size()));
   // Building the result from a char pointer copies up to the terminator, so the unused tail of
   // the buffer is dropped.
   return buffer.data();
}

namespace
{
void setEditorOf(S32 typeId, const char* editorClass)
{
   // A type id without a registered type is skipped. The name has to be that of a row class known
   // to the console, because createFieldEditor passes it to AbstractClassRep::create.
   if (ConsoleBaseType* type = ConsoleBaseType::getType(typeId))
      type->setInspectorFieldType(editorClass);
}

void setProfile(GuiControl* control, const char* profile)
{
   control->setDataField(StringTable::insert("profile"), nullptr, profile);
}

/// Names, Z before A, ignoring case.
void sortDescending(std::vector<const char*>& names)
{
   // The stable sort keeps names that differ only in case in the order they were collected.
   std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) { return dStrcasecmp(a, b) > 0; });
}

std::string format(const char* pattern, ...) PRINTF_FORMAT(1, 2);
std::string format(const char* pattern, ...)
{
   va_list args, copy;
   va_start(args, pattern);
   // The measuring call uses up its argument list, so the writing call needs a list of its own.
   va_copy(copy, args);
   const int length = vsnprintf(nullptr, 0, pattern, copy);
   va_end(copy);
   // A negative length means that formatting failed; the result is then an empty string.
   std::string text(length > 0 ? size_t(length) : 0, '\0');
   // The extra byte is for the terminator, which lands on the one the string already keeps behind
   // its text.
   vsnprintf(text.data(), text.size() + 1, pattern, args);
   va_end(args);
   return text;
}
} // namespace

// ---- enumerations and profiles ----------------------------------------------------------------

void GuiInspectorTypeEnum::consoleInit() { setEditorOf(TypeEnum, "GuiInspectorTypeEnum"); }
void GuiInspectorTypeGuiProfile::consoleInit() { setEditorOf(TypeGuiProfile, "GuiInspectorTypeGuiProfile"); }
void GuiInspectorTypeCheckBox::consoleInit() { setEditorOf(TypeBool, "GuiInspectorTypeCheckBox"); }
void GuiInspectorTypeFileName::consoleInit() { setEditorOf(TypeFilename, "GuiInspectorTypeFileName"); }
void GuiInspectorTypeColorI::consoleInit() { setEditorOf(TypeColorI, "GuiInspectorTypeColorI"); }
void GuiInspectorTypeColorF::consoleInit() { setEditorOf(TypeColorF, "GuiInspectorTypeColorF"); }

// The menu is registered on both branches, so callers can put its id into a command right away.
GuiPopUpMenuCtrl* GuiInspectorTypeEnum::makeDropDown()
{
   GuiPopUpMenuCtrl* menu = new GuiPopUpMenuCtrl;
   setProfile(menu, "InspectorTypeEnumProfile");
   if (mTarget)
      nameEditor(menu);
   else
      menu->registerObject();
   menu->setText(readValue());
   return menu;
}

GuiControl* GuiInspectorTypeEnum::createEditor()
{
   GuiPopUpMenuCtrl* menu = makeDropDown();
   if (mField && mTarget)
   {
      const U32 target = mTarget->getId();
      // Produces text such as "1200.mode = 1511.getText();1400.inspect(1200);". The field is
      // assigned without applyValue; inspecting the same target again then runs the inspect hooks
      // and refreshes the rows.
      menu->setConsoleCommand(format("%u.%s = %u.getText();%u.inspect(%u);", target, mField->name, menu->getId(),
                                     inspectorId(), target)
                                 .c_str());
   }
   // A field without a table leaves the menu without entries, though it still shows the current
   // value.
   if (mField && mField->table)
      for (S32 i = 0; i < mField->table->size; i++)
         menu->addEntry(mField->table->table[i].label, mField->table->table[i].index);
   return menu;
}

void GuiInspectorTypeEnum::showValue(const char* text)
{
   if (GuiPopUpMenuCtrl* menu = dynamic_cast<GuiPopUpMenuCtrl*>(mEdit.getObject()))
      menu->setText(text);
}

void GuiInspectorTypeEnum::applyValue(const char* value)
{
   if (!mField || !mTarget)
      return;
   // The menu then shows the text as it was passed in, not a value read back from the target.
   mTarget->setDataField(mField->name, nullptr, value);
   showValue(value);
}

const char* GuiInspectorTypeEnum::readValue()
{
   if (!mField || !mTarget)
      return "";
   return mTarget->getDataField(mField->name, nullptr);
}

GuiControl* GuiInspectorTypeGuiProfile::createEditor()
{
   GuiPopUpMenuCtrl* menu = makeDropDown();
   // This replaces the enumeration's direct assignment with a call to the row's own apply, so
   // choosing a profile does not inspect the target again.
   menu->setConsoleCommand(format("%u.apply(%u.getText());", getId(), menu->getId()).c_str());
   std::vector<const char*> names;
   for (SimObject* member : *Sim::getGuiDataGroup())
      if (dynamic_cast<GuiControlProfile*>(member) && member->getName())
         names.push_back(member->getName());
   sortDescending(names);
   // The command reads the chosen text, so the entries need no distinct ids and share 0.
   for (const char* name : names)
      menu->addEntry(name, 0);
   return menu;
}

// ---- check boxes --------------------------------------------------------------------------

GuiControl* GuiInspectorTypeCheckBox::createEditor()
{
   GuiCheckBoxCtrl* box = new GuiCheckBoxCtrl;
   setProfile(box, "InspectorTypeCheckboxProfile");
   box->setText("");
   // The state is set while the box has no command yet, so filling it in cannot call apply.
   box->setScriptValue(readValue());
   if (mTarget)
      nameEditor(box);
   else
      box->registerObject();
   box->setConsoleCommand(format("%u.apply(%u.getValue());", getId(), box->getId()).c_str());
   return box;
}

// ---- text rows with a chooser button ----------------------------------------------------------

GuiControl* GuiInspectorTypeButtonRow::createEditor()
{
   // The base class supplies the text editor and its apply commands. That editor is also what the
   // row returns when the button cannot be registered, so the row still works without a chooser.
   GuiControl* edit = Parent::createEditor();
   GuiButtonCtrl* button = new GuiButtonCtrl;
   button->setConsoleCommand(buttonCommand(readValue()).c_str());
   button->setText("...");
   setProfile(button, "GuiInspectorTypeFileNameProfile");
   if (!button->registerObject())
   {
      // An object that failed to register is not managed by the simulation, so it is deleted
      // directly.
      delete button;
      return edit;
   }
   addObject(button);
   button->resize({mPosition.x + mExtent.x - 26, mPosition.y + 2}, {20, mExtent.y - 4});
   mButton = button;
   return edit;
}

void GuiInspectorTypeButtonRow::layoutEditor()
{
   const F32 d = F32(divider());
   // For a width of 200 and a divider of 60 the editor starts at 59 and is 200 - 58 - 25 = 117
   // wide. Colour rows keep fractions here; other button rows cut the size to whole pixels.
   Point2F extent{mExtent.x - (d - 2) - 25, mExtent.y};
   if (truncatesLayout())
      extent = {F32(S32(extent.x)), F32(S32(extent.y))};
   mEdit->resize({d - 1, 0}, extent);
   // The button is missing while the row is being built without one, or after its registration
   // failed.
   if (mButton)
      mButton->resize({mPosition.x + mExtent.x - 26, 2}, {20, mExtent.y - 4});
}

std::string GuiInspectorTypeFileName::buttonCommand(const char* value)
{
   // The chooser receives the row's apply as callback text, for example "1510.apply". The current
   // value sits inside a string literal, so a path a\b is written as a\\b.
   return format("getLoadFilename(\"*.*\", \"%u.apply\", \"%s\");", getId(), scriptStringBody(value).c_str());
}

std::string GuiInspectorTypeColor::buttonCommand(const char* value)
{
   // A plain colour row has no chooser function and so an empty command; the two derived
   // constructors set one.
   if (!mColorFunction)
      return "";
   return format("%s(\"%s\", \"%u.apply\");", mColorFunction, scriptStringBody(value).c_str(), getId());
}

GuiInspectorTypeColorI::GuiInspectorTypeColorI() { mColorFunction = StringTable::insert("getColorI"); }
GuiInspectorTypeColorF::GuiInspectorTypeColorF() { mColorFunction = StringTable::insert("getColorF"); }

// ---- data blocks --------------------------------------------------------------------------

GuiInspectorDatablockField* GuiInspectorDatablockField::makeFor(const char* className)
{
   GuiInspectorDatablockField* row;
   if (!dStrcmp(className, "ContextDatablock"))
      row = new GuiInspectorContextDatablockField;
   else if (!dStrcmp(className, "FEParticleEmitterData"))
      row = new GuiInspectorFEParticleEmitterDataField;
   else
      row = new GuiInspectorDatablockField;
   // Called on the finished object, so the virtual warningName reports the derived row in a
   // warning.
   row->setClassName(className);
   return row;
}

void GuiInspectorDatablockField::setClassName(const char* className)
{
   // The loop runs while this is null, so an earlier class has to be cleared before a new search.
   // If nothing matches it stays null and candidates returns an empty list.
   mDesiredClass = nullptr;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep && !mDesiredClass; rep = rep->next)
      if (!dStrcasecmp(rep->getClassName(), className))
         mDesiredClass = rep;
   if (!mDesiredClass)
      Con::warnf("%s::setClassName - no class '%s' found!", warningName(), className);
}

bool GuiInspectorDatablockField::isDesired(SimObject* block) const
{
   // Climbing the parent links accepts the desired class itself and classes derived from it.
   for (AbstractClassRep* rep = block->getClassRep(); rep; rep = rep->parent)
      if (rep == mDesiredClass)
         return true;
   return false;
}

void GuiInspectorDatablockField::collect(std::vector<SimObject*>& blocks)
{
   for (SimObject* block : *Sim::getDataBlockGroup())
      blocks.push_back(block);
}

void GuiInspectorContextDatablockField::collect(std::vector<SimObject*>& blocks)
{
   for (SimObject* block : *Sim::getDataBlockGroup())
      if (dynamic_cast<ContextDatablock*>(block))
         blocks.push_back(block);
}

void GuiInspectorFEParticleEmitterDataField::collect(std::vector<SimObject*>& blocks)
{
   SimGroup* group = nullptr;
   // Without that group the menu simply offers no blocks.
   if (!Sim::findObject("FEParticleGroup", group))
      return;
   for (SimObject* block : *group)
      if (dynamic_cast<ParticleEmitterData*>(block))
         blocks.push_back(block);
}

std::vector<const char*> GuiInspectorDatablockField::candidates()
{
   std::vector<const char*> names;
   if (!mDesiredClass)
      return names;
   std::vector<SimObject*> blocks;
   // The virtual collect picks the source and may narrow it; the name and class tests below apply
   // to whatever it returns.
   collect(blocks);
   // Scripts name their data blocks; one without a name has nothing to offer.
   for (SimObject* block : blocks)
      if (block->getName() && isDesired(block))
         names.push_back(block->getName());
   sortDescending(names);
   return names;
}

std::string GuiInspectorDatablockField::commandText(U32 dropDownId)
{
   const U32 target = mTarget ? mTarget->getId() : 0;
   return format("%u.%s = %u.getText();%u.inspect(%u);", target, mField ? mField->name : "", dropDownId,
                 inspectorId(), target);
}

std::string GuiInspectorContextDatablockField::commandText(U32 dropDownId)
{
   const U32 target = mTarget ? mTarget->getId() : 0;
   // The index is the row's own decimal element number.
   return format("%u.setContext(%s, %u.getText());%u.inspect(%u);", target, mFieldArrayIndex ? mFieldArrayIndex : "0",
                 dropDownId, inspectorId(), target);
}

GuiControl* GuiInspectorDatablockField::createEditor()
{
   GuiPopUpMenuCtrl* menu = new GuiPopUpMenuCtrl;
   setProfile(menu, "InspectorTypeEnumProfile");
   if (mTarget)
      nameEditor(menu);
   else
      menu->registerObject();
   menu->setText(readValue());
   // The command contains the menu's id, so it is composed after registration.
   menu->setConsoleCommand(commandText(menu->getId()).c_str());
   for (const char* name : candidates())
      menu->addEntry(name, 0);
   return menu;
}
