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
//   GuiBubbleTextCtrl (guiBubbleTextCtrl.h) is a label whose click opens a
//   speech bubble (its text as markup) that the next click closes.
// - Text editing. GuiTextEditCtrl (guiTextEditCtrl.h) keeps its edit text in
//   UTF-16 apart from the label buffer; positions are UTF-16 indexes. Keys
//   go through one handler in a fixed order (Backspace, Shift, Ctrl with its
//   table of aliases, plain keys, typing); one undo slot swaps with the
//   text; entered lines go to a history of historySize lines (0..1000,
//   fixed when added). A password is drawn masked, never copied, kept in
//   the history or interned, and its undo copy is wiped at sleep. Paste
//   strips markup and cuts to maxLength only. GuiTextEditSliderCtrl
//   (guiTextEditSliderCtrl.h) holds a number in a range shown through
//   `format` (a literal text with one float conversion; anything else
//   falls back to "%3.2f"), stepped by arrows that speed up while held.
// - Markup. GuiMLTextCtrl (guiMLTextCtrl.h) lays out UTF-16 text written in
//   a tag language (one table in guiMLTextLayout.cpp drives the layout and
//   the stripper): styles stack, pieces flow past bitmaps (the blockers,
//   ending with a sentinel at the right edge), margins, tabs, clip with
//   "...", justification and line tags. The layout's records live in kept
//   vectors, so a reflow after the first allocates nothing; fonts and
//   bitmaps are cached until sleep. Font and bitmap names from markup must
//   be relative names of [A-Za-z0-9 _./-] without "..". Links report their
//   target to "onURL" as data; "gamelink" targets are drawn without an
//   underline. GuiMLTextEditCtrl (guiMLTextEditCtrl.h) edits the markup as
//   plain text. guiColorText.h draws text with its colour codes.
// - The message log. MessageVector (messageVector.h) holds tagged lines and
//   tells its spectators of each insertion and deletion (a new spectator
//   hears every line as inserted). GuiMessageVectorCtrl
//   (guiMessageVectorCtrl.h) is one: it wraps each line (every cut takes at
//   least a character), indents continuation lines, marks links of its
//   `allowedMatches` schemes and reports clicks on them to
//   "urlClickCallback" as data, and follows the bottom of its scroll parent.
// - Raw input. GuiInputCtrl (guiInputCtrl.h) captures input from wake to
//   sleep and reports the next press or modifier release by device and
//   input name ("onInputEvent"); GuiMouseEventCtrl reports every mouse event
//   with its modifiers ("$EventModifier::" globals), point and clicks.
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
// - Lists. GuiTextListCtrl (guiTextListCtrl.h) is a one-column grid of
//   rows, each a script id, a text whose tabs separate columns drawn at the
//   `columns` offsets, and an active flag. The keys move the selected row
//   without reporting; a click or setSelectedRow reports "onSelect" and runs
//   `Command`. Each row's width is kept, so a change measures one row.
//   GuiPopUpMenuCtrl (guiPopUpCtrl.h) shows its chosen entry; opening it
//   builds a list (GuiPopUpTextListCtrl) in a scroll control on a
//   screen-wide background (GuiPopUpBackgroundCtrl) pushed on dialog layer
//   99, below the control, below with a scroll bar, or above it in reverse
//   order as the screen allows. Closing (a click, Return, Escape, a click
//   outside) deletes the three and reports "onSelect" or "onCancel".
//   GuiListBoxCtrl (guiListBoxCtrl.h) draws its own rows of items with
//   comments and colour swatches; Ctrl and Shift clicks build multiple
//   selections, kept most recent first. ListText (guiListText.h) holds the
//   text routines the lists share.
// - Trees. GuiTreeViewCtrl (guiTreeViewCtrl.h) keeps items in a table by id
//   and links (parent, first child, siblings), plain ones with a text and
//   value and object ones mirroring simulation objects: an expanded set
//   builds its members' items, and moving or deleting object items moves or
//   deletes the objects. The visible rows are rebuilt after every change and
//   every refreshRate + 1 frames; the selection is kept as item and id lists
//   that survive the rebuilds. Rows draw from 13 pieces of the profile's
//   bitmap array and an icon table; selected items drag onto, above or
//   below rows.
// - guiWidgetSupport.h holds the steps several widgets share: the profile's
//   sounds, running a command with "$ThisControl", hover state, ranges,
//   bitmap names (a name too long for its suffix is refused, never cut),
//   colour channels (clamped before they become bytes), UTF-8 cuts (always
//   on a whole character) and script callbacks that may delete their control.
//
// Rules: main thread only; a control holds its profile's font while awake
// (and after a setText), so drawing and measuring never reload it. A list's
// callbacks may change the list: handlers look items up again afterwards.
#pragma once

#include "gui/controls/guiBitmapBorderCtrl.h"
#include "gui/controls/guiBubbleTextCtrl.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiButtonBaseCtrl.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiButtonExCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/controls/guiColorPickerCtrl.h"
#include "gui/controls/guiColorText.h"
#include "gui/controls/guiInputCtrl.h"
#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiMLTextEditCtrl.h"
#include "gui/controls/guiMessageVectorCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/controls/guiTextEditSliderCtrl.h"
#include "gui/controls/guiTextFadeCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "gui/controls/messageVector.h"
