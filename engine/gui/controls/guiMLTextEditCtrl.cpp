/*
 * Turns key presses into edits of the markup text and draws the cursor over it. onKeyDown picks a
 * handler by modifier; typed characters, tabs, newlines and pastes meet in replaceSelection, which
 * removes an active selection before inserting at the cursor. Selection ends are inclusive while
 * deletion takes an exclusive end. Cursor keys work on laid-out lines, so the layout is brought up
 * to date before a line is looked up. Up and Down share a remembered column that counts while
 * mVertMoveActive is set.
 */
#include "gui/controls/guiMLTextEditCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "core/unicode.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"

IMPLEMENT_CONOBJECT(GuiMLTextEditCtrl);

GuiMLTextEditCtrl::GuiMLTextEditCtrl() : mEscapeCommand(StringTable::EmptyString)
{
   mIsEditCtrl = true;
   mActive = true;
   mVertMoveActive = false;
}

void GuiMLTextEditCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("escapeCommand", TypeString, Offset(mEscapeCommand, GuiMLTextEditCtrl));
}

void GuiMLTextEditCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The reflow calls this with the text's own height. Text 40 high in a parent 200 high gets an
   // extent of 200, so the area below the last line still belongs to the control.
   Point2F extent = newExtent;
   if (GuiControl* parent = getParent())
      extent.y = std::max(extent.y, parent->getExtent().y);
   Parent::resize(newPosition, extent);
}

void GuiMLTextEditCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!isFirstResponder() || !mProfile)
      return;
   // Drawn after the parent's pass so that the line lies over the text. The points are in control
   // coordinates, hence the added offset; the profile's cursor colour is used, not the returned
   // one.
   Point2F top, bottom;
   ColorI color;
   getCursorPosition(top, bottom, color);
   GSurface::drawLine({offset.x + top.x, offset.y + top.y}, {offset.x + bottom.x, offset.y + bottom.y},
                      mProfile->mCursorColor);
}

void GuiMLTextEditCtrl::removeSelection()
{
   mSelectionActive = false;
   if (mSelectionEnd < mSelectionStart)
      return;
   deleteChars(U32(mSelectionStart), U32(mSelectionEnd) + 1);
   // deleteChars only moves a cursor inside or at the end of the range, so one that was elsewhere
   // is set here.
   mCursorPosition = U32(mSelectionStart);
}

void GuiMLTextEditCtrl::replaceSelection(const char* text, U32 bytes)
{
   // With "abcdef" and characters 1 to 2 selected, typing X deletes [1, 3), which puts the cursor
   // at 1, then inserts there: "aXdef".
   if (mSelectionActive)
      removeSelection();
   insertChars(text, bytes, mCursorPosition);
}

bool GuiMLTextEditCtrl::handleCtrlKey(const GuiEvent& event)
{
   if (event.keyCode == guiWidget::letterKey('c') || event.keyCode == guiWidget::letterKey('x'))
   {
      if (!mSelectionActive || mSelectionEnd < mSelectionStart)
         return true;
      copySelection();
      if (event.keyCode == guiWidget::letterKey('x'))
         removeSelection();
      else
         mCursorPosition = U32(mSelectionEnd) + 1;
      return true;
   }
   if (event.keyCode == guiWidget::letterKey('v'))
   {
      // The clipboard's markup goes in as it is: the author edits markup.
      const char* clipboard = guiWidget::gClipboard.get();
      if (clipboard && clipboard[0])
         replaceSelection(clipboard, dStrlen(clipboard));
      return true;
   }
   return typeCharacter(event);
}

void GuiMLTextEditCtrl::moveVertically(S32 lineIndex, bool up)
{
   const MLText::Line& line = mLayout.lines[size_t(lineIndex)];
   // The column is measured at the first Up or Down of a series, so that passing a short line does
   // not pull the cursor left on the lines after it.
   if (!mVertMoveActive)
   {
      Point2F top, bottom;
      ColorI color;
      getCursorPosition(top, bottom, color);
      mVertMoveColumn = S32(top.x);
      mVertMoveActive = true;
   }
   // One pixel beyond the line: for a line at y 20 and 16 high, Up looks at 19 and Down at 37.
   const F32 y = up ? line.y - 1 : line.y + line.height + 1;
   const S32 index = textIndexAtPoint({F32(mVertMoveColumn), y});
   const S32 clamped = std::clamp(index, 0, S32(mText.length()));
   if (clamped != index)
      mVertMoveActive = false;
   mCursorPosition = U32(clamped);
}

