// The layout containers of the GUI and the cell-grid base.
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
