// GuiMenuBar and its drop-downs over a headless canvas: lookups and their
// refusals, radio groups, layout, the mouse-rest count, accelerators, and
// the lists (hidden items, submenus at the canvas edge, Escape, upward
// opening, switching, the bar deleted while open).
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "platform/platformInput.h"

namespace
{
using textTest::TextTest;

/// The key code of a lower-case letter.
S32 letter(char c) { return KEY_A + (c - 'a'); }

// Tests drive the bar by script through eval, then check three things: the bar's C++ state, the
// text its callbacks append to $log, and the captured console lines.
class GuiMenuBarTest : public TextTest
{
protected:
   // The order matters: the base set-up provides Content and eval, the profile must exist before
   // the script names it, and the lookup needs the finished Bar.
   void SetUp() override
   {
      TextTest::SetUp();
      makeProfile("MenuProfile", "fontType = \"Mono Sans\"; fontSize = 20; modal = true; canKeyFocus = true;"
                                 "fontColor = \"10 20 30 255\"; fontColorHL = \"200 210 220 255\";");
      // The bar is 24 pixels high, the number the layout tests count from. Each callback appends
      // one record ending in ";", so one string comparison checks which callbacks ran, how often
      // and in what order. Picking Save by its accelerator gives "menu 1 File;item 1 File 11
      // Save;".
      eval("new GuiMenuBar(Bar) { Profile = MenuProfile; Extent = \"800 24\"; }; Content.add(Bar); $log = \"\";"
           "function Bar::onMenuSelect(%this, %id, %text) { $log = $log @ \"menu \" @ %id SPC %text @ \";\"; }"
           "function Bar::onMenuItemSelect(%this, %m, %mt, %i, %it)"
           "{ $log = $log @ \"item \" @ %m SPC %mt SPC %i SPC %it @ \";\"; }"
           "function Bar::onSubmenuSelect(%this, %i, %t) { $log = $log @ \"submenu \" @ %i SPC %t @ \";\"; }"
           "function Bar::onMouseInMenu(%this, %in) { $log = $log @ \"rest \" @ %in @ \";\"; }");
      // A fatal failure in SetUp keeps the test body from running, so the tests can use bar
      // without a null check.
      ASSERT_TRUE(Sim::findObject("Bar", bar));
   }

   // Measured with the bar's own font, so the expected widths hold for whatever glyph sizes the
   // profile loads.
   F32 textWidth(const char* text) { return F32(bar->getControlProfile()->mFont->getStringWidth(text)); }

   // Reading also empties the log, so each check sees only the callbacks fired since the one
   // before. Call it for its side effect alone to drop records a test does not care about.
   std::string takeLog()
   {
      const std::string log = eval("return $log;");
      eval("$log = \"\";");
      return log;
   }

   /// The centre of a menu on the canvas (laid out first).
   Point2F menuPoint(const char* text)
   {
      bar->preRender();
      const GuiMenuBar::Menu* menu = bar->findMenu(text);
      EXPECT_NE(menu, nullptr) << text;
      // Menu bounds are relative to the bar, while mouse events carry canvas positions, hence the
      // conversion.
      return bar->localToGlobalCoord(menu->bounds.point + menu->bounds.extent * 0.5f);
   }

   /// Presses the mouse on a menu: its drop-down opens.
   GuiMenuTextListCtrl* openMenu(const char* text)
   {
      // The result is null when no list opened, so callers assert it before use.
      bar->onMouseDown(mouseAt(menuPoint(text)));
      return bar->getMenuList();
   }

   // Gives the middle of a row, 10 pixels in from the list's left edge: with cells 20 high, row 1
   // lies at y = 1.5 * 20 = 30. It is static so that the captureless lambdas in the Escape test
   // can call it.
   static Point2F rowPoint(GuiMenuTextListCtrl* list, S32 row)
   {
      return list->localToGlobalCoord({10, (F32(row) + 0.5f) * list->getCellSize().y});
   }

   /// The frame holding a list, in canvas coordinates.
   static RectF frameOf(GuiMenuTextListCtrl* list)
   {
      GuiControl* frame = list->getParent();
      return {frame->getScreenPosition(), frame->getExtent()};
   }

