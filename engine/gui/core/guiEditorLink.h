// The link from controls to the GUI editor above them: the awake editor
// fills it (gui/editor/guiEditCtrl.h), so the tab book and page editor
// hooks can hand it a selection without knowing the editor's class.
#pragma once

class GuiControl;

namespace GuiEditorLink
{
struct Link
{
   /// The awake editor, or none.
   GuiControl* editor = nullptr;
   /// The editor's current add set.
   GuiControl* (*addSet)(GuiControl* editor) = nullptr;
   /// The editor's selection entry: the selection becomes control.
   void (*setSelection)(GuiControl* editor, GuiControl* control) = nullptr;
};

/// The process's one link (main thread).
Link& active();
/// Hands control to the awake editor's selection; nothing without one.
void select(GuiControl* control);
/// The awake editor's add set, or none.
GuiControl* addSet();
} // namespace GuiEditorLink
