// GuiTextEditCtrl: the keys (in the order the handler tries them), the
// clipboard, undo and the history of entered lines.
#include <algorithm>

#include "core/unicode.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"

namespace
{
/// What a Ctrl key does in a text edit.
enum class CtrlAction
{
   AsKey,    ///< acts as another key without modifiers
   ClearAll, ///< Ctrl+Delete
   Copy,
   Cut,
   Paste,
   Undo, ///< Ctrl+Delete while the mouse drags
};

// One row of the table: handleCtrlKey reads actsAs only when the action is AsKey, so the other
// rows leave it 0.
struct CtrlKey
{
   U8 keyCode;
   CtrlAction action;
   U8 actsAs; ///< the plain key of AsKey
};

// The Ctrl keys of a text edit; every other Ctrl key types its character.
const CtrlKey CtrlKeys[] = {
   {guiWidget::letterKey('a'), CtrlAction::AsKey, KEY_HOME},
   {guiWidget::letterKey('b'), CtrlAction::AsKey, KEY_LEFT},
   {guiWidget::letterKey('d'), CtrlAction::AsKey, KEY_DELETE},
   {guiWidget::letterKey('e'), CtrlAction::AsKey, KEY_END},
   {guiWidget::letterKey('f'), CtrlAction::AsKey, KEY_RIGHT},
   {guiWidget::letterKey('n'), CtrlAction::AsKey, KEY_DOWN},
   {guiWidget::letterKey('p'), CtrlAction::AsKey, KEY_UP},
   {guiWidget::letterKey('u'), CtrlAction::ClearAll, 0},
   {KEY_DELETE, CtrlAction::ClearAll, 0},
   {guiWidget::letterKey('c'), CtrlAction::Copy, 0},
   {guiWidget::letterKey('x'), CtrlAction::Cut, 0},
   {guiWidget::letterKey('v'), CtrlAction::Paste, 0},
   {guiWidget::letterKey('z'), CtrlAction::Undo, 0},
};

// Linear search by key code. Null means the key has no row, and handleCtrlKey then reports it
// unhandled so that typeCharacter gets it.
const CtrlKey* findCtrlKey(U8 keyCode)
{
   for (const CtrlKey& key : CtrlKeys)
      if (key.keyCode == keyCode)
         return &key;
   return nullptr;
}

// Exchanges the contents through a temporary buffer, so neither text is lost while the other is
// copied over it.
void swapBuffers(StringBuffer& a, StringBuffer& b)
{
   StringBuffer kept;
   kept.assign(a);
   a.assign(b);
   b.assign(kept);
}
} // namespace

// ---- undo, selection and clipboard ------------------------------------------------------------

void GuiTextEditCtrl::saveUndo()
{
   // Overwrites the single snapshot, so callers take it before they touch the text, selection or
   // cursor. Taken after deleteSelection, it would lose the selected text for good.
   mUndoText.assign(mEditText);
   mUndoBlockStart = mBlockStart;
   mUndoBlockEnd = mBlockEnd;
   mUndoCursorPos = S32(mCursorPos);
}

// Swaps the current state with the snapshot instead of just restoring it, so a second undo acts as
// a redo: with "ab" shown and "a" saved, the first call shows "a" and keeps "ab", the next shows
// "ab" again.
void GuiTextEditCtrl::undo()
{
   swapBuffers(mEditText, mUndoText);
   std::swap(mBlockStart, mUndoBlockStart);
   std::swap(mBlockEnd, mUndoBlockEnd);
   S32 cursor = S32(mCursorPos);
   std::swap(cursor, mUndoCursorPos);
   // Clamped after the texts are swapped, because the limit is the length of the restored text,
   // not of the one just left.
   mCursorPos = U32(std::clamp(cursor, 0, S32(mEditText.length())));
}

// Needs a real selection, which callers test first. With "hello" and the selection [1, 3) the text
// becomes "hlo" and the cursor 1. It takes no snapshot and runs no change command; both are left
// to the caller.
void GuiTextEditCtrl::deleteSelection()
{
   mEditText.remove(U32(mBlockStart), U32(mBlockEnd - mBlockStart));
   mCursorPos = U32(mBlockStart);
   clearSelection();
}

