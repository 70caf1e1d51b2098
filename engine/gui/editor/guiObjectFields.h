// The object inspector: GuiInspector, its groups and its rows. See guiEditor.h.
#pragma once

#include <vector>

#include "gui/containers/guiStackControl.h"
#include "gui/shiny/guiTickCtrl.h"

class GuiInspector;
class GuiInspectorGroup;

/// One row: a caption column (35 percent of the width) and an editor
/// control writing the field back. The plain row edits the text.
class GuiInspectorField : public GuiControl
{
   typedef GuiControl Parent;

public:
   typedef AbstractClassRep::Field Field;
   static constexpr F32 CaptionPercent = 35;

   GuiInspectorField();
   GuiInspectorField(GuiInspectorGroup* group, SimObject* target, const Field* field);

   // ---- the row's own virtual operations, in their fixed order ----
   virtual void bindTarget(SimObject* target) { mTarget = target; }
   virtual void bindGroup(GuiInspectorGroup* group) { mGroup = group; }
   /// With an index the caption is the field name followed by it.
   virtual void bindField(const Field* field, const char* arrayIndex);
   /// The editor control, registered and named; none fails the row.
   virtual GuiControl* createEditor();
   /// Shows text in a text editor (other editors stay as they are).
   virtual void showValue(const char* text);
   /// The field name and index ("" without a field).
   virtual const char* fieldName();
   /// Writes the value into the field between the target's inspect hooks.
   virtual void applyValue(const char* value);
   /// The field's value, "" without field or target.
   virtual const char* readValue();

   StringTableEntry getCaption() const { return mCaption; }
   GuiControl* getEditor() const { return mEdit; }
   SimObject* getTarget() const { return mTarget; }
   GuiInspectorGroup* getInspectorGroup() const { return mGroup; }
   /// The caption column's width: floor(0.35 x width).
   S32 divider() const;
   /// Registers an editor control under "IE_<class>_<target id>_Field".
   void nameEditor(GuiControl* editor);
   /// The id of the row's inspector, 0 without one.
   U32 inspectorId() const;

   bool onAdd() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiInspectorField);

protected:
   /// Lays the editor out beside the caption.
   virtual void layoutEditor();
   /// The caption and value boxes, drawn bordered and filled.
   void renderBoxes(Point2F offset);

   StringTableEntry mCaption;
   GuiInspectorGroup* mGroup = nullptr;
   SimObjectPtr<SimObject> mTarget;
   const Field* mField = nullptr;
   StringTableEntry mFieldArrayIndex = nullptr;
   SimObjectPtr<GuiControl> mEdit;
};

/// A captioned group that rolls open and shut, holding a stack of rows for
/// the fields of one class-field group ("General": those outside every group).
class GuiInspectorGroup : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   StringTableEntry mCaption; ///< "Caption"

   GuiInspectorGroup();
   GuiInspectorGroup(SimObject* target, const char* caption, GuiInspector* inspector);

   // ---- the group's own virtual operations, in their fixed order ----
   virtual S32 expandedHeight();
   /// The typed row for a console type, or none (a plain row then).
   virtual GuiInspectorField* createFieldEditor(S32 typeId);
   virtual GuiInspectorField* findFieldRow(const char* name);
   /// Makes missing rows and refreshes existing ones; false without a target.
   virtual bool buildFields();

   /// Starts a roll towards height h (nothing while one runs or at h).
   void animateToHeight(S32 h);
   bool isExpanded() const { return mExpanded; }
   bool isAnimating() const { return mAnimating; }
   F32 getHeaderHeight() const { return mHeaderHeight; }
   F32 getIndent() const { return mIndent; }
   GuiStackControl* getStack() const { return mStack; }
   GuiInspector* getInspector() const;
   SimObject* getTarget() const { return mTarget; }
   /// The rows, in creation order (rows deleted elsewhere are gone).
   const std::vector<GuiInspectorField*>& rows();

   bool onAdd() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void processTick() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiInspectorGroup);

protected:
   /// Registers a new row (a failed one is deleted) and stacks it; false when it failed.
   bool adoptRow(GuiInspectorField* row);
   /// Makes a row for field (element index or none), typed when the type has an editor.
   bool makeRow(const AbstractClassRep::Field* field, const char* index);
   /// A row of the name exists: refresh it, true; else false.
   bool refreshRow(const char* name);
   /// The height after a build: expanded height, or the header when empty.
   void fitHeight();

   F32 mIndent = 18;
   F32 mHeaderHeight = 18;
   bool mExpanded = true;
   bool mAnimating = false;
   bool mCollapsing = true;
   S32 mTargetHeight = 18;
   S32 mStep = 1;
   SimObjectPtr<SimObject> mTarget;
   SimObjectPtr<GuiInspector> mInspector;
   std::vector<SimObjectPtr<GuiInspectorField>> mRows;
   std::vector<GuiInspectorField*> mRowView;
   SimObjectPtr<GuiStackControl> mStack;
};

/// The vertical stack of groups showing one object's fields.
class GuiInspector : public GuiStackControl
{
   typedef GuiStackControl Parent;

public:
   GuiInspector();
   ~GuiInspector() override;

   /// Builds the groups for object, or refreshes them when it is the target already.
   void inspectObject(SimObject* object);
   /// Deletes every group (the target stays).
   void clearGroups();
   void uninspect();
   SimObject* getInspectObject() const { return mTarget; }
   /// The groups, in creation order.
   const std::vector<GuiInspectorGroup*>& groups();
   GuiInspectorGroup* findGroup(const char* caption);

   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;

   DECLARE_CONOBJECT(GuiInspector);

private:
   bool addGroup(GuiInspectorGroup* group);

   std::vector<SimObjectPtr<GuiInspectorGroup>> mGroups;
   std::vector<GuiInspectorGroup*> mGroupView;
   SimObjectPtr<SimObject> mTarget;
};
