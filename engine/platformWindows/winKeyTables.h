// The Windows key tables and the keyboard-message rules, free of Win32
// (tested on every platform).
//
// - ScanCodeTable: DirectInput key codes (keyboard scan codes, extended keys
//   with 0x80 added) to engine key codes; the window layer uses it for keys
//   outside the virtual-key ranges, and its inverse finds a key's scan code.
// - VirtualKeyTable: Windows virtual keys to engine key codes.
// - A key message becomes one key event: the virtual-key ranges 0x08-0x12,
//   0x1B, 0x20-0x2E, 0x30-0x39, 0x41-0x5A and 0x70-0x7B go through the
//   virtual-key table, every other key through the scan-code table; then the
//   fix-ups (extended return is numeric-pad enter, left/right control, alt
//   and shift) and the modifier bits. A modifier key's own event carries no
//   modifier bits; every other event carries those held before it.
// - CharacterTable: per engine key code 0-128 the plain, shifted and
//   control-alt characters of the keyboard layout (filled by the Win32 side
//   at Input::init).
// - MessageQueue: the messages kept for input translation, taken in arrival
//   order, without allocating once it has grown to its working size.
#pragma once

#include <vector>

#include "platform/platformInput.h"
#include "platform/types.h"

namespace WinKeys
{
/// Engine key of a DirectInput key code (0 when none).
U16 keyFromScanCode(U32 scanCode);
/// DirectInput key code of an engine key (0 when none).
U32 scanCodeFromKey(U16 keyCode);
/// Engine key of a virtual key (0 when none).
U16 keyFromVirtualKey(U32 virtualKey);
/// Whether a virtual key is translated through the virtual-key table.
bool usesVirtualKeyTable(U32 virtualKey);

/// The keyboard state the window layer keeps between messages.
struct KeyboardState
{
   U8 modifiers = 0;
   bool capsLock = false;
   /// Indexed by virtual key: 0x80 pressed, 0x01 toggled (what ToUnicode reads).
   U8 keyState[256] = {};
};

struct KeyEvent
{
   U16 keyCode = 0;
   U8 action = 0;
   U8 modifiers = 0;
   F32 value = 0.0f;
};

/// One WM_(SYS)KEYDOWN / WM_(SYS)KEYUP: updates state and gives its event.
KeyEvent translateKeyMessage(KeyboardState& state, bool make, U32 virtualKey, U32 lParam);
/// The modifier bit an engine key sets (0 for other keys).
U8 modifierBitOfKey(U16 keyCode);

/// The engine's character for a layout translation result (ToUnicode's
/// count and the units it wrote): 2 units give the second, 1 or a dead key
/// the first, anything else 0.
U16 characterFromTranslation(S32 count, const U16* units);

struct CharacterEntry
{
   U16 shifted;
   U8 shiftedDead;
   U16 plain;
   U8 plainDead;
   U16 ctrlAlt;
   U8 ctrlAltDead;
};

/// The character table of the keyboard layout.
struct CharacterTable
{
   CharacterEntry entries[KeyCharTableSize] = {};

   /// The key (9-128) whose plain, else shifted, else control-alt character is ch; 0 when none.
   U16 keyCodeOf(U16 ch) const;
   /// form 0 plain, 1 shifted, 2 control-alt; 0 for other forms and keys above 128.
   U16 characterOf(U16 keyCode, U32 form) const;
};

/// A window message kept for input translation.
struct QueuedMessage
{
   U32 message;
   U32 wParam;
   U32 lParam;
};

class MessageQueue
{
public:
   void push(const QueuedMessage& message);
   /// The oldest message; false when none waits.
   bool pop(QueuedMessage& message);
   bool isEmpty() const { return mHead == mMessages.size(); }
   void clear();

private:
   std::vector<QueuedMessage> mMessages;
   U32 mHead = 0;
};
} // namespace WinKeys
