// GuiPopUpMenuCtrl: the three placements of the opened list and the right
// edge, rows of a reversed list, closing by a click, a key or a click
// outside, the keys of the closed menu, entries, schemes and enumerations.
#include <string>

#include "gui/controls/listsTestSupport.h"

namespace
{
using listsTest::ListTest;

// The menu M logs its script callbacks and its command into one string, so a test can check their
// order as well as their number. calls() returns what was logged since it was last asked and
// starts afresh.
class GuiPopUpCtrlTest : public ListTest
{
protected:
   void SetUp() override
   {
      ListTest::SetUp();
      logCallbacks("M", {"onSelect", "onCancel"});
      menu = addList<GuiPopUpMenuCtrl>({100, 100}, {100, 20}, nullptr, "M");
      // The command runs as script, so its quotes are escaped once for C++ and once more for the
      // string it is stored in.
      eval("M.command = \"$calls = $calls @ \\\"command;\\\";\";");
   }

   // Ids start at 1 because getSelected returns 0 for no choice. Names repeat after five and then
   // carry their index, so entry 5 is "alpha5" with id 6.
   void addEntries(U32 count)
   {
      static const char* const names[] = {"alpha", "bravo", "charlie", "delta", "echo"};
      for (U32 i = 0; i < count; ++i)
         menu->addEntry((std::string(names[i % 5]) + (i >= 5 ? std::to_string(i) : "")).c_str(), S32(i) + 1);
   }

   /// Presses on row r of the opened list, which closes it (its wake sets the rows 22 high).
   void clickRow(S32 row)
   {
      // The point is 3 pixels below the row's top: for row 1 of 22 high cells that is y 25. A
      // failed assertion here leaves only this helper, not the test that called it.
      GuiPopUpTextListCtrl* list = menu->getList();
      ASSERT_TRUE(list);
      list->onMouseDown(at(list->localToGlobalCoord({5, list->getCellSize().y * F32(row) + 3})));
   }