void GuiTextEditCtrl::clearText()
{
   // The snapshot comes first, so undo can bring back the text together with its cursor and
   // selection.
   saveUndo();
   mEditText.set("");
   mCursorPos = 0;
   clearSelection();
   runChangeCommand();
}

void GuiTextEditCtrl::copyToClipboard(bool cut)
{
   // A masked text must not leave the field through the clipboard, so password mode refuses both
   // copy and cut.
   if (mPasswordText || !hasSelection())
      return;
   saveUndo();
   const U32 count = U32(mBlockEnd - mBlockStart);
   // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units),
   // plus one byte for the terminator: 4 units get 13 bytes.
   std::vector<char> text(count * 3 + 1);
   guiWidget::copyUTF8(mEditText.getPtr() + mBlockStart, count, text.data(), count * 3);
   guiWidget::gClipboard.set(text.data());
   if (cut)
   {
      mEditText.remove(U32(mBlockStart), U32(mBlockEnd - mBlockStart));
      mCursorPos = U32(mBlockStart);
   }
   // Comes last, since both the copy and the removal above still read the block bounds that this
   // sets to 0.
   clearSelection();
}

void GuiTextEditCtrl::paste()
{
   const char* clipboard = guiWidget::gClipboard.get();
   const U32 bytes = clipboard ? dStrlen(clipboard) : 0;
   // UTF-8 never yields more UTF-16 units than it has bytes, so the byte count bounds the
   // conversion. The extra element keeps the vector non-empty for an empty clipboard.
   std::vector<UTF16> units(bytes + 1);
   const U32 count = bytes ? convertUTF8toUTF16(clipboard, units.data(), bytes) : 0;
   // Tags and control characters go; the field's own limit is the only cut.
   std::vector<UTF16> pasted;
   MLText::stripControlChars(units.data(), count, pasted);
   // Leaves before the snapshot, so a clipboard with nothing usable does not cost the user the
   // undo level.
   if (pasted.empty())
      return;
   saveUndo();
   const S32 lengthBefore = S32(mEditText.length());
   if (hasSelection())
      deleteSelection();
   const S32 room = mMaxLength - lengthBefore;
   if (room > 0)
   {
      // Keeps the front of the pasted text that fits: with no selection, a limit of 10 and 8
      // characters present, a paste of 5 inserts 2 and moves the cursor by 2.
      const U32 inserted = U32(std::min<size_t>(pasted.size(), size_t(room)));
      mEditText.insert(mCursorPos, pasted.data(), inserted);
      mCursorPos += inserted;
   }
   callback("onPaste");
}

// ---- history ----------------------------------------------------------------------------------

void GuiTextEditCtrl::storeHistory(bool browseAfter)
{
   // A password is never kept: the history outlives what was typed.
   const S32 capacity = S32(mHistory.size());
   // Without history slots, or in password mode, nothing is stored, but the browse position below
   // is still reset when asked.
   if (capacity > 0 && !mPasswordText)
   {
      std::array<char, HistoryLineBytes + 1> line;
      copyText(line.data());
      // The test for an empty history must stay first: mHistoryLast is -1 then and would index
      // outside the vector.
      if (mHistoryLast < 0 || dStrcmp(line.data(), mHistory[size_t(mHistoryLast)].data()) != 0)
      {
         if (mHistoryLast == capacity - 1)
         {
            // A full history drops its oldest line: with A, B, C in three slots, storing D rotates
            // to B, C, A and then writes D over A. The browse index moves down by one so that it
            // stays on the same line.
            std::rotate(mHistory.begin(), mHistory.begin() + 1, mHistory.end());
            mHistoryIndex = std::max(mHistoryIndex - 1, 0);
         }
         else
            ++mHistoryLast;
         mHistory[size_t(mHistoryLast)] = line;
      }
   }
   // One past the newest line, so the next Up shows the newest one; with an empty history this
   // gives 0.
   if (browseAfter)
      mHistoryIndex = mHistoryLast + 1;
}

