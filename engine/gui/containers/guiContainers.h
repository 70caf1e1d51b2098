// The containers of the GUI: layouts, the cell-grid base, windows, tab
// books, frame sets, panes and panels.
//
// Concepts:
// - GuiArrayCtrl (guiArrayCtrl.h) is the base of every control that shows a
//   grid of equal cells with optional column and row headers, one selected
//   cell and one under the mouse; subclasses draw the cells.
// - GuiScrollCtrl (guiScrollCtrl.h) shows a window onto its first child (the
//   content) with scroll bars skinned from its profile's bitmap array; other
//   controls ask their scroll parent to show a rectangle (scrollRectVisible).
//   The scroll position is derived from where the child is.
// - GuiStackControl (guiStackControl.h) lines its children up one after
//   another and sizes itself to the line.
// - GuiControlArrayControl and GuiRadialArrayCtrl (guiControlArrayControl.h)
//   place their children in a table or on a circle when they are resized.
// - GuiGridCtrl (guiGridCtrl.h) lays its visible children out in equal cells,
//   growing along one axis when asked; GuiPanCtrl (guiPanCtrl.h) pans its
//   first child with buttons in its border band.
// - Backgrounds of the grid and the pan control share one drawing rule
//   (guiBackground.h): stretched, as a border or tiled, tinted by a colour.
// - GuiWindowCtrl (guiWindowCtrl.h) is a skinned window moved by its title
//   bar, sized by its right and bottom edges, minimised into a row of slots
//   along its parent's bottom; GuiTabBookCtrl (guiTabBookCtrl.h) shows one of
//   its GuiTabPageCtrl pages, one tab each; GuiFrameSetCtrl
//   (guiFrameSetCtrl.h) is a grid of frames with draggable dividers;
//   GuiPaneControl (guiPaneControl.h) a collapsible header over one child;
//   GuiPanelCtrl (guiPanelCtrl.h) a nine-piece skin around its children,
//   shared through GuiPanelTemplate profiles. The window and the page are
//   texts (GuiTextCtrl, gui/controls) whose text is their title. Tab inside
//   a window or page stays there; Control+Tab moves between them.
//
// Rules: layout containers re-lay out their children on wake, on resize and
// when a child is added; a layout never re-enters itself through the
// children it moves (moving a child keeps its extent, which notifies nobody).
#pragma once

#include "gui/containers/guiArrayCtrl.h"
#include "gui/containers/guiBackground.h"
#include "gui/containers/guiControlArrayControl.h"
#include "gui/containers/guiGridCtrl.h"
#include "gui/containers/guiPanCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/containers/guiStackControl.h"
#include "gui/containers/guiFrameSetCtrl.h"
#include "gui/containers/guiPaneControl.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/containers/guiTabBookCtrl.h"
#include "gui/containers/guiWindowCtrl.h"