   GuiPopUpMenuCtrl* menu = nullptr;
};

TEST_F(GuiPopUpCtrlTest, TheListOpensBelowBelowWithABarOrAboveAsTheScreenAllows)
{
   // Rows are 23 high while the list is built: five need 117, thirty 692.
   struct Row
   {
      const char* what;
      U32 entries;
      Point2F at;
      Point2F scrollPosition, scrollExtent;
      bool reversed;
   };
   // The menu is 20 high, so a list below it starts at 120, and thirty entries are cut to 475 and
   // end at 595. A list above ends one pixel short of the menu: 382 + 117 and 4 + 495 both give
   // 499. Only the lists above are reversed, which keeps the first entry nearest the menu.
   const Row rows[] = {
      {"below", 5, {100, 100}, {100, 120}, {99, 117}, false},
      {"below with a bar", 30, {100, 100}, {100, 120}, {99, 475}, false},
      {"above", 5, {100, 500}, {100, 382}, {99, 117}, true},
      {"above with a bar", 30, {100, 500}, {100, 4}, {99, 495}, true},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // Entries would pile up from row to row without this. The position also has to be set before
      // opening, since the placement is worked out then.
      menu->clear();
      addEntries(row.entries);
      menu->setPosition(row.at);
      const U32 dialogs = canvas->size();
      eval("M.forceOnAction();");
      ASSERT_TRUE(menu->isOpen());
      EXPECT_EQ(canvas->size(), dialogs + 1) << "the background is a dialog";
      EXPECT_EQ(menu->getScroll()->getPosition(), row.scrollPosition);
      EXPECT_EQ(menu->getScroll()->getExtent(), row.scrollExtent);
      EXPECT_STREQ(menu->getList()->getRow(0).text, row.reversed ? menu->getEntry(row.entries - 1).text : "alpha");
      // Nothing was chosen, so closing counts as a cancel, and the command runs after it all the
      // same.
      eval("M.forceClose();");
      EXPECT_FALSE(menu->isOpen());
      EXPECT_EQ(canvas->size(), dialogs);
      EXPECT_EQ(calls(), "onCancel;command;");
   }
}

TEST_F(GuiPopUpCtrlTest, AWideListAtTheRightEdgeMovesLeftByWhatItOutgrewTheMenu)
{
   menu->setPosition({750, 100});
   menu->addEntry("abcdefghijklmno", 1); // 151 wide: the list becomes 161
   eval("M.forceOnAction();");
   // The list is 161 wide and the menu 100, so it moves left by 61. The scroll control is one
   // pixel narrower than the list, as 99 is for a menu of 100.
   EXPECT_EQ(menu->getScroll()->getPosition(), (Point2F{750 - 61, 120}));
   EXPECT_EQ(menu->getScroll()->getExtent().x, 160);
   eval("M.forceClose();");
}

TEST_F(GuiPopUpCtrlTest, RowsOfAListOpenedAboveMapToTheEntriesInReverse)
{
   addEntries(5);
   menu->setPosition({100, 500});
   struct Row
   {
      S32 row;
      const char* reported;
      S32 selected;
   };
   // With five entries, row r shows entry 5 - 1 - r: row 0 is entry 4, echo with id 5, while row 2
   // is the middle and maps to itself.
   for (const Row& row : {Row{0, "onSelect 5 echo;command;", 5}, Row{2, "onSelect 3 charlie;command;", 3}})
   {
      SCOPED_TRACE(row.row);
      eval("M.forceOnAction();");
      clickRow(row.row);
      EXPECT_FALSE(menu->isOpen());
      EXPECT_EQ(calls(), row.reported);
      EXPECT_EQ(eval("return M.getSelected();"), std::to_string(row.selected));
   }
   eval("M.forceOnAction();");
   EXPECT_EQ(menu->getList()->getSelectedRow(), 5 - 2 - 1) << "the chosen entry's row is selected";
   // Closing with a row still selected reports that row as chosen, so charlie is logged a second
   // time here and appears first in the string checked below.
   eval("M.forceClose();");
   menu->setPosition({100, 100});
   eval("M.forceOnAction();");
   clickRow(1);
   EXPECT_EQ(calls(), "onSelect 3 charlie;command;onSelect 2 bravo;command;")
      << "closing keeps the selected row; reopened below, rows map straight again";
   EXPECT_EQ(eval("return M.getText();"), "bravo");
}

TEST_F(GuiPopUpCtrlTest, AClickOutsideTheListCancelsThenRunsTheCommand)
{
   addEntries(3);
   eval("M.setSelected(2);");
   // Choosing by id already logged an onSelect, which is thrown away here so that only the click's
   // effects are compared.
   calls();
   eval("M.forceOnAction();");
   // The click goes through the canvas rather than to the menu, so it lands on whatever covers
   // that point: the background dialog of the opened list.
   canvas->rootMouseDown(at({600, 500}));
   canvas->rootMouseUp(at({600, 500}));
   EXPECT_FALSE(menu->isOpen());
   EXPECT_EQ(calls(), "onCancel;command;");
   EXPECT_EQ(eval("return M.getSelected() SPC M.getText();"), "0 bravo") << "the text stays, the choice goes";
}

TEST_F(GuiPopUpCtrlTest, OpeningTwiceClosesTheFirstList)
{
   addEntries(3);
   const U32 dialogs = canvas->size();
   // The second opening first closes the list that is there, as a cancel with its command. One
   // dialog remains on the canvas, not two, and a single close removes it.
   eval("M.forceOnAction(); M.forceOnAction();");
   EXPECT_EQ(canvas->size(), dialogs + 1);
   EXPECT_EQ(calls(), "onCancel;command;");
   eval("M.forceClose();");
   EXPECT_EQ(canvas->size(), dialogs);
}

TEST_F(GuiPopUpCtrlTest, KeysChooseOnTheClosedMenuAndInTheOpenedList)
{
   addEntries(3);
   struct Row
   {
      const char* what;
      U8 key;
      const char* reported;
      const char* selected;
   };
   // These rows run in order on one menu. With no choice Up does nothing and Down takes the first
   // entry; Right and Left then act like Down and Up, and the first entry is a stop, not a wrap.
   // Keys on the closed menu report onSelect without running the command.
   const Row closedRows[] = {
      {"Up with no choice", KEY_UP, "", "0"},
      {"Down from no choice", KEY_DOWN, "onSelect 1 alpha;", "1"},
      {"Right", KEY_RIGHT, "onSelect 2 bravo;", "2"},
      {"Up", KEY_UP, "onSelect 1 alpha;", "1"},
      {"Left at the first", KEY_LEFT, "", "1"},
   };
   for (const Row& row : closedRows)
   {
      SCOPED_TRACE(row.what);
      press(menu, row.key);
      EXPECT_EQ(calls(), row.reported);
      EXPECT_EQ(eval("return M.getSelected();"), row.selected);
   }
   EXPECT_TRUE(press(menu, KEY_RETURN));
   ASSERT_TRUE(menu->isOpen());
   GuiPopUpTextListCtrl* list = menu->getList();
   EXPECT_TRUE(list->isFirstResponder());
   press(list, KEY_DOWN);
   press(list, KEY_DOWN);
   EXPECT_TRUE(press(list, KEY_RETURN));
   EXPECT_FALSE(menu->isOpen());
   EXPECT_EQ(calls(), "onSelect 2 bravo;command;");
   EXPECT_TRUE(menu->isFirstResponder()) << "the focus comes back";
   press(menu, KEY_RETURN);
   // The list is asked for again because the earlier pointer belongs to the opening that has
   // ended. Escape cancels, and that also drops bravo, chosen just before.
   press(menu->getList(), KEY_DOWN);
   press(menu->getList(), KEY_ESCAPE);
   EXPECT_EQ(calls(), "onCancel;command;");
   EXPECT_EQ(eval("return M.getSelected();"), "0");
}

TEST_F(GuiPopUpCtrlTest, ChoicesByIdTextAndFlagAsScriptsSeeThem)
{
   eval("M.add(\"same\", 1); M.add(\"Same\", 2); M.add(\"a~b\", 3);");
   EXPECT_EQ(eval("return M.getSelected();"), "0") << "nothing chosen reads as 0";
   // The comparison ignores case and goes on past the first match, so both entries are reported
   // and the later one stays chosen.
   eval("M.setSelectedByText(\"SAME\");");
   EXPECT_EQ(calls(), "onSelect 1 same;onSelect 2 Same;");
   EXPECT_EQ(eval("return M.getSelected() SPC M.getText();"), "2 Same");
   eval("M.setSelected(7);");
   EXPECT_EQ(calls(), "onCancel;command;") << "an unknown id cancels and runs the command";
   // The unknown id also emptied the shown text. findText returns the entry's id, 3, and not its
   // index, 2. The tilde stays in the text and marks the b after it as the shortcut.
   EXPECT_EQ(eval("return M.getText() @ \"|\" @ M.findText(\"A~B\") @ \"|\" @ M.getTextById(3) @ \"|\" @ M.size();"),
             "|3|a~b|3");
   EXPECT_EQ(menu->getEntry(2).shortcut, 'b');

   eval("M.replaceText(\"true\");"); // read as 0: off
   eval("M.forceOnAction();");
   clickRow(0);
   EXPECT_EQ(eval("return M.getText() @ \"|\" @ M.getSelected();"), "|1") << "chosen, but the text stays";
   eval("M.replaceText(1); M.forceOnAction();");
   clickRow(0);
   EXPECT_EQ(eval("return M.getText();"), "same");

   const std::string longText(300, 'x');
   menu->addEntry(longText.c_str(), 9);
   EXPECT_EQ(eval("return strlen(M.getTextById(9));"), "255") << "entry texts keep 255 characters";
   eval("M.clear();");
   EXPECT_EQ(eval("return M.size() SPC M.getSelected();"), "0 0");
}

TEST_F(GuiPopUpCtrlTest, SchemesColourTheirEntriesRows)
{
   eval("M.addScheme(0, \"1 1 1\", \"2 2 2\", \"3 3 3\");"); // id 0 adds nothing
   // Components wrap at 256, so 300 becomes 44; a missing one reads as 0; and a given alpha of 11
   // is ignored in favour of 255.
   eval("M.addScheme(4, \"300 20\", \"5 6 7\", \"8 9 10 11\");");
   // The blue value stands behind 70 spaces, beyond the part of the string that is kept, so it
   // reads as 0.
   eval("M.addScheme(5, \"1 2" + std::string(70, ' ') + "3\", \"0 0 0\", \"0 0 0\");");
   eval("M.add(\"plain\", 1); M.add(\"coloured\", 2, 4); M.add(\"cut\", 3, 5); M.add(\"lost\", 4, 6);");
   struct Row
   {
      S32 id;
      bool selected, mouseOver;
      ColorI color;
   };
   // Selected wins over mouse-over when both are set. The last row's entry names scheme 6, which
   // was not added, so it gets the same colour as an entry without a scheme.
   const Row rows[] = {
      {1, false, false, {10, 20, 30, 255}},
      {1, true, true, {100, 110, 120, 255}},
      {1, false, true, {40, 50, 60, 255}},
      {2, false, false, {44, 20, 0, 255}},
      {2, false, true, {5, 6, 7, 255}},
      {2, true, false, {8, 9, 10, 255}},
      {3, false, false, {1, 2, 0, 255}},
      {4, false, false, {10, 20, 30, 255}},
   };
   for (const Row& row : rows)
   {
      ColorI color;
      ASSERT_TRUE(menu->getFontColor(color, row.id, row.selected, row.mouseOver));
      EXPECT_EQ(color, row.color) << row.id << row.selected << row.mouseOver;
   }
   ColorI unused;
   EXPECT_FALSE(menu->getFontColor(unused, 99, false, false));
}

TEST_F(GuiPopUpCtrlTest, EnumContentAddsAFieldsTableOrWarns)
{
   eval("M.add(\"kept\", 100);");
   // Class and field are found whatever their case. The table's entries come with ids from 0 to 5,
   // so the entry already there with id 100 does not collide with them.
   eval("M.setEnumContent(\"guicontrol\", \"horizsizing\");");
   EXPECT_EQ(menu->getEntryCount(), 7U) << "six entries after the one there";
   EXPECT_EQ(eval("return M.getTextById(0) SPC M.getTextById(5);"), "right fixed aspect");
   struct Row
   {
      const char* className;
      const char* field;
      const char* warning;
   };
   // Each row gets one step further before it fails: no class, then no field, then a field that is
   // not an enumeration. None of them may touch the entries.
   const Row rows[] = {
      {"NoSuchClass", "x", "failed to locate class rep for 'NoSuchClass'"},
      {"GuiControl", "noSuchField", "failed to locate field 'noSuchField' for class 'GuiControl'"},
      {"GuiControl", "Position", "field 'Position' is not an enumeration for class 'GuiControl'"},
   };
   for (const Row& row : rows)
   {
      console.clear();
      eval(std::string("M.setEnumContent(\"") + row.className + "\", \"" + row.field + "\");");
      EXPECT_TRUE(console.mentions(row.warning)) << console.joined();
      EXPECT_EQ(menu->getEntryCount(), 7U);
   }
}

TEST_F(GuiPopUpCtrlTest, SleepingClosesTheList)
{
   addEntries(2);
   eval("M.forceOnAction();");
   // Counted while the list is open, so its background is included and must be gone afterwards.
   const U32 dialogs = canvas->size();
   content->removeObject(menu);
   EXPECT_FALSE(menu->isOpen());
   EXPECT_EQ(canvas->size(), dialogs - 1);
   // Out of the content, the menu has no parent to delete it, so the test does.
   menu->deleteObject();
}
} // namespace
