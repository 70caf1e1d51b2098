/*
 * Translates Windows key codes and key messages into engine keys, events and characters. The row
 * and range tables are expanded once, at first use, into three 256-entry arrays that the
 * conversion functions index directly. translateKeyMessage uses them to build an event and updates
 * the caller's KeyboardState on the way, so messages must be passed in the order they arrived. The
 * character table and the message queue are independent of this and work only on their own data.
 */
#include "platformWindows/winKeyTables.h"

#include <array>

namespace
{
// A plain pair of numbers. In the two key tables it maps a Windows code to an engine key; in
// ModifierKeyBits the engine key is the code and the modifier bit is the key.
struct CodeRow
{
   U16 code;
   U16 key;
};

// DirectInput key codes (escape 0x01 to the application key 0xDD).
const CodeRow ScanCodeRows[] = {
   {0x01, KEY_ESCAPE}, {0x02, KEY_0 + 1}, {0x03, KEY_0 + 2}, {0x04, KEY_0 + 3}, {0x05, KEY_0 + 4},
   {0x06, KEY_0 + 5}, {0x07, KEY_0 + 6}, {0x08, KEY_0 + 7}, {0x09, KEY_0 + 8}, {0x0A, KEY_0 + 9},
   {0x0B, KEY_0}, {0x0C, KEY_MINUS}, {0x0D, KEY_EQUALS}, {0x0E, KEY_BACKSPACE}, {0x0F, KEY_TAB},
   {0x10, KEY_A + 'q' - 'a'}, {0x11, KEY_A + 'w' - 'a'}, {0x12, KEY_A + 'e' - 'a'}, {0x13, KEY_A + 'r' - 'a'},
   {0x14, KEY_A + 't' - 'a'}, {0x15, KEY_A + 'y' - 'a'}, {0x16, KEY_A + 'u' - 'a'}, {0x17, KEY_A + 'i' - 'a'},
   {0x18, KEY_A + 'o' - 'a'}, {0x19, KEY_A + 'p' - 'a'}, {0x1A, KEY_LBRACKET}, {0x1B, KEY_RBRACKET},
   {0x1C, KEY_RETURN}, {0x1D, KEY_LCONTROL}, {0x1E, KEY_A + 'a' - 'a'}, {0x1F, KEY_A + 's' - 'a'},
   {0x20, KEY_A + 'd' - 'a'}, {0x21, KEY_A + 'f' - 'a'}, {0x22, KEY_A + 'g' - 'a'}, {0x23, KEY_A + 'h' - 'a'},
   {0x24, KEY_A + 'j' - 'a'}, {0x25, KEY_A + 'k' - 'a'}, {0x26, KEY_A + 'l' - 'a'}, {0x27, KEY_SEMICOLON},
   {0x28, KEY_APOSTROPHE}, {0x29, KEY_TILDE}, {0x2A, KEY_LSHIFT}, {0x2B, KEY_BACKSLASH},
   {0x2C, KEY_A + 'z' - 'a'}, {0x2D, KEY_A + 'x' - 'a'}, {0x2E, KEY_A + 'c' - 'a'}, {0x2F, KEY_A + 'v' - 'a'},
   {0x30, KEY_A + 'b' - 'a'}, {0x31, KEY_A + 'n' - 'a'}, {0x32, KEY_A + 'm' - 'a'}, {0x33, KEY_COMMA},
   {0x34, KEY_PERIOD}, {0x35, KEY_SLASH}, {0x36, KEY_RSHIFT}, {0x37, KEY_NUMPADMULT}, {0x38, KEY_LALT},
   {0x39, KEY_SPACE}, {0x3A, KEY_CAPSLOCK}, {0x3B, KEY_F1}, {0x3C, KEY_F1 + 1}, {0x3D, KEY_F1 + 2},
   {0x3E, KEY_F1 + 3}, {0x3F, KEY_F1 + 4}, {0x40, KEY_F1 + 5}, {0x41, KEY_F1 + 6}, {0x42, KEY_F1 + 7},
   {0x43, KEY_F1 + 8}, {0x44, KEY_F1 + 9}, {0x45, KEY_NUMLOCK}, {0x46, KEY_SCROLLLOCK},
   {0x47, KEY_NUMPAD0 + 7}, {0x48, KEY_NUMPAD0 + 8}, {0x49, KEY_NUMPAD0 + 9}, {0x4A, KEY_NUMPADMINUS},
   {0x4B, KEY_NUMPAD0 + 4}, {0x4C, KEY_NUMPAD0 + 5}, {0x4D, KEY_NUMPAD0 + 6}, {0x4E, KEY_NUMPADADD},
   {0x4F, KEY_NUMPAD0 + 1}, {0x50, KEY_NUMPAD0 + 2}, {0x51, KEY_NUMPAD0 + 3}, {0x52, KEY_NUMPAD0},
   {0x53, KEY_NUMPADDECIMAL}, {0x56, KEY_LESSTHAN}, {0x57, KEY_F1 + 10}, {0x58, KEY_F1 + 11},
   {0x64, KEY_F1 + 12}, {0x65, KEY_F1 + 13}, {0x66, KEY_F1 + 14}, {0x9C, KEY_NUMPADENTER},
   {0x9D, KEY_RCONTROL}, {0xB3, KEY_NUMPADSEP}, {0xB5, KEY_NUMPADDIVIDE}, {0xB7, KEY_PRINT}, {0xB8, KEY_RALT},
   {0xC5, KEY_PAUSE}, {0xC7, KEY_HOME}, {0xC8, KEY_UP}, {0xC9, KEY_PAGE_UP}, {0xCB, KEY_LEFT},
   {0xCD, KEY_RIGHT}, {0xCF, KEY_END}, {0xD0, KEY_DOWN}, {0xD1, KEY_PAGE_DOWN}, {0xD2, KEY_INSERT},
   {0xD3, KEY_DELETE}, {0xDB, KEY_WIN_LWINDOW}, {0xDC, KEY_WIN_RWINDOW}, {0xDD, KEY_WIN_APPS},
};

// Windows virtual keys (letters, digits, numeric pad and function keys are ranges below).
const CodeRow VirtualKeyRows[] = {
   {0x08, KEY_BACKSPACE}, {0x09, KEY_TAB}, {0x0D, KEY_RETURN}, {0x10, KEY_SHIFT}, {0x11, KEY_CONTROL},
   {0x12, KEY_ALT}, {0x13, KEY_PAUSE}, {0x14, KEY_CAPSLOCK}, {0x1B, KEY_ESCAPE}, {0x20, KEY_SPACE},
   {0x21, KEY_PAGE_UP}, {0x22, KEY_PAGE_DOWN}, {0x23, KEY_END}, {0x24, KEY_HOME}, {0x25, KEY_LEFT},
   {0x26, KEY_UP}, {0x27, KEY_RIGHT}, {0x28, KEY_DOWN}, {0x2A, KEY_PRINT}, {0x2D, KEY_INSERT},
   {0x2E, KEY_DELETE}, {0x2F, KEY_HELP}, {0x5B, KEY_WIN_LWINDOW}, {0x5C, KEY_WIN_RWINDOW},
   {0x5D, KEY_WIN_APPS}, {0x6A, KEY_NUMPADMULT}, {0x6B, KEY_NUMPADADD}, {0x6C, KEY_NUMPADSEP},
   {0x6D, KEY_NUMPADMINUS}, {0x6E, KEY_NUMPADDECIMAL}, {0x6F, KEY_NUMPADDIVIDE}, {0x90, KEY_NUMLOCK},
   {0x91, KEY_SCROLLLOCK}, {0xA0, KEY_LSHIFT}, {0xA1, KEY_RSHIFT}, {0xA2, KEY_LCONTROL}, {0xA3, KEY_RCONTROL},
   {0xA4, KEY_LALT}, {0xA5, KEY_RALT}, {0xBA, KEY_SEMICOLON}, {0xBB, KEY_EQUALS}, {0xBC, KEY_COMMA},
   {0xBD, KEY_MINUS}, {0xBE, KEY_PERIOD}, {0xBF, KEY_SLASH}, {0xC0, KEY_TILDE}, {0xDB, KEY_LBRACKET},
   {0xDC, KEY_BACKSLASH}, {0xDD, KEY_RBRACKET}, {0xDE, KEY_APOSTROPHE}, {0xE2, KEY_LESSTHAN},
};

/// A run of consecutive virtual keys mapped to consecutive engine keys.
struct CodeRange
{
   // Both ends are included, so 0x70 to 0x87 covers 24 function keys, KEY_F1 to KEY_F1 + 23.
   U16 first;
   U16 last;
   U16 firstKey;
};
const CodeRange VirtualKeyRanges[] = {
   {0x30, 0x39, KEY_0},
   {0x41, 0x5A, KEY_A},
   {0x60, 0x69, KEY_NUMPAD0},
   {0x70, 0x87, KEY_F1},
};

// Entries not named in the tables stay 0, which means "no key" or "no scan code" to callers.
// Engine keys index keyToScan, so any key added to ScanCodeRows must be below 256.
struct Lookup
{
   std::array<U16, 256> scanToKey{};
   std::array<U16, 256> keyToScan{};
   std::array<U16, 256> virtualToKey{};
};

const Lookup& lookup()
{
   // Built by the first caller and constant afterwards; the language guarantees one initialisation
   // even with several threads.
   static const Lookup table = [] {
      Lookup t;
      for (const CodeRow& row : ScanCodeRows)
      {
         t.scanToKey[row.code] = row.key;
         t.keyToScan[row.key] = row.code;
      }
      for (const CodeRow& row : VirtualKeyRows)
         t.virtualToKey[row.code] = row.key;
      // Virtual key 0x43 lies 2 past 0x41 and so becomes KEY_A + 2, the letter C. The ranges are
      // written after the single rows and would win where both name a code.
      for (const CodeRange& range : VirtualKeyRanges)
         for (U16 vk = range.first; vk <= range.last; vk++)
            t.virtualToKey[vk] = U16(range.firstKey + (vk - range.first));
      return t;
   }();
   return table;
}

/// The modifier keys and the bit each holds.
const CodeRow ModifierKeyBits[] = {
   {KEY_LCONTROL, ModLCtrl}, {KEY_RCONTROL, ModRCtrl}, {KEY_LALT, ModLAlt},
   {KEY_RALT, ModRAlt},      {KEY_LSHIFT, ModLShift},  {KEY_RSHIFT, ModRShift},
};

// Must agree with the KEY_RSHIFT row of ScanCodeRows.
constexpr U32 RightShiftScanCode = 0x36;
constexpr U32 CapsLockVirtualKey = 0x14;
} // namespace