   // The key enters through the canvas, not the bar, so the canvas's accelerator map decides
   // whether the bar hears of it. Only the press is sent, no release.
   bool pressKey(U16 code, U8 modifiers)
   {
      const InputEvent event =
         InputEvent::make(KeyboardDeviceType, 0, ObjectKey, code, ActionMake, 1.0f, modifiers);
      return canvas->processInputEvent(&event);
   }

   // Must not be used once a test has deleted the bar, as the last one does.
   GuiMenuBar* bar = nullptr;
   // Lines pile up over a test; one that needs the messages of a single call, or silence, clears
   // it first.
   testSupport::ConsoleCapture console;
};

TEST_F(GuiMenuBarTest, MenusAndItemsAreFoundByIdOrByTextInAnyCase)
{
   // "FILE" and "file" must both reach the menu added as "File"; the item count of 3 below depends
   // on it.
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(1, \"Open\", 10); Bar.addMenuItem(\"FILE\", \"Save\", 11);"
        "Bar.addMenu(\"3D\", 2); Bar.addMenuItem(\"file\", \"Sub\", 12);");
   ASSERT_EQ(bar->getMenus().size(), 1u) << "a text beginning with a digit adds no menu";
   EXPECT_TRUE(console.mentions("Cannot add menu 3D (id = 2).  First character of a menu's text cannot be a digit."));
   // The argument "1" finds the menu by its id. A menu whose text began with a digit could not be
   // told from an id, which is why 3D is refused.
   const GuiMenuBar::Menu* file = bar->findMenu("1");
   ASSERT_EQ(file, bar->findMenu("fIlE"));
   ASSERT_EQ(file->items.size(), 3u);
   EXPECT_EQ(bar->findMenuItem(bar->findMenu("File"), "11"), bar->findMenuItem(bar->findMenu("File"), "SAVE"));

   // Sub is still a plain item here, so it cannot take children. The same call succeeds below once
   // its submenu state is set.
   eval("Bar.addSubmenuItem(\"File\", \"Sub\", \"Deep\", 13);");
   EXPECT_TRUE(console.mentions("GuiMenuBar::addSubmenuItem: Attempting to add menuitem 'Deep' to an invalid submenu"));
   EXPECT_TRUE(file->items[2]->submenuItems.empty()) << "setMenuItemSubmenuState must come first";
   eval("Bar.setMenuItemSubmenuState(\"File\", \"Sub\", true); Bar.addSubmenuItem(\"File\", \"Sub\", \"Deep\", 13);");
   ASSERT_EQ(file->items[2]->submenuItems.size(), 1u);
   // The owner is the menu on the bar, not the item Sub, and a pick in the submenu reports that
   // menu's id and text.
   EXPECT_EQ(file->items[2]->submenuItems[0]->ownerMenu, file);
   // The lookup goes menu, item, submenu item, and ids work at the two lower levels too: 12 is Sub
   // and 13 is Deep.
   EXPECT_EQ(bar->findSubmenuItem(bar->findMenu("File"), "12", "13"), file->items[2]->submenuItems[0].get());
}

TEST_F(GuiMenuBarTest, EachRefusalPrintsItsMessageAndChangesNothing)
{
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"Open\", 10);");
   // All rows run in turn on the same bar, so a refused call that still changed something would
   // show in the checks after the loop.
   const struct
   {
      const char* call;
      const char* message;
   } rows[] = {
      {"Bar.addMenuItem(\"Edit\", \"Cut\", 2);", "Cannot find menu Edit for addMenuItem."},
      {"Bar.addMenuItem(\"File\", \"2nd\", 2);",
       "Cannot add menu item 2nd (id = 2).  First character of a menu item's text cannot be a digit."},
      {"Bar.setMenuItemEnable(\"File\", \"Nope\", 0);", "Cannot find menu item Nope for setMenuItemEnable."},
      {"Bar.setMenuText(\"File\", \"9Lives\");",
       "Cannot name menu File to 9Lives.  First character of a menu's text cannot be a digit."},
      {"Bar.setMenuItemSubmenuState(\"File\", \"Nope\", 1);", "Cannot find menuitem Nope for setMenuItemSubmenuState."},
      {"Bar.clearSubmenuItems(\"File\", \"Open\");",
       "GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu"},
      {"Bar.setSubmenuItemChecked(\"File\", \"Open\", \"X\", 1);",
       "Cannot find submenu item X for setSubmenuItemChecked."},
      {"Bar.setMenuVisible(\"Edit\", 0);", "Cannot find menu Edit for setMenuVisible."},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.call);
      // Without this, a message left by an earlier row could satisfy the check for this one.
      console.clear();
      eval(row.call);
      EXPECT_TRUE(console.mentions(row.message)) << console.joined();
   }
   // After eight refusals there is still one menu, still named File, with its one item still
   // enabled.
   ASSERT_EQ(bar->getMenus().size(), 1u);
   EXPECT_EQ(bar->getMenus()[0]->text, "File");
   ASSERT_EQ(bar->getMenus()[0]->items.size(), 1u);
   EXPECT_TRUE(bar->getMenus()[0]->items[0]->enabled);

   console.clear();
   // The first two calls name a menu that does not exist; the third names a real one, whose items
   // go while the menu itself stays.
   eval("Bar.clearMenuItems(\"Edit\"); Bar.removeMenu(\"Edit\"); Bar.removeMenu(\"File\");");
   EXPECT_TRUE(console.lines().empty()) << "two methods ignore an unknown menu silently";
   ASSERT_EQ(bar->getMenus().size(), 1u) << "removeMenu leaves the menu on the bar";
   EXPECT_TRUE(bar->getMenus()[0]->items.empty());
}

