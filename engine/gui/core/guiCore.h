// The GUI core: the retained-mode user interface the game's screens are built from.
//
// Concepts:
// - GuiControl (guiControl.h) is the base of every control. A control is a
//   SimGroup that owns its child controls; list order is drawing order (the
//   last child is on top) and the reverse of hit-testing order. Geometry is
//   float: Position in the parent's coordinates, Extent and MinExtent; the
//   sizing rules (HorizSizing, VertSizing) move and stretch a child when its
//   parent changes size.
// - Lifecycle: registered controls wait asleep in "GuiGroup"; joining a tree
//   under the canvas wakes them (children first), leaving puts them to sleep.
//   An awake control holds one use of its profile.
// - GuiControlProfile (guiTypes.h) is the look and behaviour many controls
//   share; its font and skin load at the first use and go with the last. The
//   skin may be cut into a bitmap array of pieces separated by the colour of
//   its top-left pixel, which the default drawing (guiDefaultControlRender.h)
//   uses for nine-piece frames and three-piece bars. GuiCursor is a cursor
//   bitmap with its hot spot. TypeGuiProfile is the field type of profiles.
// - GuiCanvas (guiCanvas.h) is the one root, named "Canvas": child 0 is the
//   content, the children after it dialogs on numbered layers. It routes
//   input (keys to the first responder, the keyboard focus, recorded as a
//   chain of first responders from the canvas down; mouse events to the
//   control under the pointer or the one that captured the mouse) and draws
//   a frame: the picture is swapped at the start of the next frame, and only
//   what lies in the union of the last three frames' update regions is drawn.
// - Controls report to scripts through script callbacks on themselves and run
//   their `Command` text with "$ThisControl" set to their id. Saved GUI files
//   are the scripts that build the tree (write: CRLF lines, three-space
//   indentation, fields in registration order, every special character
//   escaped). GUI definitions with commands are run only from the local data
//   folders and archives, never from anything downloaded.
//
// Rules: main thread only; drawing needs the GL context (tests use the
// recording GL table); controls never free each other directly.
#pragma once

#include "gui/core/guiCanvas.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/core/guiTSControl.h"
#include "gui/core/guiTypes.h"
