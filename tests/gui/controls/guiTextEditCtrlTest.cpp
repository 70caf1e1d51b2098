// GuiTextEditCtrl and GuiTextEditSliderCtrl: the key table, selection,
// limits, digits only, clipboard, undo, history, password mode, callbacks
// and the mouse; the numeric edit's format, range and arrows.
#include "dgl/drawingTestSupport.h"
#include "gui/controls/textTestSupport.h"
#include "sim/simEvents.h"

namespace
{
using textTest::TextTest;

// Tests work on one awake control named T and send it events directly. Its left edge at 100, right
// edge at 300, top at 100 and bottom at 130 are the numbers behind the mouse positions used below.
class GuiTextEditCtrlTest : public TextTest
{
protected:
   /// A text edit "T" (200 x 30 at 100, 100) with extra fields, awake.
   GuiTextEditCtrl* edit(const std::string& fields = "", const char* className = "GuiTextEditCtrl")
   {
      // The name can belong to one object at a time, so the earlier control is deleted. Pointers
      // from a previous call to edit() are dead after this, which is why loops fetch a new one
      // each round.
      if (Sim::findObject("T"))
         eval("T.delete();");
      eval(std::string("new ") + className + "(T) { Profile = TextProfile; Position = \"100 100\"; Extent = \"200 30\"; " +
           fields + " }; Content.addGuiControl(T);");
      GuiTextEditCtrl* control = nullptr;
      Sim::findObject("T", control);
      return control;
   }

   static std::string text(GuiTextEditCtrl* control) { return control->getTextUTF8(); }

   /// Types text and presses Return.
   static void enter(GuiTextEditCtrl* control, const char* line)
   {
      // The field is emptied first, so the line that Return stores is exactly the one typed here.
      control->setText("");
      type(control, line);
      control->onKeyDown(key(KEY_RETURN));
   }