void GuiTextEditCtrl::browseHistory(bool back)
{
   // Stores the edited line before another replaces it, leaving the browse index alone. With A and
   // B stored and the index at 2, typing C and pressing Up puts C in slot 2, then steps to 1 and
   // shows B; Down brings C back.
   if (mChangedSinceLastHistory)
   {
      storeHistory(false);
      mChangedSinceLastHistory = false;
   }
   if (back)
   {
      // At the oldest line Up changes nothing: the index is put back to 0 and the text stays.
      if (--mHistoryIndex < 0)
      {
         mHistoryIndex = 0;
         return;
      }
   }
   else if (++mHistoryIndex > mHistoryLast)
   {
      // Down past the newest line empties the field and parks the index one after it, however
      // often the key is pressed.
      mHistoryIndex = mHistoryLast + 1;
      replaceText(nullptr, 0);
      return;
   }
   if (mHistoryIndex <= mHistoryLast)
      setScriptValue(mHistory[size_t(mHistoryIndex)].data());
}

// ---- keys -------------------------------------------------------------------------------------

bool GuiTextEditCtrl::handleShiftKey(const GuiEvent& event, U32 length, bool& handled)
{
   // Assumed handled; the cases that do not take the key clear the flag, and handleKey then passes
   // it to typeCharacter.
   handled = true;
   switch (event.keyCode)
   {
   case KEY_TAB:
      if (!mTabComplete)
      {
         handled = false;
         return false;
      }
      // The argument tells the direction: "1" here for Shift+Tab, "0" from typeCharacter for plain
      // Tab.
      callback("onTabComplete", "1");
      return true;
   case KEY_END:
      mBlockStart = S32(mCursorPos);
      mBlockEnd = S32(length);
      mCursorPos = length;
      return true;
   case KEY_HOME:
      mBlockStart = 0;
      mBlockEnd = S32(mCursorPos);
      mCursorPos = 0;
      return true;
   case KEY_LEFT:
      if (mCursorPos == 0 || length == 0)
         return true;
      // The cursor sits at one edge of the selection and only that edge moves. With [2, 5) and the
      // cursor at 5 the range shrinks to [2, 4); with the cursor at 2 the else branch grows it to
      // [1, 5).
      if (S32(mCursorPos) == mBlockEnd && hasSelection())
      {
         mBlockEnd = S32(--mCursorPos);
         if (!hasSelection())
            clearSelection();
      }
      else
      {
         // Must be read before mBlockStart moves. Without a selection the old cursor becomes the
         // end: from cursor 4 the range is [3, 4).
         const bool had = hasSelection();
         const S32 old = S32(mCursorPos--);
         mBlockStart = S32(mCursorPos);
         if (!had)
            mBlockEnd = old;
      }
      return true;
   case KEY_RIGHT:
      if (mCursorPos >= length)
         return true;
      // Mirror of Shift+Left: a cursor at the start edge shrinks the range, [2, 5) becoming [3,
      // 5); otherwise the end edge grows below.
      if (S32(mCursorPos) == mBlockStart && hasSelection())
      {
         mBlockStart = S32(++mCursorPos);
         if (!hasSelection())
            clearSelection();
         return true;
      }
      // Starts an empty range at the cursor, so that the increments below make it one character
      // long: cursor 4 gives [4, 5) and cursor 5.
      if (!hasSelection())
         mBlockStart = mBlockEnd = S32(mCursorPos);
      ++mCursorPos;
      ++mBlockEnd;
      return true;
   default:
      handled = false;
      return false;
   }
}