TEST_F(GuiMenuBarTest, CheckingAnItemUnchecksItsRadioGroupOnly)
{
   // The empty fourth argument is the accelerator, given only to reach the fifth, the radio group.
   // So a, b and d share group 1 and c is alone in group 2. Item d gets image 5 directly and is
   // never checked.
   eval("Bar.addMenu(\"View\", 1);"
        "Bar.addMenuItem(\"View\", \"a\", 1, \"\", 1); Bar.addMenuItem(\"View\", \"b\", 2, \"\", 1);"
        "Bar.addMenuItem(\"View\", \"c\", 3, \"\", 2); Bar.addMenuItem(\"View\", \"d\", 4, \"\", 1);"
        "Bar.setMenuItemBitmap(\"View\", \"d\", 5);"
        "Bar.setMenuItemChecked(\"View\", \"c\", 1); Bar.setMenuItemChecked(\"View\", \"a\", 1);"
        "Bar.setMenuItemChecked(\"View\", \"b\", 1);");
   // Lists the image indexes in item order, each followed by a space. A checked item shows 0 and
   // one without an image shows -1.
   auto images = [&] {
      std::string shown;
      for (const auto& item : bar->findMenu("View")->items)
         shown += std::to_string(item->bitmapIndex) + " ";
      return shown;
   };
   // Checking c sets it to 0, then a becomes 0, then b becomes 0 and puts a back to -1. Item d is
   // in b's group too, but its 5 is not the check mark, so it is kept.
   EXPECT_EQ(images(), "-1 0 0 5 ") << "b's group lost a's mark; c's group and d's own image stay";
   eval("Bar.setMenuItemChecked(\"View\", \"d\", 0);");
   EXPECT_EQ(images(), "-1 0 0 -1 ") << "unchecking clears any image";
}

