// The key-name table and the input record constructors.
#include "platform/platformInput.h"

#include "platform/platform.h"

// The Event base receives the type tag and the size of the whole InputEvent, not that of the base
// alone. The size follows by itself when a field is added, but the new field needs its own entry
// in this list. The padding bytes are zeroed by name because they would otherwise hold leftover
// memory, which would show up wherever the record is copied or compared as raw bytes.
InputEvent::InputEvent() : Event{InputEventType, sizeof(InputEvent)}, deviceIndex(0), value(0.0f), deviceType(0),
   objectType(0), character(0), objectCode(0), action(0), modifiers(0), padding{0, 0}
{
}

// Builds a complete input record from its parts, storing the values without checking or clamping
// them. Mind the argument order: the parameters are plain numbers, so swapped arguments still
// compile and are converted silently. A deviceIndex of 65537 passed as the 16-bit deviceType, for
// instance, would arrive as 1.
InputEvent InputEvent::make(U16 deviceType, U32 deviceIndex, U16 objectType, U16 objectCode, U8 action, F32 value,
                            U8 modifiers)
{
   // Starting from the default constructor supplies the type tag, the size and the zeroed padding.
   // character is not a parameter and stays 0, so a caller that has a typed character sets it on
   // the returned event.
   InputEvent event;
   event.deviceType = deviceType;
   event.deviceIndex = deviceIndex;
   event.objectType = objectType;
   event.objectCode = objectCode;
   event.action = action;
   event.value = value;
   event.modifiers = modifiers;
   // Returned by value, so the caller owns its copy and nothing has to be freed.
   return event;
}

// Follows the same scheme as InputEvent: type tag, size of the full record, and everything else
// zero including the padding. A default event reads as a move to position 0, 0, with nothing to
// mark the position as unset, so the creator has to fill in xPos and yPos.
MouseMoveEvent::MouseMoveEvent() : Event{MouseMoveEventType, sizeof(MouseMoveEvent)}, xPos(0), yPos(0), modifiers(0),
   padding{0, 0, 0}
{
}

