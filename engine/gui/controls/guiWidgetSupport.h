// Small steps several widgets share: the profile's sounds, running a
// control's command, bitmap names with state suffixes, colour bytes.
// See guiControls.h.
#pragma once

#include "audio/fmodEvent.h"
#include "console/console.h"
#include "gui/core/guiControl.h"
#include "platform/platformInput.h"

namespace guiWidget
{
/// The profile's named text colours: their places in fontColors.
enum FontColorIndex : S32
{
   FontColor = 0,
   FontColorHL = 1,
   FontColorNA = 2,
   FontColorSEL = 3,
};

/// The bitmap widgets compose "name" + suffix in a buffer of this size.
constexpr U32 BitmapNameSize = 1024;
/// The longest suffix they add ("_n", "_h", "_d", "_i").
constexpr U32 BitmapSuffixLength = 2;

/// Starts the audio event the profile names in that field, with no 3D
/// position; none for no profile, an empty name or audio off.
FMOD::Event playProfileSound(const GuiControlProfile* profile, StringTableEntry GuiControlProfile::*sound);

/// A non-empty command runs with "$ThisControl" set to the control's id.
void runCommand(GuiControl* control, const char* command);

/// True when name and its longest suffix fit the name buffer; otherwise the
/// name is refused with an error that starts with who (never cut short).
bool acceptBitmapName(const char* who, const char* name);
/// name + suffix into out; the name was accepted by acceptBitmapName.
void composeBitmapName(char (&out)[BitmapNameSize], const char* name, const char* suffix);

/// The pointer entered control: a redraw; holding the capture it is pressed
/// again, else an active control plays the profile's soundButtonOver.
void enterHover(GuiControl* control, bool& depressed, bool& mouseOver);
/// The pointer left control: a redraw; holding the capture it is no longer pressed.
void leaveHover(GuiControl* control, bool& depressed, bool& mouseOver);

/// value limited to the range (either way round); NaN gives the low end.
F32 limitToRange(const Point2F& range, F32 value);
/// Where value lies in the range, (value - min) / (max - min); 0 for a range
/// of no length.
F32 rangeFraction(const Point2F& range, F32 value);

/// The clipboard the text controls read and write: the platform's, unless a
/// test puts a clipboard of its own here.
struct Clipboard
{
   const char* (*get)();
   bool (*set)(const char* text);
};
extern Clipboard gClipboard;

/// The key code of a letter key ('a' to 'z').
constexpr U8 letterKey(char letter) { return U8(KEY_A + (letter - 'a')); }

/// Calls the script method on object when its namespace has it (arguments
/// are texts); false when the call deleted the object.
template <class... Texts> bool callIfDefined(SimObject* object, const char* method, Texts... arguments)
{
   if (!object->hasMethod(method))
      return true;
   SimObjectPtr<SimObject> alive(object);
   Con::executef(object, S32(1 + sizeof...(arguments)), method, arguments...);
   return !alive.isNull();
}

/// A colour channel as a byte: clamped to 0..255 (NaN gives 0), then truncated.
U8 channelByte(F64 value);

/// The longest prefix of at most limit bytes of a UTF-8 text of length bytes
/// that ends on a whole character: a cut never splits a sequence.
U32 wholeCharacterBytes(const char* text, U32 length, U32 limit);
/// count UTF-16 units as UTF-8 into out (room for maxBytes + 1): as many
/// whole characters as fit in maxBytes, terminated. Answers the bytes written.
U32 copyUTF8(const UTF16* units, U32 count, char* out, U32 maxBytes);
} // namespace guiWidget
