// The GUI widgets: the controls screens are made of, built on the GUI core
// (gui/core/guiCore.h).
//
// Concepts:
// - GuiTextCtrl (guiTextCtrl.h) is the one-line label and the base of every
//   control that shows one text in its profile's font. The text lives in a
//   fixed buffer of TextMax characters; it can come from the `text` field,
//   from a language table by an id held in a console variable (`textID`), or
//   follow a bound console variable. A profile with `autoSizeWidth` /
//   `autoSizeHeight` sizes the control to its text on every change.
// - GuiTextListCtrl (guiTextListCtrl.h) is a one-column grid of rows, each a
//   script id, a text whose tabs separate columns drawn at the `columns`
//   offsets, and an active flag. The keys move the selected row without
//   reporting; a click or setSelectedRow reports "onSelect" and runs
//   `Command`. Each row's width is kept, so a change measures one row.
// - GuiPopUpMenuCtrl (guiPopUpCtrl.h) shows its chosen entry; opening it
//   builds a list (GuiPopUpTextListCtrl) in a scroll control on a
//   screen-wide background (GuiPopUpBackgroundCtrl) pushed on dialog layer
//   99, below the control, below with a scroll bar, or above it in reverse
//   order as the screen allows. Closing (a click, Return, Escape, a click
//   outside) deletes the three and reports "onSelect" or "onCancel".
// - GuiListBoxCtrl (guiListBoxCtrl.h) draws its own rows of items with
//   comments and colour swatches; Ctrl and Shift clicks build multiple
//   selections, kept most recent first.
// - GuiTreeViewCtrl (guiTreeViewCtrl.h) keeps items in a table by id and
//   links (parent, first child, siblings), plain ones with a text and value
//   and object ones mirroring simulation objects: an expanded set builds its
//   members' items, and moving or deleting object items moves or deletes
//   the objects. The visible rows are rebuilt after every change and every
//   refreshRate + 1 frames; the selection is kept as item and id lists that
//   survive the rebuilds. Rows draw from 13 pieces of the profile's bitmap
//   array and an icon table; selected items drag onto, above or below rows.
// - ListText (guiListText.h) holds the text routines the lists share;
//   playProfileSound (guiControlSound.h) plays a profile's sound event.
//
// Rules: main thread only; a control holds its profile's font while awake
// (and after a setText), so drawing and measuring never reload it. A list's
// callbacks may change the list: handlers look items up again afterwards.
#pragma once

#include "gui/controls/guiListBoxCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"