TEST_F(GuiMenuBarTest, LayoutFollowsTheMarginsOnlyAfterAChangeThatNeedsIt)
{
   eval("Bar.addMenu(\"File\", 1); Bar.addMenu(\"Edit\", 2);");
   // Layout is done in preRender, so bounds mean nothing until it has run after a change.
   bar->preRender();
   // These are copies, not references, so the later checks can compare the new layout with the old
   // one.
   const RectF file = bar->findMenu("File")->bounds, edit = bar->findMenu("Edit")->bounds;
   EXPECT_EQ(file.point.x, 0);
   // The 12 is a horizontal margin of 6 on both sides. With the margin set to 20 below, the same
   // sum gives 40.
   EXPECT_EQ(file.extent.x, textWidth("File") + 12);
   EXPECT_EQ(file.extent.y, 24 - 2) << "a text menu is 2 x verticalMargin lower than the bar";
   // Menus stand side by side without a gap: the second starts where the first ends.
   EXPECT_EQ(edit.point.x, file.extent.x);

   eval("Bar.setMenuMargins(20, 3, 2);");
   bar->preRender();
   EXPECT_EQ(bar->findMenu("File")->bounds.extent.x, file.extent.x) << "the margins wait for a relayout";
   // The text stays the same, yet setting it marks the layout as out of date, and the next
   // preRender then uses the new margins as well.
   eval("Bar.setMenuText(\"Edit\", \"Edit\");");
   bar->preRender();
   EXPECT_EQ(bar->findMenu("File")->bounds.extent.x, textWidth("File") + 40);
   // The vertical margin is now 3, taken off at top and bottom: 24 - 2 * 3 = 18.
   EXPECT_EQ(bar->findMenu("File")->bounds.extent.y, 24 - 6);
}

TEST_F(GuiMenuBarTest, ImageMenusAreTallerAndAnIncompleteGroupIsText)
{
   // Five images: group 0 is whole, group 1 lacks its third image.
   guiTest::writeSkinPng("menuSkin.png", {{{10, 10, 10, 10, 10}, 8}});
   // The profile gets its bitmap after the bar was added to Content, so the bar is taken out and
   // put back to pick up the images.
   eval("MenuProfile.bitmap = \"menuSkin\"; Content.remove(Bar); Content.add(Bar);"
        "Bar.addMenu(\"File\", 1); Bar.setMenuBitmapIndex(\"File\", 0, 0, 1);"
        "Bar.addMenu(\"Edit\", 2); Bar.setMenuBitmapIndex(\"Edit\", 1, 0, 1);");
   // A group is three images in a row: group 0 has images 0 to 2, while group 1 has only 3 and 4.
   ASSERT_TRUE(bar->hasImageGroup(0));
   EXPECT_FALSE(bar->hasImageGroup(1));
   bar->preRender();
   // That makes 26 pixels, against 22 for a text menu on the same bar.
   EXPECT_EQ(bar->findMenu("File")->bounds.extent.y, 24 + 2) << "an image menu is 2 x verticalMargin taller";
   // The image's width of 10 is added to the text and the two margins of 6.
   EXPECT_EQ(bar->findMenu("File")->bounds.extent.x, textWidth("File") + 10 + 12);
   EXPECT_EQ(bar->findMenu("Edit")->bounds.extent.y, 24 - 2) << "no whole image group: laid out as text";
   EXPECT_EQ(bar->imageRect(1, 0), nullptr) << "and drawn without an image";
   EXPECT_EQ(bar->getMaxBitmapWidth(), 10);
}

TEST_F(GuiMenuBarTest, RestingTheMouseFiresOnTheThirtyFirstTickAndLeavingAfterwards)
{
   eval("Bar.addMenu(\"File\", 1);");
   // The two limits differ by one: "rest 1" needs a thirty-first tick, while "rest 0" on leaving
   // needs only thirty. The rows share one bar, so leaving must also reset the count, or a later
   // row would fire too early.
   const struct
   {
      const char* name;
      S32 ticks;
      const char* logAtLastTick;
      const char* logOnLeaving;
   } rows[] = {
      {"thirty ticks are not yet a rest, but leaving then counts as after one", 30, "", "rest 0;"},
      {"the thirty-first tick is", 31, "rest 1;", "rest 0;"},
      {"more ticks fire nothing more", 40, "rest 1;", "rest 0;"},
      {"leaving at tick 29 fires nothing", 29, "", ""},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      bar->onMouseMove(mouseAt(menuPoint("File")));
      for (S32 i = 0; i < row.ticks; ++i)
         bar->processTick();
      EXPECT_EQ(takeLog(), row.logAtLastTick);
      // This point is far below the 24-pixel bar, so the mouse is off every menu.
      bar->onMouseLeave(mouseAt({400, 300}));
      EXPECT_EQ(takeLog(), row.logOnLeaving);
   }
}