bool GuiTextEditCtrl::handleCtrlKey(const GuiEvent& event, U32 length, bool& handled)
{
   handled = true;
   const CtrlKey* key = findCtrlKey(event.keyCode);
   CtrlAction action = key ? key->action : CtrlAction::AsKey;
   if (!key)
   {
      handled = false;
      return false;
   }
   // While mDragHit is set, Ctrl+Z clears the text instead. clearText takes a snapshot, so a
   // Ctrl+Z after the drag brings the text back.
   if (action == CtrlAction::Undo && mDragHit)
      action = CtrlAction::ClearAll;
   switch (action)
   {
   case CtrlAction::AsKey:
   {
      // The event is const, so a copy is altered: Ctrl+A reaches handlePlainKey as an unmodified
      // Home. That call also sets the handled flag anew.
      GuiEvent plain = event;
      plain.modifier = 0;
      plain.keyCode = key->actsAs;
      return handlePlainKey(plain, length, handled);
   }
   case CtrlAction::ClearAll: clearText(); return true;
   case CtrlAction::Copy: copyToClipboard(false); return true;
   case CtrlAction::Cut: copyToClipboard(true); return true;
   case CtrlAction::Paste:
      paste();
      runChangeCommand();
      return true;
   case CtrlAction::Undo: undo(); return true;
   }
   return true;
}

bool GuiTextEditCtrl::handlePlainKey(const GuiEvent& event, U32 length, bool& handled)
{
   handled = true;
   switch (event.keyCode)
   {
   case KEY_RETURN:
   case KEY_NUMPADENTER:
   {
      // With mReturnTab set, validation runs through the focus-loss path before the focus itself
      // moves on by tabNext below.
      const bool returnTab = mProfile && mProfile->mReturnTab;
      if (returnTab)
         onLoseFirstResponder();
      else
         forceValidateText();
      // Storing again after a validation that already stored the line adds no duplicate, since the
      // newest line is compared first; this call also resets the browse position.
      storeHistory(true);
      mChangedSinceLastHistory = false;
      runWithThisControl(mAltConsoleCommand);
      // False means the script deleted this control, so the handler must return without touching
      // another member, getRoot included.
      if (!callback("onReturn"))
         return true;
      if (returnTab)
         if (GuiCanvas* canvas = getRoot())
            canvas->tabNext();
      return true;
   }
   case KEY_ESCAPE:
      // Without an escape command the key is left to the base control.
      if (!mEscapeCommand[0])
         return GuiControl::onKeyDown(event);
      Con::evaluate(mEscapeCommand, false);
      return true;
   case KEY_END:
   case KEY_HOME:
      clearSelection();
      mCursorPos = event.keyCode == KEY_END ? length : 0;
      return true;
   case KEY_LEFT:
   case KEY_RIGHT:
      // A plain arrow drops the selection and moves one character from the cursor, not to an edge
      // of the old range.
      clearSelection();
      if (event.keyCode == KEY_LEFT && mCursorPos > 0)
         --mCursorPos;
      else if (event.keyCode == KEY_RIGHT && mCursorPos < length)
         ++mCursorPos;
      return true;
   case KEY_UP:
   case KEY_DOWN: browseHistory(event.keyCode == KEY_UP); return true;
   case KEY_INSERT: mInsertOn = !mInsertOn; return true;
   case KEY_DELETE:
      saveUndo();
      // A selection goes as a whole; otherwise the character after the cursor goes and the cursor
      // stays. At the end of the text nothing changes, so the change command does not run.
      if (hasSelection())
         deleteSelection();
      else if (mCursorPos < length)
         mEditText.remove(mCursorPos, 1);
      else
         return true;
      mChangedSinceLastHistory = true;
      runChangeCommand();
      return true;
   default:
      handled = false;
      return false;
   }
}

