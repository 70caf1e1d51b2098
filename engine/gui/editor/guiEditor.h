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
// - The menu bar (guiMenuBar.h): GuiMenuBar holds menus, items and submenu
//   items named by text or id, lays them out in a strip, registers the
//   items' accelerator keys and reports picks to script callbacks; opening a
//   menu pushes a drop-down (guiMenuDropDown.h) one dialog layer above the
//   bar: a background covering the canvas, a frame and a GuiMenuTextListCtrl,
//   and a second such set for a submenu. Every way out goes through
//   GuiMenuBar::closeMenu. The bar's profile must be modal and take the
//   keyboard focus (the lists use it).
// - The file pickers (guiDirectoryBrowsers.h): GuiDirectoryFileListCtrl lists
//   a folder's files by a wildcard filter, GuiDirectoryTreeCtrl its folders,
//   loaded as they open. Both see the working folder and the user folder as
//   one tree of relative paths and take no path outside it.
// - The mission editor's pieces: CreatorTree (creatorTree.h), the palette of
//   object creators; EditManager (editManager.h), the editing mode while
//   awake (counted, so several may be awake) with ten camera bookmarks;
//   CellGroup, an object naming a mission file.
// - The script debugger's source pane (dbgFileView.h): DbgFileView shows a
//   script file with break marks and the stopped-at line, searches it and
//   reports the variable under the pointer.
// - The shape viewer (showTSShape.h, showTSCtrl.h): one program-wide viewer
//   state (camera, orbit, light, background table), ShowTSShape, the shown
//   shape with its threads in the set "showSet", the show* console
//   functions and a panel of ordinary controls found by name; ShowTSCtrl
//   draws the client scene from the viewer's camera and turns Alt-held mouse
//   input into camera motion. The game starts and runs it through
//   gDeveloperTools (game/startupServices.h).
// - ODETestObj (odeTestObj.h): a capsule body in the physics world that
//   keeps itself upright; spawnOdeTestObjs drops a handful around the player.
// - GuiGraphCtrl (guiGraphCtrl.h): six rolling plots of 200 values, drawn as
//   points, lines, filled areas or bars, fed directly or from a console
//   variable sampled while drawn.
// - The playtest and file-access logs (playtestLog.h): XML records of a run
//   and the compiled scripts it read, written by replacing the whole file.
//
// Rules: main thread only. Selection files are relative paths without ".."
// (a load runs the file as script). Generated script texts quote values
// with their escapes expanded and take field names only when they are
// identifiers, so no value or name becomes code.
#pragma once

#include "gui/editor/guiConsoleControls.h"
#include "gui/editor/guiEditCtrl.h"
#include "gui/editor/guiEditorRuler.h"
#include "gui/editor/guiObjectFields.h"
#include "gui/editor/guiObjectDynamicFields.h"
#include "gui/editor/guiObjectFieldTypes.h"
#include "gui/editor/guiFilterCtrl.h"
#include "gui/editor/guiMenuBar.h"
#include "gui/editor/guiMenuDropDown.h"
#include "gui/editor/guiDirectoryBrowsers.h"
#include "gui/editor/creatorTree.h"
#include "gui/editor/editManager.h"
#include "gui/editor/dbgFileView.h"
#include "gui/editor/guiGraphCtrl.h"
#include "gui/editor/odeTestObj.h"
#include "gui/editor/playtestLog.h"
#include "gui/editor/showTSCtrl.h"
#include "gui/editor/showTSShape.h"