bool GuiMLTextEditCtrl::moveCursor(U8 keyCode)
{
   if (keyCode != KEY_END && keyCode != KEY_HOME && keyCode != KEY_LEFT && keyCode != KEY_RIGHT &&
       keyCode != KEY_UP && keyCode != KEY_DOWN)
      return false;
   ensureLayout();
   mSelectionActive = false;
   const S32 lineIndex = cursorLine();
   switch (keyCode)
   {
   case KEY_HOME:
   case KEY_END:
      if (lineIndex >= 0)
      {
         const MLText::Line& line = mLayout.lines[size_t(lineIndex)];
         // Home uses the first piece because line.first may lie before the visible text. In
         // "ab\ncd" the second line starts at 2, the newline, but its piece starts at 3.
         if (keyCode == KEY_END)
            mCursorPosition = line.first + line.length;
         else
            mCursorPosition = line.pieceCount > 0 ? mLayout.pieces[line.firstPiece].first : line.first;
      }
      mVertMoveActive = false;
      break;
   case KEY_LEFT:
      if (mCursorPosition > 0)
         --mCursorPosition;
      mVertMoveActive = false;
      break;
   case KEY_RIGHT:
      if (mCursorPosition < mText.length())
         ++mCursorPosition;
      mVertMoveActive = false;
      break;
   default:
   {
      const bool up = keyCode == KEY_UP;
      const S32 lastLine = S32(mLayout.lines.size()) - 1;
      if (lineIndex < 0 || (up && lineIndex == 0) || (!up && lineIndex == lastLine))
         return true;
      moveVertically(lineIndex, up);
      break;
   }
   }
   mCursorPosition = std::min(mCursorPosition, mText.length());
   setUpdate();
   scrollToCursor();
   return true;
}

bool GuiMLTextEditCtrl::handlePlainKey(const GuiEvent& event)
{
   switch (event.keyCode)
   {
   case KEY_BACKSPACE:
   case KEY_DELETE:
      if (mSelectionActive)
         removeSelection();
      else if (event.keyCode == KEY_BACKSPACE && mCursorPosition > 0)
         deleteChars(mCursorPosition - 1, mCursorPosition);
      else if (event.keyCode == KEY_DELETE && mCursorPosition < mText.length())
         deleteChars(mCursorPosition, mCursorPosition + 1);
      return true;
   case KEY_TAB: replaceSelection("\t", 1); return true;
   case KEY_RETURN: replaceSelection("\n", 1); return true;
   case KEY_ESCAPE:
      if (mEscapeCommand[0])
      {
         Con::evaluate(mEscapeCommand);
         return true;
      }
      return GuiMLTextCtrl::onKeyDown(event);
   default: break;
   }
   if (moveCursor(event.keyCode))
      return true;
   return typeCharacter(event);
}

bool GuiMLTextEditCtrl::typeCharacter(const GuiEvent& event)
{
   if (event.ascii == 0)
      return GuiMLTextCtrl::onKeyDown(event);
   UTF8 character[4] = {};
   const U32 bytes = oneUTF32toUTF8(event.ascii, character);
   replaceSelection(character, bytes);
   mVertMoveActive = false;
   return true;
}

bool GuiMLTextEditCtrl::onKeyDown(const GuiEvent& event)
{
   setUpdate();
   const bool ctrl = event.modifier & GuiKeys::CtrlMask;
   const bool shift = event.modifier & GuiKeys::ShiftMask;
   // Ctrl is tested first, so Ctrl with Shift counts as Ctrl. Shift+Tab goes to the base class
   // instead of typing a tab.
   if (ctrl)
      return handleCtrlKey(event);
   if (shift)
      return event.keyCode == KEY_TAB ? GuiMLTextCtrl::onKeyDown(event) : typeCharacter(event);
   if (event.modifier == 0)
      return handlePlainKey(event);
   return typeCharacter(event);
}