   // The event carries both the key code and the letter itself, with the left Ctrl key held.
   static GuiEvent ctrl(char letter) { return key(guiWidget::letterKey(letter), U16(letter), ModLCtrl); }
};

TEST_F(GuiTextEditCtrlTest, TheKeyTable)
{
   struct Row
   {
      const char* name;
      U32 cursor;
      S32 selStart, selEnd;
      GuiEvent event;
      const char* text;
      U32 cursorAfter;
      S32 selStartAfter, selEndAfter;
   };
   const U8 shift = ModLShift, ctrlKey = ModLCtrl;
   // A selection of 0, 0 means none, and its end is exclusive: 1, 3 covers "bc". The cursor is a
   // position between characters, so 3 stands after c. Left with a selection ends it and still
   // moves by one, from 3 to 2. Paste drops the colour tag and inserts two characters, which takes
   // the cursor to 5. Copy keeps text and cursor but ends the selection.
   const Row rows[] = {
      {"Backspace", 3, 0, 0, key(KEY_BACKSPACE), "abdef", 2, 0, 0},
      {"Backspace removes the selection", 3, 1, 3, key(KEY_BACKSPACE), "adef", 1, 0, 0},
      {"Backspace at the start", 0, 0, 0, key(KEY_BACKSPACE), "abcdef", 0, 0, 0},
      {"Delete", 3, 0, 0, key(KEY_DELETE), "abcef", 3, 0, 0},
      {"Delete at the end", 6, 0, 0, key(KEY_DELETE), "abcdef", 6, 0, 0},
      {"Ctrl+Delete clears all", 3, 0, 0, key(KEY_DELETE, 0, ctrlKey), "", 0, 0, 0},
      {"Ctrl+U clears all", 3, 0, 0, ctrl('u'), "", 0, 0, 0},
      {"Ctrl+D deletes", 3, 0, 0, ctrl('d'), "abcef", 3, 0, 0},
      {"Left", 3, 0, 0, key(KEY_LEFT), "abcdef", 2, 0, 0},
      {"Left ends the selection", 3, 1, 3, key(KEY_LEFT), "abcdef", 2, 0, 0},
      {"Right", 3, 0, 0, key(KEY_RIGHT), "abcdef", 4, 0, 0},
      {"Right at the end", 6, 0, 0, key(KEY_RIGHT), "abcdef", 6, 0, 0},
      {"Home", 3, 0, 0, key(KEY_HOME), "abcdef", 0, 0, 0},
      {"End", 3, 0, 0, key(KEY_END), "abcdef", 6, 0, 0},
      {"Ctrl+A is Home", 3, 0, 0, ctrl('a'), "abcdef", 0, 0, 0},
      {"Ctrl+E is End", 3, 0, 0, ctrl('e'), "abcdef", 6, 0, 0},
      {"Ctrl+B is Left", 3, 0, 0, ctrl('b'), "abcdef", 2, 0, 0},
      {"Ctrl+F is Right", 3, 0, 0, ctrl('f'), "abcdef", 4, 0, 0},
      {"Shift+End selects to the end", 3, 0, 0, key(KEY_END, 0, shift), "abcdef", 6, 3, 6},
      {"Shift+Home selects to the start", 3, 0, 0, key(KEY_HOME, 0, shift), "abcdef", 0, 0, 3},
      {"Shift+End at the end selects nothing", 6, 0, 0, key(KEY_END, 0, shift), "abcdef", 6, 0, 0},
      {"Shift+Left grows a selection leftward", 3, 0, 0, key(KEY_LEFT, 0, shift), "abcdef", 2, 2, 3},
      {"typing inserts", 3, 0, 0, keyOf('x'), "abcxdef", 4, 0, 0},
      {"typing replaces the selection", 3, 1, 3, keyOf('x'), "axdef", 2, 0, 0},
      {"a key without a character", 3, 0, 0, key(KEY_F1), "abcdef", 3, 0, 0},
      {"Ctrl+V pastes without tags", 3, 0, 0, ctrl('v'), "abcxydef", 5, 0, 0},
      {"Ctrl+X cuts", 3, 1, 3, ctrl('x'), "adef", 1, 0, 0},
      {"Ctrl+C copies", 3, 1, 3, ctrl('c'), "abcdef", 3, 0, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiTextEditCtrl* control = edit();
      control->setText("abcdef");
      control->setCursorPos(S32(row.cursor));
      control->setSelection(row.selStart, row.selEnd);
      // Cut and copy overwrite the clipboard, so it is filled again for every row; otherwise the
      // paste result would depend on the order of the table.
      clipboard = "<color:ff0000>xy";
      control->onKeyDown(row.event);
      EXPECT_EQ(text(control), row.text);
      EXPECT_EQ(control->getCursorPos(), row.cursorAfter);
      EXPECT_EQ(control->getSelectionStart(), row.selStartAfter);
      EXPECT_EQ(control->getSelectionEnd(), row.selEndAfter);
   }
   // The last row copies characters 1 and 2 of "abcdef" over the tagged text put there before the
   // key.
   EXPECT_EQ(clipboard, "bc") << "the last copy";
}

TEST_F(GuiTextEditCtrlTest, ShiftRightAndLeftGrowAndShrinkTheSelection)
{
   GuiTextEditCtrl* control = edit();
   control->setText("abcdefgh");
   control->setCursorPos(2);
   // The cursor starts at 2 and drags the selection's end along to 5. Shift+Left then pulls that
   // same end back to 4, since the cursor stands on it; without a selection the key would have
   // grown one to the left.
   for (int i = 0; i < 3; ++i)
      control->onKeyDown(key(KEY_RIGHT, 0, ModLShift));
   EXPECT_EQ(control->getSelectionStart(), 2);
   EXPECT_EQ(control->getSelectionEnd(), 5);
   control->onKeyDown(key(KEY_LEFT, 0, ModLShift));
   EXPECT_EQ(control->getSelectionStart(), 2);
   EXPECT_EQ(control->getSelectionEnd(), 4);
}

TEST_F(GuiTextEditCtrlTest, InsertTogglesOverwriteAndTheLengthLimitHolds)
{
   GuiTextEditCtrl* control = edit("maxLength = 5;");
   type(control, "abcde");
   type(control, "f");
   EXPECT_EQ(text(control), "abcde") << "a full field takes nothing";
   // The field holds five of five characters when the key arrives. The selection "bc" is removed,
   // but the x is still refused, because the length was compared before the removal.
   control->setSelection(1, 3);
   control->setCursorPos(3);
   type(control, "x");
   EXPECT_EQ(text(control), "ade") << "the limit counts the length the key found";
   // Overwriting replaces characters instead of adding them: X and Y take the places of a and d,
   // and the e stays.
   control->onKeyDown(key(KEY_INSERT));
   EXPECT_FALSE(control->isInsertMode());
   control->setCursorPos(0);
   type(control, "XY");
   EXPECT_EQ(text(control), "XYe");
}

TEST_F(GuiTextEditCtrlTest, NumbersOnlyTakesDigitsAndOneLeadingMinus)
{
   profile->mNumbersOnly = true;
   struct Row
   {
      const char* start;
      U32 cursor;
      bool overwrite;
      char typed;
      const char* result;
   };
   // A minus is taken at position 0 and only when none would follow it. Overwriting changes the
   // outcome: at 0 in "-12" the new minus replaces the old one, and in "512" it replaces the 5.
   const Row rows[] = {
      {"12", 2, false, '3', "123"},  {"12", 2, false, 'a', "12"},   {"12", 0, false, '-', "-12"},
      {"12", 1, false, '-', "12"},   {"-12", 0, false, '-', "-12"}, {"-12", 0, true, '-', "-12"},
      {"512", 0, true, '-', "-12"},
   };
   for (const Row& row : rows)
   {
      GuiTextEditCtrl* control = edit();
      control->setText(row.start);
      control->setCursorPos(S32(row.cursor));
      // A new control starts in insert mode, so one press of the key switches it to overwriting.
      if (row.overwrite)
         control->onKeyDown(key(KEY_INSERT));
      EXPECT_TRUE(control->onKeyDown(keyOf(row.typed))) << "refused characters are consumed";
      EXPECT_EQ(text(control), row.result) << row.start << " + " << row.typed;
   }
}

TEST_F(GuiTextEditCtrlTest, PasteStripsTagsAndCutsOnlyToMaxLength)
{
   struct Row
   {
      const char* fields;
      const char* start;
      const char* pasted;
      const char* result;
   };
   // With 3 of 8 characters used, five digits fit. Of the markup only the colour tag is removed,
   // along with the newline and the tab; "<b>" is ordinary text here. The accented characters take
   // two bytes each and must come through whole. A full field takes nothing from the clipboard.
   const Row rows[] = {
      {"maxLength = 8;", "abc", "0123456789", "abc01234"},
      {"", "", "a very long line of text that goes past sixty-three characters, all of it kept",
       "a very long line of text that goes past sixty-three characters, all of it kept"},
      {"", "", "<color:ff0000>red\nline\tand <b>", "redlineand <b>"},
      {"", "", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"maxLength = 3;", "abc", "xyz", "abc"},
   };
   for (const Row& row : rows)
   {
      GuiTextEditCtrl* control = edit(row.fields);
      control->setText(row.start);
      clipboard = row.pasted;
      control->onKeyDown(ctrl('v'));
      EXPECT_EQ(text(control), row.result) << row.pasted;
   }
}

TEST_F(GuiTextEditCtrlTest, UndoSwapsWithTheTextBeforeTheLastEdit)
{
   GuiTextEditCtrl* control = edit();
   type(control, "ab");
   // One earlier text is kept, the one before the last key: "a". Undo exchanges it with the
   // current text, so a second undo brings "ab" back rather than going further into the past.
   control->onKeyDown(ctrl('z'));
   EXPECT_EQ(text(control), "a");
   control->onKeyDown(ctrl('z'));
   EXPECT_EQ(text(control), "ab") << "the two slots swap";
}

TEST_F(GuiTextEditCtrlTest, TheHistoryKeepsTheNewestLines)
{
   // With room for two lines the third pushes out the oldest, so a is gone and index 0 is b.
   GuiTextEditCtrl* control = edit("historySize = 2;");
   for (const char* line : {"a", "b", "c"})
      enter(control, line);
   ASSERT_EQ(control->getHistoryCapacity(), 2u);
   EXPECT_STREQ(control->getHistoryLine(0), "b");
   EXPECT_STREQ(control->getHistoryLine(1), "c");
   // The line equals the newest one. Storing it again would have pushed out b.
   enter(control, "c");
   EXPECT_EQ(control->getNewestHistoryLine(), 1);
   EXPECT_STREQ(control->getHistoryLine(0), "b") << "the same line again is not stored";

   control->setText("");
   // Up starts at the newest line and stops at the oldest, so the third press shows b again. From
   // there Down leads to c and then past the end to an empty field.
   const char* browsed[] = {"c", "b", "b"};
   for (const char* expected : browsed)
   {
      control->onKeyDown(key(KEY_UP));
      EXPECT_EQ(text(control), expected);
   }
   control->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(text(control), "c");
   control->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(text(control), "") << "past the newest line the field empties";

   type(control, "longer");
   // The selection covers six characters, while the line from the history has one. It has to end,
   // or it would reach past the new text.
   control->selectAllText();
   control->onKeyDown(key(KEY_UP));
   EXPECT_EQ(control->getSelectionEnd(), 0) << "a line from the history ends the selection";
}

TEST_F(GuiTextEditCtrlTest, HistorySizesAreLimitedAndZeroKeepsNothing)
{
   struct Row
   {
      S32 asked;
      U32 kept;
   };
   // Negative sizes count as 0 and large ones are held to 1000; sizes in between are taken as
   // asked.
   for (const Row& row : {Row{-3, 0}, Row{0, 0}, Row{5000, 1000}, Row{7, 7}})
      EXPECT_EQ(edit("historySize = " + std::to_string(row.asked) + ";")->getHistoryCapacity(), row.kept)
         << row.asked;
   GuiTextEditCtrl* control = edit();
   type(control, "abc");
   control->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(text(control), "") << "Down without history empties the field";
}

TEST_F(GuiTextEditCtrlTest, LongTextsAreCutOnWholeCharacters)
{
   GuiTextEditCtrl* control = edit("historySize = 1;");
   // 600 characters of two bytes make 1200 bytes. The limit of 1024 falls between two characters
   // here, so 512 whole ones remain.
   std::string accents;
   for (int i = 0; i < 600; ++i)
      accents += "\xC3\xA9";
   control->setScriptValue(accents.c_str());
   EXPECT_EQ(text(control), accents.substr(0, 1024)) << "getText keeps 1024 bytes";
   // Return stores the line, which shows that the history keeps the same 1024 bytes and not less.
   control->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(std::string(control->getHistoryLine(0)), accents.substr(0, 1024));
   // An odd limit backs off to the character's start.
   std::string mixed = "x" + accents;
   // The single-byte x shifts every character by one, so byte 1024 would be the first half of a
   // character. The cut goes back to 1023, which is 1 + 2 * 511.
   control->setScriptValue(mixed.c_str());
   EXPECT_EQ(text(control), mixed.substr(0, 1023));
}

TEST_F(GuiTextEditCtrlTest, APasswordIsMaskedNeverCopiedKeptOrInterned)
{
   eval("function T::onValidate(%this) { $validated++; }");
   GuiTextEditCtrl* control = edit("password = true; historySize = 4; validate = \"$validate++;\";");
   // The password is typed as key events and does not appear in any script text, so the string
   // table lookup further down tests the control alone.
   type(control, "hunter2x");
   // A known value in the clipboard shows whether copy or cut wrote to it, even if they had
   // written an empty text.
   clipboard = "kept";
   control->selectAllText();
   control->onKeyDown(ctrl('c'));
   control->onKeyDown(ctrl('x'));
   EXPECT_EQ(clipboard, "kept");
   EXPECT_EQ(text(control), "hunter2x") << "cut does nothing either";
   control->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(Con::getIntVariable("$validate"), 1) << "Return still validates";
   // The newest line is -1 when nothing is stored, although historySize left room for four.
   EXPECT_EQ(control->getNewestHistoryLine(), -1) << "no history line";
   EXPECT_EQ(std::string(control->getScriptValue()), "hunter2x");
   EXPECT_EQ(StringTable::lookup("hunter2x", true), nullptr) << "never interned";

   // The undo copy goes with the screen.
   type(control, "9");
   // Typing the 9 made "hunter2x" the earlier text that undo would bring back. Taking the control
   // out of the content puts it to sleep and must wipe that copy, so undo swaps in an empty text.
   content->removeObject(control);
   content->addObject(control);
   control->onKeyDown(ctrl('z'));
   EXPECT_EQ(text(control), "");

   // The default mask and an empty one draw the same asterisks.
   auto drawnQuads = [&](const char* mask) {
      control->mPasswordMask = StringTable::insert(mask);
      control->setText("abc");
      // The recorder is emptied before drawing, so the quads collected are those of this one call.
      // The cursor plays no part, as the control is drawn unfocused.
      GLRecorder::clear();
      control->drawText({{100, 100}, {200, 30}}, false);
      std::vector<Point3F> vertices;
      for (const drawingTest::Primitive& quads : drawingTest::recordedPrimitives(GL_QUADS))
         vertices.insert(vertices.end(), quads.vertices.begin(), quads.vertices.end());
      return vertices;
   };
   const std::vector<Point3F> stars = drawnQuads("*");
   // A glyph is one quad of four vertices, so three asterisks give 12. The second mask has to
   // yield the same points.
   EXPECT_EQ(stars.size(), 12u) << "three characters, three glyphs";
   EXPECT_EQ(drawnQuads(""), stars);
}

TEST_F(GuiTextEditCtrlTest, TheChangeCommandAndTheCallbacks)
{
   // Each callback leaves a letter and the state it saw. onBackspace adds the text's length, and 2
   // means nothing had been removed yet. onReturn adds $alt, and 1 means AltCommand had already
   // run. onTabComplete adds whether Shift was held.
   eval("$changes = 0; $calls = \"\";"
        "function T::onBackspace(%this) { $calls = $calls @ \"b\" @ strlen(%this.getText()); }"
        "function T::onReturn(%this) { $calls = $calls @ \"r\" @ $alt; }"
        "function T::onTabComplete(%this, %shift) { $calls = $calls @ \"t\" @ %shift; }"
        "function T::onPaste(%this) { $calls = $calls @ \"p\"; }");
   GuiTextEditCtrl* control = edit("Command = \"$changes++; $who = $ThisControl;\"; AltCommand = \"$alt = 1;\";"
                                   "Variable = \"$typed\"; tabComplete = true;");
   type(control, "ab");
   EXPECT_EQ(Con::getIntVariable("$changes"), 2);
   EXPECT_EQ(Con::getIntVariable("$who"), S32(control->getId()));
   EXPECT_STREQ(Con::getVariable("$typed"), "ab");
   control->selectAllText();
   control->onKeyDown(ctrl('c'));
   control->onKeyDown(ctrl('z'));
   EXPECT_EQ(Con::getIntVariable("$changes"), 2) << "copy and undo change nothing";
   control->onKeyDown(key(KEY_BACKSPACE));
   control->onKeyDown(key(KEY_RETURN));
   control->onKeyDown(key(KEY_TAB));
   control->onKeyDown(key(KEY_TAB, 0, ModLShift));
   // Pasting from an empty clipboard still runs the change command, but of the two paste keys only
   // one reaches onPaste. That gives a single p, while $changes goes from 2 to 5 with Backspace
   // and both keys.
   clipboard = "";
   control->onKeyDown(ctrl('v'));
   clipboard = "z";
   control->onKeyDown(ctrl('v'));
   EXPECT_STREQ(Con::getVariable("$calls"), "b2r1t0t1p") << "before the deletion; after AltCommand";
   EXPECT_EQ(Con::getIntVariable("$changes"), 5) << "Backspace and both paste keys";
}

TEST_F(GuiTextEditCtrlTest, ScriptMethodsKeepTheCursorInTheText)
{
   GuiTextEditCtrl* control = edit();
   EXPECT_EQ(eval("return T.getText();"), "");
   control->setText("abcd");
   // Positions outside the text are moved to its nearest end: -5 becomes 0 and 999 becomes 4, the
   // length.
   eval("T.setCursorPos(-5);");
   EXPECT_EQ(control->getCursorPos(), 0u);
   eval("T.setCursorPos(999);");
   EXPECT_EQ(eval("return T.getCursorPos();"), "4");
   eval("T.selectAllText();");
   EXPECT_EQ(control->getSelectionEnd(), 4);
   // The validate script runs with $ThisControl set to this control, which the id proves.
   eval("T.validate = \"$v = $ThisControl;\"; T.forceValidateText();");
   EXPECT_EQ(Con::getIntVariable("$v"), S32(control->getId()));
}

TEST_F(GuiTextEditCtrlTest, TheMouseMovesTheCursorAndSelects)
{
   GuiTextEditCtrl* control = edit();
   control->setText("abcdefgh");
   // The control is drawn once before any point is asked for, so that the text has a place on the
   // screen to measure from.
   control->drawText({{100, 100}, {200, 30}}, true);
   const F32 x0 = 100 + 3; // the profile's text offset is 0: 3 pixels in
   struct Row
   {
      F32 x;
      S32 index;
   };
   // Points left of the control give -1 and points right of it -2. Inside, the index is the letter
   // under the point, and behind the last letter it is the length, 8.
   for (const Row& row : {Row{50, -1}, Row{350, -2}, Row{x0 + 1, 0}, Row{x0 + 2 * advance() + 1, 2}, Row{299, 8}})
      EXPECT_EQ(control->textIndexAtPoint({row.x, 110}), row.index) << row.x;

   // The press sets one end of the selection at 2 and the drag carries the cursor and the other
   // end to 5.
   control->onMouseDown(mouseAt({x0 + 2 * advance() + 1, 110}));
   control->onMouseDragged(mouseAt({x0 + 5 * advance() + 1, 110}));
   control->onMouseUp(mouseAt({x0 + 5 * advance() + 1, 110}));
   EXPECT_EQ(control->getSelectionStart(), 2);
   EXPECT_EQ(control->getSelectionEnd(), 5);
   EXPECT_EQ(control->getCursorPos(), 5u);
   // The second argument makes it a double click, which selects everything wherever it lands.
   control->onMouseDown(mouseAt({x0 + 1, 110}, 2));
   EXPECT_EQ(control->getSelectionEnd(), 8) << "a double click selects all";
   control->onMouseUp(mouseAt({x0 + 1, 110}));
}

TEST_F(GuiTextEditCtrlTest, AwakeTextEditsAreCountedTogether)
{
   // The count is shared by all text edits, so the test compares with the value it found instead
   // of assuming 0.
   const U32 before = GuiTextEditCtrl::getAwakeCount();
   GuiTextEditCtrl* first = edit();
   eval("new GuiTextEditCtrl(Second) { Profile = TextProfile; }; Content.addGuiControl(Second);");
   EXPECT_EQ(GuiTextEditCtrl::getAwakeCount(), before + 2);
   content->removeObject(first);
   EXPECT_EQ(GuiTextEditCtrl::getAwakeCount(), before + 1);
   // Back in the content, the control has a parent again and is not left over after the test.
   content->addObject(first);
}

TEST_F(GuiTextEditCtrlTest, TheCursorBlinksEveryHalfSecondWhileFocused)
{
   GuiTextEditCtrl* control = edit();
   control->setFirstResponder();
   ASSERT_TRUE(control->isFirstResponder());
   // Several frames without any passing of time let the cursor reach a steady state after the
   // focus change. That state, shown or hidden, is what the rest compares with.
   for (int i = 0; i < 10; ++i)
      control->preRender();
   const bool settled = control->isCursorShown();
   for (int i = 0; i < 4; ++i)
      control->preRender();
   EXPECT_EQ(control->isCursorShown(), settled) << "frames alone do not blink";
   // Just over half a second makes the next frame flip the cursor. The frame after it finds no
   // further time gone by and must not flip it back.
   Platform::advanceTime(501);
   control->preRender();
   EXPECT_NE(control->isCursorShown(), settled);
   control->preRender();
   EXPECT_NE(control->isCursorShown(), settled) << "not again at once";
}

// ---- the numeric edit ----

class GuiTextEditSliderCtrlTest : public GuiTextEditCtrlTest
{
protected:
   GuiTextEditSliderCtrl* slider(const std::string& fields = "")
   {
      // edit() creates the object by the class name passed here, so the cast matches the real
      // type.
      return static_cast<GuiTextEditSliderCtrl*>(edit(fields, "GuiTextEditSliderCtrl"));
   }
};

TEST_F(GuiTextEditSliderCtrlTest, TheValueStaysInTheRangeAndShowsThroughTheFormat)
{
   struct Row
   {
      const char* fields;
      const char* set;
      const char* shown;
   };
   // The number is first held to the range and then printed. A format that is not exactly one
   // float conversion is replaced, so 3 shows as "3.00"; an escaped percent sign beside the
   // conversion is fine. The width of 30 puts 26 blanks before "1.00", and the text is cut off
   // before the digits are reached.
   const Row rows[] = {
      {"range = \"0 10\";", "15", "10.00"},
      {"range = \"0 10\";", "-3", "0.00"},
      {"range = \"0 10\"; format = \"%5.1f m\";", "2.3", "  2.3 m"},
      {"range = \"0 100\"; format = \"%%%.0f\";", "42", "%42"},
      {"range = \"0 10\"; format = \"%30.2f\";", "1", "                   "},
      {"range = \"0 10\"; format = \"%s\";", "3", "3.00"},
      {"range = \"0 10\"; format = \"%d\";", "3", "3.00"},
      {"range = \"0 10\"; format = \"%f%f\";", "3", "3.00"},
      {"range = \"0 10\"; format = \"%n\";", "3", "3.00"},
      {"range = \"0 10\"; format = \"no number\";", "3", "3.00"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.fields);
      GuiTextEditSliderCtrl* control = slider(row.fields);
      control->setText(row.set);
      EXPECT_EQ(text(control), row.shown);
   }
   // The warnings of the rejected formats have been gathering in the console over the whole loop.
   EXPECT_TRUE(console.mentions("is not one float conversion"));
}

TEST_F(GuiTextEditSliderCtrlTest, HeldArrowsStepFasterTheLongerTheyAreHeld)
{
   struct Row
   {
      U32 heldMs;
      U32 frames;
      U32 steps;
   };
   // Fractions add up over the frames until they make a whole step: 14 * 0.15 is 2.1 and 8 * 0.30
   // is 2.4, so both rows give two steps.
   const Row rows[] = {
      {700, 20, 0},  // nothing before 750 ms
      {800, 14, 2},  // 0.15 a frame: a step about every 7 frames
      {1600, 8, 2},  // 0.30 a frame
      {5300, 10, 10}, // one step a frame
   };
   for (const Row& row : rows)
   {
      // A new control for each row starts without leftovers of the last row's fractions or hold
      // time.
      GuiTextEditSliderCtrl* control = slider("range = \"0 1000\";");
      control->setText("2");
      // The upper half of the arrow column.
      control->onMouseDown(mouseAt({295, 105}));
      EXPECT_EQ(text(control), "3.00") << "a click steps at once";
      // Time moves once and then stands still, so all the frames of a row see the same hold time
      // and step at the same rate.
      Sim::advanceTime(row.heldMs);
      // The steps are taken while rendering, not by a timer, so the number of calls decides how
      // far the value goes.
      for (U32 i = 0; i < row.frames; ++i)
         control->onRender({100, 100}, {{0, 0}, {800, 600}});
      EXPECT_EQ(control->getValue(), F32(3 + row.steps)) << row.heldMs << " ms";
      control->onMouseUp(mouseAt({295, 105}));
   }
   GuiTextEditSliderCtrl* control = slider("range = \"0 1000\";");
   control->setText("5");
   // The control reaches from 100 to 130, so 125 lies in the lower half of the arrow column and
   // 105 above lies in the upper.
   control->onMouseDown(mouseAt({295, 125}));
   EXPECT_EQ(text(control), "4.00") << "the lower half steps down";
   control->onMouseUp(mouseAt({295, 125}));
}

TEST_F(GuiTextEditSliderCtrlTest, DraggingOutsideSetsTheSpeedAndReleaseRunsTheCommand)
{
   GuiTextEditSliderCtrl* control = slider("range = \"0 10\"; Command = \"$released++;\";");
   // The press is in the text part, away from the arrows at the right edge, so the value does not
   // step.
   control->onMouseDown(mouseAt({150, 110}));
   // Speed grows with the distance from the nearer edge, one unit per 100 pixels: 50 is 50 above
   // the top at 100, and 180 is 50 below the bottom at 130. Above is positive, below negative, and
   // y 0 gives a full 1.
   control->onMouseDragged(mouseAt({150, 50}));
   EXPECT_FLOAT_EQ(control->getSpeed(), 0.5f) << "50 pixels above the control";
   control->onMouseDragged(mouseAt({150, 180}));
   EXPECT_FLOAT_EQ(control->getSpeed(), -0.5f) << "50 pixels below it";
   control->onMouseDragged(mouseAt({150, 0}));
   EXPECT_FLOAT_EQ(control->getSpeed(), 1.0f);
   // Letting go stops the movement by setting the speed to 0 and runs the command once, however
   // many drags came before.
   control->onMouseUp(mouseAt({150, 0}));
   EXPECT_EQ(Con::getIntVariable("$released"), 1);
   EXPECT_EQ(control->getSpeed(), 0);
}
} // namespace
