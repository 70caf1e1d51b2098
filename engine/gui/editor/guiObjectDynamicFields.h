// The inspector's last group: the target's dynamic fields, one row each,
// with a rename editor, a delete button and an "Add Field" label.
#pragma once

#include "gui/editor/guiObjectFields.h"

class GuiInspectorDynamicField;

/// Reports the class GuiInspectorGroup (it has no class record of its own).
class GuiInspectorDynamicGroup : public GuiInspectorGroup
{
   typedef GuiInspectorGroup Parent;

public:
   using GuiInspectorGroup::GuiInspectorGroup;

   /// The target's entry of that name, ignoring case; none without a target.
   virtual SimFieldDictionaryEntry* findDictionaryEntry(const char* name);
   virtual GuiInspectorDynamicField* findDynamicRow(const char* name);

   /// Sets "NewDynamicField" to "Default Value" and adds its row.
   void addDynamicField();

   S32 expandedHeight() override;
   /// Always rebuilds the rows.
   bool buildFields() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;

private:
   /// k of the label's place: floor((indent - font height) / 2).
   F32 labelInset() const;
};

class GuiInspectorDynamicField : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   GuiInspectorDynamicField();
   GuiInspectorDynamicField(GuiInspectorDynamicGroup* group, SimObject* target, SimFieldDictionaryEntry* entry);

   /// Field names scripts are built from: identifiers only.
   static bool isFieldIdentifier(const char* name);

   /// Moves the value to newName (an identifier) and drops the old field.
   void renameField(const char* newName);
   GuiControl* getRenameEditor() const { return mRenameEdit; }
   GuiControl* getDeleteButton() const { return mDeleteButton; }
   /// Rows of names that are no identifiers show their value only.
   bool isReadOnly() const { return !isFieldIdentifier(mEntryName); }

   bool onAdd() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   const char* fieldName() override { return mEntryName ? mEntryName : ""; }
   /// The editor's text, escapes collapsed, into the dictionary; empty removes the field.
   void applyValue(const char* value) override;
   const char* readValue() override;

   DECLARE_CONOBJECT(GuiInspectorDynamicField);

private:
   void createRenameEditor();
   void layoutRenameEditor();
   /// The value editor writes straight into the named field.
   void setValueCommands();

   /// The entry is held by its name: an entry goes when its field is emptied.
   StringTableEntry mEntryName = nullptr;
   SimObjectPtr<GuiControl> mRenameEdit;
   SimObjectPtr<GuiControl> mDeleteButton;
};
