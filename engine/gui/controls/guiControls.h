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
//
// Rules: main thread only; a control holds its profile's font while awake
// (and after a setText), so drawing and measuring never reload it.
#pragma once

#include "gui/controls/guiTextCtrl.h"