TEST_F(GuiMenuBarTest, OnlyVisibleMenusItemsAnswerTheirAccelerators)
{
   // One item for each case: enabled, disabled, with an accelerator text that cannot be read,
   // inside a submenu, and in a hidden menu.
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"Save\", 11, \"ctrl s\");"
        "Bar.addMenuItem(\"File\", \"Print\", 12, \"ctrl p\"); Bar.setMenuItemEnable(\"File\", \"Print\", 0);"
        "Bar.addMenuItem(\"File\", \"Odd\", 13, \"Ctrl+Qq\");"
        "Bar.addMenuItem(\"File\", \"More\", 14); Bar.setMenuItemSubmenuState(\"File\", \"More\", 1);"
        "Bar.addSubmenuItem(\"File\", \"More\", \"Deep\", 15, \"ctrl d\");"
        "Bar.addMenu(\"Hidden\", 2); Bar.addMenuItem(\"Hidden\", \"Help\", 21, \"ctrl h\");"
        "Bar.setMenuVisible(\"Hidden\", 0);");
   // The items were added after the bar, so the content is set again to make the canvas collect
   // their accelerators.
   canvas->setContent(content);
   EXPECT_TRUE(console.mentions("skipped the accelerator \"Ctrl+Qq\"")) << console.joined();
   std::vector<S32> keys;
   for (const GuiCanvas::AccKeyMap& entry : canvas->getAcceleratorMap())
      if (entry.control == bar)
         keys.push_back(entry.keyCode);
   // Entries come in menu and item order. The disabled and the hidden item are registered too;
   // they are turned away only when the key is pressed, as the rows below show.
   EXPECT_EQ(keys, (std::vector<S32>{letter('s'), letter('p'), letter('h')})) << "submenu items and rejected texts are not registered";

   const struct
   {
      const char* name;
      S32 key;
      const char* log;
   } rows[] = {
      {"an item's accelerator picks it", letter('s'), "menu 1 File;item 1 File 11 Save;"},
      {"a disabled item's only opens its menu", letter('p'), "menu 1 File;"},
      {"a hidden menu's does nothing", letter('h'), ""},
      {"a submenu item's does nothing", letter('d'), ""},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      pressKey(U16(row.key), ModLCtrl);
      EXPECT_EQ(takeLog(), row.log);
   }
}

TEST_F(GuiMenuBarTest, RowsStandForTheVisibleItemsAndAPickClosesTheList)
{
   // Hiding "two" leaves four rows for five items, so from there on a row's number is one less
   // than its item's index.
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"one\", 1); Bar.addMenuItem(\"File\", \"two\", 2);"
        "Bar.addMenuItem(\"File\", \"three\", 3, \"ctrl t\"); Bar.addMenuItem(\"File\", \"-\", 4);"
        "Bar.addMenuItem(\"File\", \"-\", 5, \"ctrl x\"); Bar.setMenuItemVisible(\"File\", \"two\", 0);");
   // Taken before opening, to show that the drop-down adds one control to the canvas and that a
   // pick removes it again.
   const U32 before = canvas->size();
   GuiMenuTextListCtrl* list = openMenu("File");
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(takeLog(), "menu 1 File;");
   EXPECT_EQ(canvas->size(), before + 1) << "the background is a dialog";
   EXPECT_EQ(bar->getBackground()->mLayer, bar->mLayer + 1);
   ASSERT_EQ(list->getRowCount(), 4u);
   // The row text has tab-separated fields: an empty first one, the item's text, then its
   // accelerator.
   EXPECT_STREQ(list->getRow(1).text, "\tthree\tctrl t");
   EXPECT_TRUE(list->isSeparatorRow(2));
   EXPECT_FALSE(list->isSeparatorRow(3)) << "\"-\" with an accelerator is an ordinary row";
   // The list must have the keyboard focus, or Escape and Return would not reach it.
   EXPECT_EQ(canvas->mFirstResponder, list);
   const RectF frame = frameOf(list);
   const RectF menu = bar->findMenu("File")->bounds;
   // Menu bounds are in bar coordinates and the frame's in canvas ones; they can be compared
   // because the bar's top is at y = 0.
   EXPECT_EQ(frame.point.y, menu.point.y + menu.extent.y) << "below the menu";
   // The frame has a border of 3 pixels on each side of the list.
   EXPECT_EQ(frame.extent.x, list->getWidth() + 6);

   list->onMouseDown(mouseAt(rowPoint(list, 1)));
   EXPECT_EQ(takeLog(), "item 1 File 3 three;") << "row 2 is the third item";
   // A pick has to undo everything that opening did: the list, the pressed menu and the dialog on
   // the canvas.
   EXPECT_EQ(bar->getMenuList(), nullptr);
   EXPECT_EQ(bar->getMouseDownMenu(), nullptr);
   EXPECT_EQ(canvas->size(), before);
}

