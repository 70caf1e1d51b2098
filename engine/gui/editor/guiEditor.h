// The developer tools for content authors: controls scripts lay over a
// running game to change its screens and objects while it runs.
//
// Concepts:
// - The console screen (guiConsoleControls.h): GuiConsoleEditCtrl is the
//   input line (Tab completes console names, the page keys scroll a scroll
//   control of its group); GuiConsoleTextCtrl shows a script expression's
//   value, evaluated before every frame.
// - The GUI editor (guiEditCtrl.h): GuiEditCtrl lies over the content control
//   (the screen being edited) and, in edit mode (its Active flag), takes the
//   mouse and keys: it keeps a selection among the children of its current
//   add set, moves (Shift locks the axis until the pointer travels 10
//   pixels), sizes by eight handles, aligns and spaces, reorders, deletes,
//   and saves and loads selections as scripts creating a SimSet named
//   "guiClipboard". Every selection change is reported to script callbacks
//   on the editor. The selection holds notify references: a control deleted
//   elsewhere drops out of it. GuiEditorRuler draws tick marks following a
//   scroll control; GuiControlListPopUp lists the creatable control classes.
//
// Rules: main thread only. Selection files are relative paths without ".."
// (a load runs the file as script). Generated script texts quote values
// with their escapes expanded and take field names only when they are
// identifiers, so no value or name becomes code.
#pragma once

#include "gui/editor/guiConsoleControls.h"
#include "gui/editor/guiEditCtrl.h"
#include "gui/editor/guiEditorRuler.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorDynamicField.h"
#include "gui/editor/guiInspectorTypes.h"
#include "gui/editor/guiFilterCtrl.h"