namespace WinKeys
{
// Codes of 256 and above are outside the arrays and give 0, as unmapped ones do.
U16 keyFromScanCode(U32 scanCode) { return scanCode < 256 ? lookup().scanToKey[scanCode] : 0; }
U32 scanCodeFromKey(U16 keyCode) { return keyCode < 256 ? lookup().keyToScan[keyCode] : 0; }
U16 keyFromVirtualKey(U32 virtualKey) { return virtualKey < 256 ? lookup().virtualToKey[virtualKey] : 0; }

// Tells which keys are identified by virtual key, so that letters and digits follow the keyboard
// layout. The rest go by scan code, the physical position: the numeric pad digits (0x60 to 0x69)
// and punctuation such as 0xBA are among them, although VirtualKeyRows and the ranges map them
// too.
bool usesVirtualKeyTable(U32 vk)
{
   return (vk >= 0x08 && vk <= 0x12) || vk == 0x1B || (vk >= 0x20 && vk <= 0x2E) || (vk >= 0x30 && vk <= 0x39) ||
          (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x70 && vk <= 0x7B);
}

U8 modifierBitOfKey(U16 keyCode)
{
   for (const CodeRow& row : ModifierKeyBits)
      if (row.code == keyCode)
         return U8(row.key);
   return 0;
}

// Works in three steps: find the engine key, settle left or right for modifiers, then update state
// and fill in the event. The state is changed even if the caller drops the event.
KeyEvent translateKeyMessage(KeyboardState& state, bool make, U32 virtualKey, U32 lParam)
{
   // The message packs the scan code in bits 16 to 23, the extended flag in bit 24 and the
   // previous key state in bit 30. An lParam of 0x00360001 gives scan code 0x36, not extended and
   // not down before.
   const U32 scanCode = (lParam >> 16) & 0xFF;
   const bool extended = (lParam >> 24) & 1;
   const bool wasDown = (lParam >> 30) & 1;
   const U16 unfixed = usesVirtualKeyTable(virtualKey) ? keyFromVirtualKey(virtualKey) : keyFromScanCode(scanCode);

   // Windows reports Shift, Ctrl and Alt without a side. The extended flag marks the right Ctrl
   // and Alt and the numeric pad's Enter, but it does not tell the Shift keys apart, so those are
   // settled by scan code.
   U16 key = unfixed;
   if (key == KEY_RETURN && extended)
      key = KEY_NUMPADENTER;
   else if (key == KEY_CONTROL)
      key = extended ? KEY_RCONTROL : KEY_LCONTROL;
   else if (key == KEY_ALT)
      key = extended ? KEY_RALT : KEY_LALT;
   else if (key == KEY_SHIFT)
      key = scanCode == RightShiftScanCode ? KEY_RSHIFT : KEY_LSHIFT;

   KeyEvent event;
   event.keyCode = key;
   const U8 bit = modifierBitOfKey(key);
   // A modifier's own event carries no modifiers; other keys carry those held at that moment.
   // Pressing left Ctrl and then C gives an event with 0, then one with ModLCtrl.
   event.modifiers = bit ? 0 : state.modifiers;
   if (bit)
      state.modifiers = make ? U8(state.modifiers | bit) : U8(state.modifiers & ~bit);

   // Bit 0x80 means down and bit 0x01 holds a toggle, as in the Windows key-state array. A release
   // clears just the down bit, so the toggle survives.
   U8& keyState = state.keyState[virtualKey & 0xFF];
   if (!make)
      keyState &= U8(~0x80);
   else
   {
      if (unfixed == KEY_CAPSLOCK)
      {
         state.capsLock = !state.capsLock;
         state.keyState[CapsLockVirtualKey] = U8((state.keyState[CapsLockVirtualKey] & ~0x01) | (state.capsLock ? 1 : 0));
      }
      keyState |= 0x80;
   }

   // A press of a key that was already down is the keyboard's auto-repeat.
   event.action = !make ? ActionBreak : (wasDown ? ActionRepeat : ActionMake);
   event.value = make ? 1.0f : 0.0f;
   return event;
}

// The count follows the ToAscii convention. With 2, an accent that did not combine comes first and
// the typed character second, so the second is taken. A negative count is a dead key, whose accent
// is in the first unit. Any other count gives 0.
U16 characterFromTranslation(S32 count, const U16* units)
{
   if (count == 2)
      return units[1];
   if (count == 1 || count < 0)
      return units[0];
   return 0;
}

U16 CharacterTable::keyCodeOf(U16 ch) const
{
   constexpr U16 First = KEY_ESCAPE, Last = KeyCharTableSize - 1;
   // Empty entries hold 0, so searching for 0 would match a key without a character.
   if (ch == 0)
      return 0;
   // All plain characters are searched before the shifted ones, and those before the Ctrl+Alt
   // ones. A character that can be typed without a modifier therefore gives that key, and the
   // lowest key code wins within one form.
   for (U16 key = First; key <= Last; key++)
      if (entries[key].plain == ch)
         return key;
   for (U16 key = First; key <= Last; key++)
      if (entries[key].shifted == ch)
         return key;
   for (U16 key = First; key <= Last; key++)
      if (entries[key].ctrlAlt == ch)
         return key;
   return 0;
}

U16 CharacterTable::characterOf(U16 keyCode, U32 form) const
{
   // A key outside the table and an unknown form both give 0, the same answer as a key without a
   // character.
   if (keyCode >= KeyCharTableSize)
      return 0;
   const CharacterEntry& entry = entries[keyCode];
   switch (form)
   {
   case 0:
      return entry.plain;
   case 1:
      return entry.shifted;
   case 2:
      return entry.ctrlAlt;
   default:
      return 0;
   }
}

void MessageQueue::push(const QueuedMessage& message) { mMessages.push_back(message); }

bool MessageQueue::pop(QueuedMessage& message)
{
   if (isEmpty())
      return false;
   // Popping moves the head index instead of shifting the remaining messages. After three pushes
   // and two pops the storage still holds three entries and mHead is 2.
   message = mMessages[mHead++];
   // Once drained the storage is reused from its start.
   if (isEmpty())
      clear();
   return true;
}

void MessageQueue::clear()
{
   // mHead indexes mMessages, so both must be reset together; a stale head would skip messages
   // pushed later.
   mMessages.clear();
   mHead = 0;
}
} // namespace WinKeys