// Aliases ("enter", "cmd") follow the main name so that the first row of a
// code is the name written back.
const KeyNameEntry KeyNameTable[] = {
   {"backspace", ObjectKey, KEY_BACKSPACE},
   {"tab", ObjectKey, KEY_TAB},
   {"return", ObjectKey, KEY_RETURN},
   {"enter", ObjectKey, KEY_RETURN},
   {"shift", ObjectKey, KEY_SHIFT},
   {"ctrl", ObjectKey, KEY_CONTROL},
   {"alt", ObjectKey, KEY_ALT},
   {"pause", ObjectKey, KEY_PAUSE},
   {"capslock", ObjectKey, KEY_CAPSLOCK},
   {"escape", ObjectKey, KEY_ESCAPE},
   {"space", ObjectKey, KEY_SPACE},
   {"pagedown", ObjectKey, KEY_PAGE_DOWN},
   {"pageup", ObjectKey, KEY_PAGE_UP},
   {"end", ObjectKey, KEY_END},
   {"home", ObjectKey, KEY_HOME},
   {"left", ObjectKey, KEY_LEFT},
   {"up", ObjectKey, KEY_UP},
   {"right", ObjectKey, KEY_RIGHT},
   {"down", ObjectKey, KEY_DOWN},
   {"print", ObjectKey, KEY_PRINT},
   {"insert", ObjectKey, KEY_INSERT},
   {"delete", ObjectKey, KEY_DELETE},
   {"help", ObjectKey, KEY_HELP},
   {"win_lwindow", ObjectKey, KEY_WIN_LWINDOW},
   {"win_rwindow", ObjectKey, KEY_WIN_RWINDOW},
   {"win_apps", ObjectKey, KEY_WIN_APPS},
   {"cmd", ObjectKey, KEY_ALT},
   {"opt", ObjectKey, KEY_OPT},
   {"lopt", ObjectKey, KEY_LOPT},
   {"ropt", ObjectKey, KEY_ROPT},
   {"numpad0", ObjectKey, KEY_NUMPAD0 + 0},
   {"numpad1", ObjectKey, KEY_NUMPAD0 + 1},
   {"numpad2", ObjectKey, KEY_NUMPAD0 + 2},
   {"numpad3", ObjectKey, KEY_NUMPAD0 + 3},
   {"numpad4", ObjectKey, KEY_NUMPAD0 + 4},
   {"numpad5", ObjectKey, KEY_NUMPAD0 + 5},
   {"numpad6", ObjectKey, KEY_NUMPAD0 + 6},
   {"numpad7", ObjectKey, KEY_NUMPAD0 + 7},
   {"numpad8", ObjectKey, KEY_NUMPAD0 + 8},
   {"numpad9", ObjectKey, KEY_NUMPAD0 + 9},
   {"numpadmult", ObjectKey, KEY_NUMPADMULT},
   {"numpadadd", ObjectKey, KEY_NUMPADADD},
   {"numpadsep", ObjectKey, KEY_NUMPADSEP},
   {"numpadminus", ObjectKey, KEY_NUMPADMINUS},
   {"numpaddecimal", ObjectKey, KEY_NUMPADDECIMAL},
   {"numpaddivide", ObjectKey, KEY_NUMPADDIVIDE},
   {"numpadenter", ObjectKey, KEY_NUMPADENTER},
   {"f1", ObjectKey, KEY_F1 + 0},
   {"f2", ObjectKey, KEY_F1 + 1},
   {"f3", ObjectKey, KEY_F1 + 2},
   {"f4", ObjectKey, KEY_F1 + 3},
   {"f5", ObjectKey, KEY_F1 + 4},
   {"f6", ObjectKey, KEY_F1 + 5},
   {"f7", ObjectKey, KEY_F1 + 6},
   {"f8", ObjectKey, KEY_F1 + 7},
   {"f9", ObjectKey, KEY_F1 + 8},
   {"f10", ObjectKey, KEY_F1 + 9},
   {"f11", ObjectKey, KEY_F1 + 10},
   {"f12", ObjectKey, KEY_F1 + 11},
   {"f13", ObjectKey, KEY_F1 + 12},
   {"f14", ObjectKey, KEY_F1 + 13},
   {"f15", ObjectKey, KEY_F1 + 14},
   {"f16", ObjectKey, KEY_F1 + 15},
   {"f17", ObjectKey, KEY_F1 + 16},
   {"f18", ObjectKey, KEY_F1 + 17},
   {"f19", ObjectKey, KEY_F1 + 18},
   {"f20", ObjectKey, KEY_F1 + 19},
   {"f21", ObjectKey, KEY_F1 + 20},
   {"f22", ObjectKey, KEY_F1 + 21},
   {"f23", ObjectKey, KEY_F1 + 22},
   {"f24", ObjectKey, KEY_F1 + 23},
   {"numlock", ObjectKey, KEY_NUMLOCK},
   {"scrolllock", ObjectKey, KEY_SCROLLLOCK},
   {"lshift", ObjectKey, KEY_LSHIFT},
   {"rshift", ObjectKey, KEY_RSHIFT},
   {"lcontrol", ObjectKey, KEY_LCONTROL},
   {"rcontrol", ObjectKey, KEY_RCONTROL},
   {"lalt", ObjectKey, KEY_LALT},
   {"ralt", ObjectKey, KEY_RALT},
   {"tilde", ObjectKey, KEY_TILDE},
   {"minus", ObjectKey, KEY_MINUS},
   {"equals", ObjectKey, KEY_EQUALS},
   {"lbracket", ObjectKey, KEY_LBRACKET},
   {"rbracket", ObjectKey, KEY_RBRACKET},
   {"backslash", ObjectKey, KEY_BACKSLASH},
   {"semicolon", ObjectKey, KEY_SEMICOLON},
   {"apostrophe", ObjectKey, KEY_APOSTROPHE},
   {"comma", ObjectKey, KEY_COMMA},
   {"period", ObjectKey, KEY_PERIOD},
   {"slash", ObjectKey, KEY_SLASH},
   {"lessthan", ObjectKey, KEY_LESSTHAN},
   {"button0", ObjectButton, KEY_BUTTON0 + 0},
   {"button1", ObjectButton, KEY_BUTTON0 + 1},
   {"button2", ObjectButton, KEY_BUTTON0 + 2},
   {"button3", ObjectButton, KEY_BUTTON0 + 3},
   {"button4", ObjectButton, KEY_BUTTON0 + 4},
   {"button5", ObjectButton, KEY_BUTTON0 + 5},
   {"button6", ObjectButton, KEY_BUTTON0 + 6},
   {"button7", ObjectButton, KEY_BUTTON0 + 7},
   {"button8", ObjectButton, KEY_BUTTON0 + 8},
   {"button9", ObjectButton, KEY_BUTTON0 + 9},
   {"button10", ObjectButton, KEY_BUTTON0 + 10},
   {"button11", ObjectButton, KEY_BUTTON0 + 11},
   {"button12", ObjectButton, KEY_BUTTON0 + 12},
   {"button13", ObjectButton, KEY_BUTTON0 + 13},
   {"button14", ObjectButton, KEY_BUTTON0 + 14},
   {"button15", ObjectButton, KEY_BUTTON0 + 15},
   {"button16", ObjectButton, KEY_BUTTON0 + 16},
   {"button17", ObjectButton, KEY_BUTTON0 + 17},
   {"button18", ObjectButton, KEY_BUTTON0 + 18},
   {"button19", ObjectButton, KEY_BUTTON0 + 19},
   {"button20", ObjectButton, KEY_BUTTON0 + 20},
   {"button21", ObjectButton, KEY_BUTTON0 + 21},
   {"button22", ObjectButton, KEY_BUTTON0 + 22},
   {"button23", ObjectButton, KEY_BUTTON0 + 23},
   {"button24", ObjectButton, KEY_BUTTON0 + 24},
   {"button25", ObjectButton, KEY_BUTTON0 + 25},
   {"button26", ObjectButton, KEY_BUTTON0 + 26},
   {"button27", ObjectButton, KEY_BUTTON0 + 27},
   {"button28", ObjectButton, KEY_BUTTON0 + 28},
   {"button29", ObjectButton, KEY_BUTTON0 + 29},
   {"button30", ObjectButton, KEY_BUTTON0 + 30},
   {"button31", ObjectButton, KEY_BUTTON0 + 31},
   {"xaxis", ObjectPov, AxisX},
   {"yaxis", ObjectPov, AxisY},
   {"zaxis", ObjectPov, AxisZ},
   {"rxaxis", ObjectPov, AxisRX},
   {"ryaxis", ObjectPov, AxisRY},
   {"rzaxis", ObjectPov, AxisRZ},
   {"slider", ObjectPov, AxisSlider},
   {"xpov", ObjectPov, PovX},
   {"ypov", ObjectPov, PovY},
   {"upov", ObjectPov, PovUp},
   {"dpov", ObjectPov, PovDown},
   {"lpov", ObjectPov, PovLeft},
   {"rpov", ObjectPov, PovRight},
   {"xpov2", ObjectPov, PovX2},
   {"ypov2", ObjectPov, PovY2},
   {"upov2", ObjectPov, PovUp2},
   {"dpov2", ObjectPov, PovDown2},
   {"lpov2", ObjectPov, PovLeft2},
   {"rpov2", ObjectPov, PovRight2},
   {"anykey", ObjectKey, KEY_ANYKEY},
   {nullptr, 0, 0},
};