TEST_F(GuiMenuBarTest, EscapeAReturnWithoutARowAndAClickBesideCloseWithoutAPick)
{
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"one\", 1); Bar.addMenuItem(\"File\", \"two\", 2);"
        "Bar.setMenuItemEnable(\"File\", \"two\", 0);");
   // The lambdas capture nothing so that they convert to plain function pointers, which is why
   // list and bar come in as arguments.
   const struct
   {
      const char* name;
      void (*close)(GuiMenuTextListCtrl* list, GuiMenuBar* bar);
      const char* log;
   } rows[] = {
      {"Escape after choosing a row",
       [](GuiMenuTextListCtrl* list, GuiMenuBar*) {
          // A row is selected first, so the empty log proves that Escape discards a choice rather
          // than having none to report.
          list->setSelectedRow(0);
          list->onKeyDown(key(KEY_ESCAPE));
       },
       ""},
      {"Return without a row", [](GuiMenuTextListCtrl* list, GuiMenuBar*) { list->onKeyDown(key(KEY_RETURN)); }, ""},
      {"Return on a row", [](GuiMenuTextListCtrl* list, GuiMenuBar*) {
          // The counterpart to Escape: the same selection, ended with Return, does report the
          // item.
          list->setSelectedRow(0);
          list->onKeyDown(key(KEY_RETURN));
       },
       "item 1 File 1 one;"},
      {"a disabled row", [](GuiMenuTextListCtrl* list, GuiMenuBar*) { list->onMouseDown(mouseAt(rowPoint(list, 1))); },
       ""},
      {"a click on the background", [](GuiMenuTextListCtrl* list, GuiMenuBar* bar) {
          list->setSelectedRow(0);
          bar->getBackground()->onMouseDown(mouseAt({700, 500}));
       },
       ""},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.name);
      // Each row opens the menu afresh, since the one before closed it. The list must not be
      // touched after row.close.
      GuiMenuTextListCtrl* list = openMenu("File");
      ASSERT_NE(list, nullptr);
      takeLog();
      row.close(list, bar);
      EXPECT_EQ(takeLog(), row.log);
      EXPECT_EQ(bar->getBackground(), nullptr);
   }
}

