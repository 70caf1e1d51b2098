// GuiTextEditCtrl: the one-line text field: typing in insert or overwrite
// mode, keyboard and mouse selection, clipboard, one level of undo, a
// history of entered lines, password masking, digits only, refused
// characters and the script hooks. See guiControls.h.
#pragma once

#include <array>
#include <vector>

#include "core/stringBuffer.h"
#include "gui/controls/guiTextCtrl.h"

class GuiTextEditCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   /// The longest history line, in bytes (whole characters).
   static constexpr U32 HistoryLineBytes = 1024;
   /// The most lines a history keeps, whatever historySize asks.
   static constexpr S32 MaxHistorySize = 1000;
   /// Cursor blink: at most once per this many virtual milliseconds and MinBlinkFrames frames.
   static constexpr U32 BlinkMs = 500;
   static constexpr U32 MinBlinkFrames = 3;

   // ---- fields ----
   StringTableEntry mValidateCommand; ///< "validate"
   StringTableEntry mEscapeCommand;   ///< "escapeCommand"
   S32 mHistorySize = 0;              ///< "historySize": taken when the control is added
   bool mPasswordText = false;        ///< "password"
   bool mTabComplete = false;         ///< "tabComplete"
   bool mSinkAllKeyEvents = false;    ///< "sinkAllKeyEvents"
   StringTableEntry mPasswordMask;    ///< "passwordMask": drawn per character ("" draws "*")
   StringTableEntry mIgnoreCharacters; ///< "ignoreCharacters": typing never inserts them

   GuiTextEditCtrl();

   // ---- the edit text ----
   /// A non-empty text also goes to the label (GuiTextCtrl); the edit text
   /// becomes the text, the cursor its end.
   void setText(const char* text) override;
   const StringBuffer& getEditText() const { return mEditText; }
   /// The edit text as UTF-8 into a buffer of HistoryLineBytes + 1 bytes (nothing without one).
   void copyText(char* buffer) const;
   /// The edit text as UTF-8 in a console return buffer, at most HistoryLineBytes bytes.
   const char* getTextUTF8() const;
   U32 getCursorPos() const { return mCursorPos; }
   /// Clamped to the text; a move redraws.
   void setCursorPos(S32 position);
   /// The whole text selected.
   void selectAllText();
   /// Selects [start, end) (limited to the text); an empty range selects nothing.
   void setSelection(S32 start, S32 end);
   S32 getSelectionStart() const { return mBlockStart; }
   S32 getSelectionEnd() const { return mBlockEnd; }
   /// `validate` with "$ThisControl" set, when it is not empty.
   void forceValidateText();
   /// `Command` with "$ThisControl", then the text into the bound variable.
   void runChangeCommand();
   /// The character under a canvas point: -1 left of the control, -2 right of it.
   S32 textIndexAtPoint(const Point2F& point);
   /// Draws the text, selection and cursor in rect (screen coordinates).
   virtual void drawText(const RectF& rect, bool focused);

   // ---- the history ----
   U32 getHistoryCapacity() const { return U32(mHistory.size()); }
   S32 getNewestHistoryLine() const { return mHistoryLast; }
   S32 getHistoryIndex() const { return mHistoryIndex; }
   const char* getHistoryLine(U32 index) const { return mHistory[index].data(); }
   bool isInsertMode() const { return mInsertOn; }
   bool isCursorShown() const { return mCursorOn; }

   /// Awake text edits, shared by all: the platform's text input is on while any is awake.
   static U32 getAwakeCount() { return smAwakeCount; }

   // ---- overrides ----
   bool onAdd() override;
   void onStaticModified(const char* slotName) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   /// The edit text as UTF-8: interned, but in password mode only a return buffer.
   const char* getScriptValue() override;
   /// Replaces the edit text (the label stays); the cursor goes to its end.
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void setFirstResponder() override;
   /// Validation: history, `validate`, "onValidate".
   void onLoseFirstResponder() override;
   bool onKeyDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTextEditCtrl);

protected:
   // ---- editing steps (guiTextEditKeys.cpp) ----
   bool hasSelection() const { return mBlockEnd > mBlockStart; }
   void clearSelection() { mBlockStart = mBlockEnd = 0; }
   void saveUndo();
   void undo();
   /// Removes the selection; the cursor goes to its start.
   void deleteSelection();
   /// Text, cursor and selection emptied (Ctrl+Delete), then the change command.
   void clearText();
   void copyToClipboard(bool cut);
   void paste();
   /// The text into the history unless it equals the newest line; with
   /// browseAfter the browsing starts after the newest line.
   void storeHistory(bool browseAfter);
   void browseHistory(bool back);
   /// Runs a validate-like command with "$ThisControl" set.
   void runWithThisControl(const char* command);
   /// The key handler's steps in their order (onKeyDown tidies the selection after them).
   bool handleKey(const GuiEvent& event);
   bool handleShiftKey(const GuiEvent& event, U32 length, bool& handled);
   bool handleCtrlKey(const GuiEvent& event, U32 length, bool& handled);
   bool handlePlainKey(const GuiEvent& event, U32 length, bool& handled);
   /// Step for every key the tables above leave: Tab, or typing the character.
   bool typeCharacter(const GuiEvent& event, U32 length);
   /// True when typing may insert the character (font, ignoreCharacters, numbersOnly).
   bool acceptsCharacter(UTF16 character, bool& consumeRefused) const;
   /// The edit text replaced by UTF-16 units, the cursor at the end.
   void replaceText(const UTF16* units, U32 count);
   /// Calls a script callback when defined; false when the call deleted this control.
   bool callback(const char* method, const char* argument = nullptr);

   StringBuffer mEditText;
   StringBuffer mUndoText;
   S32 mUndoBlockStart = 0, mUndoBlockEnd = 0, mUndoCursorPos = 0;
   S32 mBlockStart = 0, mBlockEnd = 0; ///< the selection [start, end); both 0: none
   U32 mCursorPos = 0;
   U32 mNumFramesElapsed = 0;
   U32 mTimeLastCursorFlipped = 0;
   bool mCursorOn = false;
   GuiCursor* mEditCursor = nullptr;
   bool mEditCursorLookedUp = false;
   bool mInsertOn = true;
   S32 mMouseDragStart = 0;
   Point2F mTextOffset{0, 0};
   bool mTextOffsetReset = true;
   bool mDragHit = false;
   S32 mScrollDir = 0;
   bool mChangedSinceLastHistory = false;
   S32 mHistoryLast = -1;
   S32 mHistoryIndex = 0;
   std::vector<std::array<char, HistoryLineBytes + 1>> mHistory;
   /// What is drawn (the text or its mask), rebuilt into kept storage each frame.
   std::vector<UTF16> mDisplay;

private:
   /// mDisplay := the edit text, or the mask once per character.
   void buildDisplayText();
   void placeTextOffset(const RectF& rect, F32 xOff, F32 textWidth);
   /// Keeps the cursor inside the margins; the cursor's width before it.
   F32 followCursor(const RectF& rect, F32 xOff, F32 textWidth);

   static U32 smAwakeCount;
};
