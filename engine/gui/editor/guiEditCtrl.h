// GuiEditCtrl: the GUI editor laid over a running screen. See guiEditor.h.
#pragma once

#include <string>
#include <vector>

#include "gui/core/guiControl.h"

class GuiEditCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   enum MouseMode : S32
   {
      Idle = 0,
      Moving = 1,
      Sizing = 2,
      RubberBand = 3,
   };
   enum SizingEdge : S32
   {
      SizeLeft = 1,
      SizeRight = 2,
      SizeTop = 4,
      SizeBottom = 8,
   };
   enum Justification : S32
   {
      AlignLeft = 0,
      AlignCenter = 1,
      AlignRight = 2,
      AlignTop = 3,
      AlignBottom = 4,
      SpaceVertical = 5,
      SpaceHorizontal = 6,
   };

   GuiEditCtrl();
   ~GuiEditCtrl() override;

   /// The awake editor, or none (the tab book and page editor hooks use it).
   static GuiEditCtrl* activeEditor() { return smActiveEditor; }

   // ---- the selection ----
   /// The selected controls in selection order; controls deleted elsewhere are gone from it.
   const std::vector<GuiControl*>& selection();
   GuiControl* getContentControl() const { return mContentControl; }
   GuiControl* getCurrentAddSet() const { return mCurrentAddSet; }
   MouseMode getMouseMode() const { return mMouseMode; }
   S32 getSizingEdges() const { return mSizingEdges; }
   /// Content control and add set; the selection is emptied ("onClearSelected").
   void setRoot(GuiControl* root);
   /// Fires "onClearSelected"; a new add set empties the selection.
   void setCurrentAddSet(GuiControl* addSet);
   /// The entry of other controls' editor hooks: replaces the selection by control.
   void setSelection(GuiControl* control);
   void select(GuiControl* control, bool add);
   void addSelection(GuiControl* control);
   /// Removes the first occurrence.
   void removeSelection(GuiControl* control);
   void clearSelection();
   void addNewCtrl(GuiControl* control);
   void selectAll();
   /// Deletes the selected controls once each, a control below another selected one with it.
   void deleteSelection();
   void moveSelection(const Point2F& delta);
   void justify(S32 mode);
   void bringToFront();
   void pushToBack();
   /// The selected ids, each followed by one space.
   std::string getSelectedText();
   /// Selection files are relative paths without ".." (under the working or user folder).
   static bool isSelectionFileName(const char* fileName);
   void saveSelection(const char* fileName);
   void loadSelection(const char* fileName);
   void setEditing(bool on);
   bool isEditing() const { return mActive; }

   /// The sizing edges of the handle under p for box b (both editor-local); 0 for none.
   static S32 hitTestHandles(const Point2F& p, const RectF& b);
   /// The rubber band's rectangle, editor-local.
   RectF getRubberBandRect() const;
   /// A control's box in editor-local coordinates.
   RectF editorBox(GuiControl* control) const;

   // ---- overrides ----
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override { setUpdate(); }
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   DECLARE_CONOBJECT(GuiEditCtrl);

private:
   void callback(const char* name);
   void callback(const char* name, GuiControl* control);
   /// "onClearSelected" and an empty selection.
   void clearWithCallback();
   /// Appends unless locked, with "onAddSelected" when announce is set.
   void appendUnlessLocked(GuiControl* control, bool announce);
   bool isSelected(GuiControl* control);
   /// "onSelect" with the one selected control, when exactly one is.
   void reportSingle();
   GuiControl* hitControl(const Point2F& point, S32 layer);
   void sizeControl(GuiControl* control, const GuiEvent& event);
   void moveWithAxisLock(const GuiEvent& event, Point2F& delta);
   void drawHandles(const RectF& box, const ColorI& outline, const ColorI& handle);
   void spaceEvenly(bool vertical, const RectF& bounds, F32 sum);
   bool findCursors();

   std::vector<SimObjectPtr<GuiControl>> mSelection;
   std::vector<GuiControl*> mSelectionView;
   SimObjectPtr<GuiControl> mCurrentAddSet;
   SimObjectPtr<GuiControl> mContentControl;
   Point2F mLastMousePos{0, 0};
   Point2F mSelectionAnchor{0, 0};
   Point2F mDragBeginPoint{-1, -1};
   /// Each selected control's position at the press that started a move.
   struct DragStart
   {
      SimObjectPtr<GuiControl> control;
      Point2F position;
   };
   std::vector<DragStart> mDragBeginPoints;
   enum CursorSlot
   {
      DefaultCursorSlot,
      LeftRightCursorSlot,
      UpDownCursorSlot,
      NWSECursorSlot,
      NESWCursorSlot,
      MoveCursorSlot,
      CursorCount
   };
   SimObjectPtr<GuiCursor> mCursors[CursorCount];
   MouseMode mMouseMode = Idle;
   S32 mSizingEdges = 0;

   /// The awake editor, also for the controls below the editor folder (gui/core/guiEditorLink.h).
   static void setActiveEditor(GuiEditCtrl* editor);
   static GuiEditCtrl* smActiveEditor;
};
