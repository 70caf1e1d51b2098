// The GUI widgets: the controls screens are made of, built on the GUI core
// (gui/core/guiCore.h) and, for the ticking ones, gui/shiny/guiShiny.h.
//
// Concepts:
// - Text. GuiTextCtrl (guiTextCtrl.h) is the one-line label and the base of
//   every control that shows one text in its profile's font. The text lives
//   in a fixed buffer of TextMax characters; it can come from the `text`
//   field, from a language table by an id held in a console variable
//   (`textID`), or follow a bound console variable. A profile with
//   `autoSizeWidth` / `autoSizeHeight` sizes the control to its text.
//   GuiTextFadeCtrl (guiTextFadeCtrl.h) is a tick control with the same text
//   (the shared steps are in guiTextSteps.h) whose alpha falls to nothing
//   over `fadeTime` seconds after setFadeTime, when it hides itself.
// - Buttons. GuiButtonBaseCtrl (guiButtonBaseCtrl.h) is the button core:
//   press by mouse (a drag out and back in keeps the press), Return or Space,
//   or an accelerator; a click changes the state of its `buttonType` (push,
//   toggle, radio: a radio switches off the others of its `groupNum` among
//   its siblings), calls "onClick" and runs `Command`; the profile's three
//   sounds play on hover, press and activation. Drawn kinds: GuiButtonCtrl
//   and GuiBorderButtonCtrl (guiButtonCtrl.h), GuiCheckBoxCtrl and
//   GuiRadioCtrl (guiCheckBoxCtrl.h; `useInactiveState` adds a third state,
//   -1), GuiBitmapButtonCtrl and GuiBitmapButtonTextCtrl
//   (guiBitmapButtonCtrl.h: four state images found from one name by the
//   suffixes "_n", "_h", "_d", "_i"), GuiButtonExCtrl (guiButtonExCtrl.h:
//   one strip texture laid out by a GuiButtonExTemplate).
// - Bitmaps. GuiBitmapCtrl (guiBitmapCtrl.h) draws one texture tiled, cut,
//   flipped, tinted and blended (the options in guiBitmapBlit.h, shared with
//   the bitmap buttons) and turned by one of six spin drivers.
//   GuiBackgroundCtrl and GuiBitmapBorderCtrl (guiBitmapBorderCtrl.h) are a
//   plain container and an eight-piece frame.
// - Values. GuiColorPickerCtrl (guiColorPickerCtrl.h) draws one of nine
//   colour fields and reads the colour under its selector back from the
//   frame. GuiLevelCtrl (guiLevelCtrl.h) is a level meter that doubles as a
//   volume setter; GuiSliderCtrl (guiSliderCtrl.h) a slider with tick marks,
//   Shift snapping and its value mirrored into `Variable`. A range of no
//   length puts both at its start.
// - guiWidgetSupport.h holds the steps several widgets share: the profile's
//   sounds, running a command with "$ThisControl", hover state, ranges,
//   bitmap names (a name too long for its suffix is refused, never cut) and
//   colour channels (clamped before they become bytes).
//
// Rules: main thread only; a control holds its profile's font while awake
// (and after a setText), so drawing and measuring never reload it.
#pragma once

#include "gui/controls/guiBitmapBorderCtrl.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiButtonBaseCtrl.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiButtonExCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/controls/guiColorPickerCtrl.h"
#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextFadeCtrl.h"