bool GuiTextEditCtrl::acceptsCharacter(UTF16 character, bool& consumeRefused) const
{
   // Set only when the digits-only rule refuses the character; typeCharacter then swallows the
   // key. Other refusals go on to the base control unless mSinkAllKeyEvents is set.
   consumeRefused = false;
   if (character == 0 || !mFont || !mFont->isValidChar(character))
      return false;
   for (const char* c = mIgnoreCharacters; *c;)
   {
      U32 used = 0;
      if (oneUTF8toUTF32(c, &used) == character)
         return false;
      // Steps by whole UTF-8 characters; a sequence that reports no length advances one byte, so
      // the loop still ends.
      c += used ? used : 1;
   }
   if (!mProfile || !mProfile->mNumbersOnly)
      return true;
   // Digits only; a minus sign at the start, once (or over itself in overwrite mode).
   const bool digit = character >= '0' && character <= '9';
   // In insert mode a leading minus blocks a second one, so "-5" cannot become "--5"; in overwrite
   // mode typing it merely replaces the first character.
   const bool minus = character == '-' && mCursorPos == 0 && (!mInsertOn || mEditText.getChar(0) != '-');
   consumeRefused = !digit && !minus;
   return digit || minus;
}

bool GuiTextEditCtrl::typeCharacter(const GuiEvent& event, U32 length)
{
   if (event.keyCode == KEY_TAB)
   {
      if (!mTabComplete || (event.modifier & GuiKeys::ShiftMask))
         return GuiControl::onKeyDown(event);
      callback("onTabComplete", "0");
      return true;
   }
   // These keys arrive here only with Shift or Ctrl held, as handlePlainKey takes them otherwise.
   // They never count as text.
   if (event.keyCode == KEY_ESCAPE || event.keyCode == KEY_UP || event.keyCode == KEY_DOWN)
      return GuiControl::onKeyDown(event);
   bool consumeRefused = false;
   if (!acceptsCharacter(event.ascii, consumeRefused))
      return consumeRefused || mSinkAllKeyEvents ? true : GuiControl::onKeyDown(event);
   // Taken before the selection goes, so a single undo reverts both the deletion and the typed
   // character.
   saveUndo();
   if (hasSelection())
      deleteSelection();
   const UTF16 unit = event.ascii;
   if (mInsertOn && S32(length) < mMaxLength)
   {
      mEditText.insert(mCursorPos, &unit, 1);
      ++mCursorPos;
   }
   else if (!mInsertOn && S32(mCursorPos) < mMaxLength)
   {
      // Overwriting is a removal followed by an insertion: typing "o" at cursor 1 of "cat" gives
      // "cot" and cursor 2. At the end of the text it just appends.
      if (mCursorPos < mEditText.length())
         mEditText.remove(mCursorPos, 1);
      mEditText.insert(mCursorPos, &unit, 1);
      ++mCursorPos;
   }
   mChangedSinceLastHistory = true;
   runChangeCommand();
   return true;
}

bool GuiTextEditCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mActive || !mVisible)
      return false;
   const bool consumed = handleKey(event);
   // An empty range (Shift+End at the end) is no selection: it must not outlive the text.
   if (!hasSelection())
      clearSelection();
   return consumed;
}

bool GuiTextEditCtrl::handleKey(const GuiEvent& event)
{
   setUpdate();
   // The length before any edit; the key tables and typeCharacter all work with this value.
   const U32 length = mEditText.length();
   // Tested before the modifiers, so Shift or Ctrl makes no difference to Backspace.
   if (event.keyCode == KEY_BACKSPACE)
   {
      saveUndo();
      // The script runs before the deletion; false means it deleted this control, so no member may
      // be used afterwards.
      if (!callback("onBackspace"))
         return true;
      if (hasSelection())
         deleteSelection();
      else if (mCursorPos > 0)
         mEditText.remove(--mCursorPos, 1);
      else
         return true;
      mChangedSinceLastHistory = true;
      runChangeCommand();
      return true;
   }
   // Shift wins when both are held: Ctrl+Shift+A goes to the Shift table, is not handled there and
   // ends in typeCharacter.
   const bool shift = event.modifier & GuiKeys::ShiftMask;
   const bool ctrl = event.modifier & GuiKeys::CtrlMask;
   bool handled = false;
   bool result = false;
   if (shift)
      result = handleShiftKey(event, length, handled);
   else if (ctrl)
      result = handleCtrlKey(event, length, handled);
   else
      result = handlePlainKey(event, length, handled);
   return handled ? result : typeCharacter(event, length);
}