// Turns an axis code into its script name by a linear search of KeyNameTable; getAxisCode is the
// reverse. AxisRX gives "rxaxis", for example. The result points at a string literal in the table,
// so it stays valid for the whole run and must not be freed. Null means that the code is not an
// axis, so callers have to test it before printing.
const char* getAxisName(U32 axisCode)
{
   // Both ends belong to the range, so AxisX and AxisSlider themselves pass. The test is needed
   // because the table stores axes and pov directions under the same ObjectPov type, and the type
   // alone could not tell them apart.
   if (axisCode < AxisX || axisCode > AxisSlider)
      return nullptr;
   // The search ends at the row with the null name, so that row has to stay last; entries placed
   // after it would never be found. The type test keeps a key or button row with an equal code
   // from being taken for an axis, and the first matching row wins.
   for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
      if (e->eventType == ObjectPov && e->code == axisCode)
         return e->name;
   // Reached only for a code inside the axis range that has no row in the table.
   return nullptr;
}

// Finds an axis by name without regard to case, so "XAxis" and "xaxis" both give AxisX. Going back
// through getAxisName yields the table's own spelling: "SLIDER" becomes AxisSlider and then
// "slider". The answer 0 means that no axis matched.
U16 getAxisCode(const char* name)
{
   // Answered here because the comparison below needs a real string.
   if (!name)
      return 0;
   // The range is tested before the name, so a row whose code lies outside AxisX to AxisSlider is
   // passed over without a string comparison. A name that exists in the table but not as an axis,
   // such as "xpov", is meant to end up as no match.
   for (const KeyNameEntry* e = KeyNameTable; e->name; ++e)
      if (e->code >= AxisX && e->code <= AxisSlider && dStrcasecmp(e->name, name) == 0)
         return e->code;
   return 0;
}
