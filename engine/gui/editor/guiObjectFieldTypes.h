// The inspector's rows by field type: drop-downs for enumerations, profiles
// and data blocks, a check box for flags, and text rows with a "..." button
// for file names and colours. See guiEditor.h.
#pragma once

#include <string>
#include <vector>

#include "gui/controls/guiPopUpCtrl.h"
#include "gui/editor/guiObjectFields.h"

/// Writes value into a script string literal's body: every quote and
/// backslash escaped, so the literal can never end early.
std::string scriptStringBody(const char* value);

class GuiInspectorTypeEnum : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   GuiControl* createEditor() override;
   void showValue(const char* text) override;
   /// Sets the field by name, without index and without the inspect hooks.
   void applyValue(const char* value) override;
   const char* readValue() override;

   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeEnum);

protected:
   /// The drop-down with the profile and the current value, named.
   GuiPopUpMenuCtrl* makeDropDown();
};

/// The names of the profiles in "GuiDataGroup", Z before A.
class GuiInspectorTypeGuiProfile : public GuiInspectorTypeEnum
{
   typedef GuiInspectorTypeEnum Parent;

public:
   GuiControl* createEditor() override;

   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeGuiProfile);
};

class GuiInspectorTypeCheckBox : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   GuiControl* createEditor() override;

   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeCheckBox);
};

/// A text row with a button that runs a chooser script on the current value.
class GuiInspectorTypeButtonRow : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   GuiControl* createEditor() override;
   GuiControl* getButton() const { return mButton; }

   DECLARE_CONOBJECT(GuiInspectorTypeButtonRow);

protected:
   /// The button's command for the current value.
   virtual std::string buttonCommand(const char* value) { return ""; }
   virtual bool truncatesLayout() const { return true; }
   void layoutEditor() override;

   SimObjectPtr<GuiControl> mButton;
};

class GuiInspectorTypeFileName : public GuiInspectorTypeButtonRow
{
   typedef GuiInspectorTypeButtonRow Parent;

public:
   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeFileName);

protected:
   std::string buttonCommand(const char* value) override;
};

class GuiInspectorTypeColor : public GuiInspectorTypeButtonRow
{
   typedef GuiInspectorTypeButtonRow Parent;

public:
   StringTableEntry mColorFunction = nullptr;

   DECLARE_CONOBJECT(GuiInspectorTypeColor);

protected:
   std::string buttonCommand(const char* value) override;
   bool truncatesLayout() const override { return false; }
};

class GuiInspectorTypeColorI : public GuiInspectorTypeColor
{
   typedef GuiInspectorTypeColor Parent;

public:
   GuiInspectorTypeColorI();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeColorI);
};

class GuiInspectorTypeColorF : public GuiInspectorTypeColor
{
   typedef GuiInspectorTypeColor Parent;

public:
   GuiInspectorTypeColorF();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiInspectorTypeColorF);
};

/// A drop-down of the data blocks of one class (and classes derived from it).
class GuiInspectorDatablockField : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   /// The row for a data-block type of that class name.
   static GuiInspectorDatablockField* makeFor(const char* className);
   /// The desired class, found ignoring case; a warning when there is none.
   void setClassName(const char* className);
   AbstractClassRep* getDesiredClass() const { return mDesiredClass; }
   /// The candidates' names, Z before A.
   std::vector<const char*> candidates();

   GuiControl* createEditor() override;

   DECLARE_CONOBJECT(GuiInspectorDatablockField);

protected:
   virtual const char* warningName() const { return "GuiInspectorDatablockField"; }
   /// The data blocks offered before the class test.
   virtual void collect(std::vector<SimObject*>& blocks);
   virtual std::string commandText(U32 dropDownId);
   bool isDesired(SimObject* block) const;

   AbstractClassRep* mDesiredClass = nullptr;
};

/// Context slots: choosing calls the target's setContext with the row's index.
class GuiInspectorContextDatablockField : public GuiInspectorDatablockField
{
   typedef GuiInspectorDatablockField Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorContextDatablockField);

protected:
   const char* warningName() const override { return "GuiInspectorContextDatablockField"; }
   void collect(std::vector<SimObject*>& blocks) override;
   std::string commandText(U32 dropDownId) override;
};

/// Screen particle emitters: the blocks in the group "FEParticleGroup".
class GuiInspectorFEParticleEmitterDataField : public GuiInspectorDatablockField
{
   typedef GuiInspectorDatablockField Parent;

public:
   DECLARE_CONOBJECT(GuiInspectorFEParticleEmitterDataField);

protected:
   const char* warningName() const override { return "GuiInspectorFEParticleEmitterDataField"; }
   void collect(std::vector<SimObject*>& blocks) override;
};