TEST_F(GuiMenuBarTest, ASubmenuOpensBesideItsRowAndOnTheLeftAtTheRightEdge)
{
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"plain\", 1);"
        "Bar.addMenuItem(\"File\", \"more\", 2); Bar.setMenuItemSubmenuState(\"File\", \"more\", 1);"
        "Bar.addSubmenuItem(\"File\", \"more\", \"deep\", 3); Bar.addSubmenuItem(\"File\", \"more\", \"deeper\", 4);");
   for (const bool atRightEdge : {false, true})
   {
      SCOPED_TRACE(atRightEdge ? "at the right edge" : "with room on the right");
      // The padding shifts File towards the right end of the 800-wide bar, leaving no room for a
      // submenu on its right.
      bar->mPadding = atRightEdge ? 720 : 0;
      // mPadding is written directly, so the bar must be told to lay out again; otherwise the menu
      // would keep its old place.
      bar->markMenusDirty();
      GuiMenuTextListCtrl* list = openMenu("File");
      ASSERT_NE(list, nullptr);
      takeLog();
      // Moving over the row is enough to open the submenu; no click is needed.
      list->onMouseMove(mouseAt(rowPoint(list, 1)));
      GuiMenuTextListCtrl* sub = bar->getSubmenuList();
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(takeLog(), "submenu 2 more;");
      EXPECT_TRUE(list->getRowMarks(1).submenuArrow);
      EXPECT_EQ(sub->getRowCount(), 2u);
      const RectF menuFrame = frameOf(list), subFrame = frameOf(sub);
      if (atRightEdge)
         EXPECT_LT(subFrame.point.x + subFrame.extent.x, menuFrame.point.x + menuFrame.extent.x);
      else
         EXPECT_EQ(subFrame.point.x, menuFrame.point.x + menuFrame.extent.x);
      // The submenu's first row lines up with the row that opened it. The 3 is the frame's border
      // above that first row, and the right side is the opening row's top: its centre less half a
      // cell.
      EXPECT_EQ(subFrame.point.y + 3, rowPoint(list, 1).y - list->getCellSize().y * 0.5f) << "level with its row";

      list->onMouseMove(mouseAt(rowPoint(list, 0)));
      EXPECT_EQ(bar->getSubmenuList(), nullptr) << "a plain row closes it";
      EXPECT_EQ(takeLog(), "");
      list->onMouseMove(mouseAt(rowPoint(list, 1)));
      // The earlier list closed with the move to the plain row, so the pointer has to be fetched
      // again.
      sub = bar->getSubmenuList();
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(takeLog(), "submenu 2 more;") << "moving back opens it again";
      sub->onMouseDown(mouseAt(rowPoint(sub, 1)));
      // The record holds menu 1 File and item 4, with no trace of item 2, through which the
      // submenu was opened.
      EXPECT_EQ(takeLog(), "item 1 File 4 deeper;") << "a submenu pick names its owner menu";
      EXPECT_EQ(bar->getBackground(), nullptr);
   }
}

TEST_F(GuiMenuBarTest, NearTheBottomAMenuOpensUpwardsAndMovingAlongTheBarSwitches)
{
   // At y = 576 the 24-pixel bar ends at 600, which leaves no room for a list below it.
   eval("Bar.position = \"0 576\"; Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"one\", 1);"
        "Bar.addMenu(\"Edit\", 2); Bar.addMenuItem(\"Edit\", \"cut\", 2); Bar.addMenuItem(\"Edit\", \"copy\", 3);");
   GuiMenuTextListCtrl* list = openMenu("File");
   ASSERT_NE(list, nullptr);
   const RectF frame = frameOf(list);
   EXPECT_EQ(frame.point.y + frame.extent.y, 576) << "its frame's bottom on the menu's top";

   takeLog();
   const Point2F edit = menuPoint("Edit");
   // While a list is open the background covers the canvas and takes the mouse, so the move is
   // sent there and not to the bar.
   bar->getBackground()->onMouseMove(mouseAt(edit));
   EXPECT_EQ(takeLog(), "menu 2 Edit;");
   EXPECT_EQ(bar->getMouseDownMenu(), bar->findMenu("Edit"));
   // Fetched anew, because the earlier pointer belongs to File's list, which the switch closed.
   ASSERT_NE(bar->getMenuList(), nullptr);
   EXPECT_EQ(bar->getMenuList()->getRowCount(), 2u);
}

TEST_F(GuiMenuBarTest, DeletingTheBarWhileAMenuIsOpenTakesTheDropDownAway)
{
   eval("Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"one\", 1);"
        "Bar.addMenuItem(\"File\", \"more\", 2); Bar.setMenuItemSubmenuState(\"File\", \"more\", 1);"
        "Bar.addSubmenuItem(\"File\", \"more\", \"deep\", 3);");
   const U32 before = canvas->size();
   GuiMenuTextListCtrl* list = openMenu("File");
   ASSERT_NE(list, nullptr);
   // Opens the submenu as well, so that the deletion has both lists to take away.
   list->onMouseMove(mouseAt(rowPoint(list, 1)));
   ASSERT_NE(bar->getSubmenuList(), nullptr);
   bar->deleteObject();
   // Only the canvas and the script variable $log are read from here on, as neither depends on the
   // deleted bar.
   EXPECT_EQ(canvas->size(), before);
   EXPECT_EQ(takeLog(), "menu 1 File;submenu 2 more;") << "nothing is picked";
}
} // namespace
