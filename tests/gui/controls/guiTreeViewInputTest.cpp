// GuiTreeViewCtrl selection and input: the selection's callbacks in both
// selection modes, Ctrl, Shift, Alt and double clicks, the keys (moving
// with Alt among them), deleting the selection, and dragging items to a new
// place with the sets following.
#include <string>

#include "gui/controls/treeTestSupport.h"

namespace
{
using treeTest::Item;
using treeTest::linkProblems;
using treeTest::members;
using treeTest::rows;
using treeTest::TreeTest;

// Drives the tree with synthetic mouse and key events and then looks at three things: the
// selection, the rows and sets, and the callback log. Reading the log with calls() also empties
// it, so a bare calls() throws away what the preparation reported.
class GuiTreeViewInputTest : public TreeTest
{
protected:
   void SetUp() override
   {
      // The base fixture goes first because openWorld() fills the tree that the tests use. The
      // rows are then, from 0 to 7: world, groupa, aone, atwo, athree, groupb, bone, btwo.
      TreeTest::SetUp();
      openWorld();
   }

   /// The names of the selected items, most recent first.
   std::string selected()
   {
      std::string text;
      for (Item* item : tree->getSelectedItems())
         text += (text.empty() ? "" : " ") + std::string(tree->getDisplayText(item));
      return text;
   }
   // An object's id and its item's id in the tree are separate numbers, and the callbacks report
   // both kinds. Expected logs are put together from names through these two helpers.
   std::string objectId(const char* name) { return std::to_string(Sim::findObject(name)->getId()); }
   std::string itemId(const char* name) { return std::to_string(idOf(name)); }
   // Sends the press and the release at the same point on the item's text, so no drag is left
   // pending for the next event.
   void click(const char* name, U8 modifier = 0, U8 clicks = 1)
   {
      const Point2F point = textPoint(itemOf(name));
      tree->onMouseDown(at(point, clicks, modifier));
      tree->onMouseUp(at(point, clicks, modifier));
   }
   /// Selects the named items in order with Ctrl clicks after a plain click on the first.
   void selectItems(std::initializer_list<const char*> names)
   {
      // A plain click on an item that is already selected keeps the selection, so the result is
      // exactly the named items only if the first one is not selected beforehand.
      bool first = true;
      for (const char* name : names)
      {
         click(name, first ? 0 : GuiKeys::CtrlMask);
         first = false;
      }
      calls();
   }
   /// Drags the selection from the named item to dy pixels off the middle of the target's row.
   void dragTo(const char* from, const char* target, S32 dy)
   {
      // The press lands on the item's text, since a press on a glyph would not start a drag. A
      // negative dy is above the middle of the target's row and a positive one is below it.
      drag(textPoint(itemOf(from)), rowPoint(rowOf(itemOf(target)), dy, 60));
   }
   // Checks the tree's own links first and then compares the items with the sets, so a move that
   // changes only one side fails here. A set without an item, such as a deleted groupa, is
   // skipped.
   void expectConsistent()
   {
      EXPECT_EQ(linkProblems(tree), "");
      for (const char* set : {"world", "groupa", "groupb"})
         if (const Item* item = itemOf(set))
         {
            // The tree's object children show the set's members in order.
            std::string shown;
            // Children that stand for no object are left out, because the set's member list cannot
            // contain them. A nested set counts as one member and its own children are not
            // followed.
            for (const Item* child = item->mChild; child; child = child->mNext)
               if (child->isInspectorData())
                  shown += (shown.empty() ? "" : " ") + std::string(tree->getDisplayText(child));
            EXPECT_EQ(shown, members(set)) << set;
         }
   }
};

// The rows of the table run on one tree in order, each starting from the selection the row before
// it left, so they can't be reordered or removed singly.
TEST_F(GuiTreeViewInputTest, ClicksBuildTheSelectionAndReportIt)
{
   const std::string aone = objectId("aone"), atwo = objectId("atwo"), bone = objectId("bone");
   const std::string groupb = objectId("groupb");
   struct Row
   {
      const char* what;
      const char* name;
      U8 modifier;
      const char* selection;
      // The whole log expected from this one click, in order. An empty text means that the click
      // must report nothing.
      std::string reported;
   };
   // In the Shift row bone (row 6) is the one selected item and atwo (row 3) is clicked. Rows 3, 4
   // and 5 are added from the top down, so groupb comes last and is listed first. The final row
   // unselects in the opposite order to that list: bone, atwo, athree, groupb.
   const Row rows[] = {
      {"a plain click", "aone", 0, "aone",
       "onClearSelection;onAddSelection " + itemId("aone") + ";onSelect " + aone + ";onInspect " + aone + ";"},
      {"Ctrl adds, again with the object id", "bone", GuiKeys::CtrlMask, "bone aone",
       "onAddSelection " + itemId("bone") + ";onAddSelection " + bone + ";"},
      {"Ctrl takes out", "aone", GuiKeys::CtrlMask, "bone",
       "onRemoveSelection " + itemId("aone") + ";onRemoveSelection " + aone + ";"},
      {"Shift above the first selected adds the rows up to it", "atwo", GuiKeys::ShiftMask, "groupb athree atwo bone",
       "onAddSelection " + itemId("atwo") + ";onAddSelection " + atwo + ";onAddSelection " + itemId("athree") +
          ";onAddSelection " + objectId("athree") + ";onAddSelection " + itemId("groupb") + ";onAddSelection " +
          groupb + ";"},
      {"a plain click on a selected item keeps the selection", "athree", 0, "groupb athree atwo bone", ""},
      {"a plain click elsewhere starts again", "groupa", 0, "groupa",
       "onUnSelect " + bone + ";onUnSelect " + atwo + ";onUnSelect " + objectId("athree") + ";onUnSelect " + groupb +
          ";onClearSelection;onAddSelection " + itemId("groupa") + ";onSelect " + objectId("groupa") + ";"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      click(row.name, row.modifier);
      EXPECT_EQ(selected(), row.selection);
      EXPECT_EQ(calls(), row.reported);
   }
   // The last click left groupa alone in the selection, so the script getters have a single
   // answer.
   EXPECT_EQ(eval("return T.getSelectedItem() SPC T.getSelectedObject();"), itemId("groupa") + " " + objectId("groupa"));
   EXPECT_EQ(linkProblems(tree), "");
}

// With MultipleSelections off, selecting from script gives up the old item first: onUnSelect for
// aone and onClearSelection come before anything is reported for bone.
TEST_F(GuiTreeViewInputTest, OneSelectionAtATimeDeselectsFirst)
{
   eval("T.MultipleSelections = false;");
   click("aone");
   calls();
   eval("T.selectItem(" + itemId("bone") + ");");
   const std::string bone = objectId("bone");
   EXPECT_EQ(calls(), "onUnSelect " + objectId("aone") + ";onClearSelection;onAddSelection " + itemId("bone") +
                         ";onSelect " + bone + ";onInspect " + bone + ";");
   EXPECT_EQ(selected(), "bone");
   EXPECT_EQ(linkProblems(tree), "");
}

TEST_F(GuiTreeViewInputTest, AnObjectSelectedBeforeItIsShownIsMarkedOnceItIs)
{
   // The object joins groupa without a rebuild of the tree, so it has no item when its id is
   // selected.
   eval("new ScriptObject(late); groupa.add(late);");
   eval("T.addSelection(late.getId());");
   // The id is recorded although no item is marked yet. The list puts a space after each id, hence
   // the trailing one here.
   EXPECT_EQ(eval("return T.getSelectedItemList();"), objectId("late") + " ");
   EXPECT_EQ(selected(), "");
   // Two builds run before the checks, so the test does not tell which of them creates the item
   // and which marks it.
   tree->buildVisibleTree();
   tree->buildVisibleTree();
   ASSERT_TRUE(itemOf("late"));
   EXPECT_TRUE(itemOf("late")->isSelected());
   EXPECT_EQ(selected(), "late");
   EXPECT_EQ(linkProblems(tree), "");
   // Deleting by recorded ids deletes objects that are not shown.
   eval("T.clearSelection(); new ScriptObject(unseen); T.addSelection(unseen.getId()); T.deleteSelection();");
   EXPECT_EQ(eval("return isObject(unseen);"), "0");
}

TEST_F(GuiTreeViewInputTest, DoubleClicksAltClicksAndTheRightButton)
{
   // The command appends to $calls, the variable behind calls(), so its run shows up in order
   // among the logged callbacks.
   eval("T.altCommand = \"$calls = $calls @ \\\"alt;\\\";\";");
   logCallbacks("T", {"onInstantGroupSelected", "onRightMouseDown"});
   click("aone");
   calls();
   click("aone", 0, 2);
   // The item was already selected by the first click, so the double click adds the command's mark
   // and no selection callbacks.
   EXPECT_EQ(calls(), "alt;");
   // On the glyph a double click is no double click on the text.
   tree->onMouseDown(at(rowPoint(rowOf(itemOf("aone")), 0, 32 + 2), 2));
   EXPECT_EQ(calls(), "");
   // An Alt click on a set makes it the instant group and leaves the selection alone. The same
   // click on bone, which is no set, reports nothing, and aone stays selected throughout.
   click("groupb", GuiKeys::AltMask);
   EXPECT_EQ(calls(), "onInstantGroupSelected " + objectId("groupb") + ";");
   EXPECT_EQ(Con::getVariable("instantGroup"), objectId("groupb"));
   click("bone", GuiKeys::AltMask);
   EXPECT_EQ(calls(), "");
   EXPECT_EQ(selected(), "aone");
   const Point2F point = textPoint(itemOf("btwo"));
   tree->onRightMouseDown(at(point));
   // The callback passes the point as text, so the expected text is formatted with %g from the
   // same floats.
   char where[64];
   dSprintf(where, sizeof(where), "%g %g", F64(point.x), F64(point.y));
   // The right button reports item id, point and object id for the row under the mouse, without
   // selecting it.
   EXPECT_EQ(calls(), "onRightMouseDown " + itemId("btwo") + " " + where + " " + objectId("btwo") + ";");
   EXPECT_EQ(selected(), "aone");
}

TEST_F(GuiTreeViewInputTest, AClickOnTheGlyphTogglesAParentAndKeepsTheSelection)
{
   click("aone");
   // Glyphs are indented by 16 pixels a level: groupa is one level down and is hit at 16 + 3,
   // while aone, two levels down, was hit at 32 + 2.
   const Point2F glyph = rowPoint(rowOf(itemOf("groupa")), 0, 16 + 3);
   tree->onMouseDown(at(glyph));
   tree->onMouseUp(at(glyph));
   // The expanded state is read from the object, not from the item, so the toggle has to reach the
   // object too.
   EXPECT_FALSE(Sim::findObject("groupa")->isExpanded());
   EXPECT_EQ(rows(tree), "world .groupa .groupb ..bone ..btwo");
   EXPECT_EQ(selected(), "aone");
   // A row click toggles only with full-row selection.
   click("groupb");
   EXPECT_TRUE(Sim::findObject("groupb")->isExpanded());
   // The same click on groupb's text left it expanded a moment ago, so the difference comes from
   // this flag alone.
   tree->mFullRowSelect = true;
   click("groupb");
   EXPECT_FALSE(Sim::findObject("groupb")->isExpanded());
   EXPECT_EQ(linkProblems(tree), "");
}

TEST_F(GuiTreeViewInputTest, ArrowKeysWalkTheTree)
{
   struct Row
   {
      U8 key;
      const char* selection;
      // What the key press returns. It is false when the key has nowhere to go, and Up or Down
      // past either end also empties the selection.
      bool consumed;
   };
   click("world");
   // Right and Left take two steps at a parent. Left on the expanded groupa closes it and keeps it
   // selected, so Down then skips to groupb. Back on groupa, the first Right opens it, the second
   // enters aone, and a third on the childless aone is not consumed. Left from aone returns to
   // groupa.
   const Row rows[] = {
      {KEY_RIGHT, "groupa", true},  {KEY_DOWN, "aone", true},     {KEY_UP, "groupa", true},
      {KEY_UP, "world", true},      {KEY_UP, "", false},          {KEY_RIGHT, "groupa", true},
      {KEY_LEFT, "groupa", true},   {KEY_DOWN, "groupb", true},   {KEY_UP, "groupa", true},
      {KEY_RIGHT, "groupa", true},  {KEY_RIGHT, "aone", true},    {KEY_RIGHT, "aone", false},
      {KEY_LEFT, "groupa", true},   {KEY_DOWN, "aone", true},     {KEY_DOWN, "atwo", true},
      {KEY_DOWN, "athree", true},   {KEY_DOWN, "groupb", true},   {KEY_DOWN, "bone", true},
      {KEY_DOWN, "btwo", true},     {KEY_DOWN, "", false},
   };
   U32 step = 0;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(step++);
      EXPECT_EQ(press(tree, row.key), row.consumed);
      EXPECT_EQ(selected(), row.selection);
      // Walking off an end leaves nothing selected, so world is clicked again to give the next key
      // a starting item.
      if (!row.selection[0])
         click("world");
   }
   // Up from the first child of a root selects the root; from a row below an expanded parent, its last row.
   click("groupb");
   press(tree, KEY_UP);
   EXPECT_EQ(selected(), "athree");
   EXPECT_EQ(linkProblems(tree), "");
}

// Moving needs a single selected item. With two, the keys are still consumed, but neither the
// selection nor the order in groupa changes.
TEST_F(GuiTreeViewInputTest, KeysWithTwoSelectedItemsDoNothing)
{
   selectItems({"aone", "btwo"});
   logCallbacks("T", {"onKeyDown"});
   for (U8 key : {KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN})
   {
      EXPECT_TRUE(press(tree, key));
      EXPECT_TRUE(press(tree, key, GuiKeys::AltMask));
   }
   EXPECT_EQ(selected(), "btwo aone");
   EXPECT_EQ(members("groupa"), "aone atwo athree");
   // Eight presses give four callbacks: the plain keys are reported and the Alt ones are not.
   EXPECT_EQ(calls(), "onKeyDown 0 " + std::to_string(KEY_LEFT) + ";onKeyDown 0 " + std::to_string(KEY_UP) +
                         ";onKeyDown 0 " + std::to_string(KEY_RIGHT) + ";onKeyDown 0 " + std::to_string(KEY_DOWN) + ";");
}

// Alt with Up or Down swaps an item with its neighbour. Alt with Left puts it right after its old
// parent, and Alt with Right makes it the last child of the sibling above. The steps build on each
// other.
TEST_F(GuiTreeViewInputTest, AltArrowsMoveTheSelectedItemAndItsObject)
{
   struct Row
   {
      const char* name;
      U8 key;
      const char* rows;
      const char* groupa;
      const char* groupb;
   };
   // bone shows the round trip: Left takes it out of groupb to the level of groupb, and Right
   // brings it back behind btwo, so the set ends as "btwo bone" and not as it began. Left on
   // groupa changes nothing, since its parent is the root, yet the key is consumed.
   const Row steps[] = {
      {"atwo", KEY_UP, "world .groupa ..atwo ..aone ..athree .groupb ..bone ..btwo", "atwo aone athree", "bone btwo"},
      {"atwo", KEY_DOWN, "world .groupa ..aone ..atwo ..athree .groupb ..bone ..btwo", "aone atwo athree", "bone btwo"},
      {"bone", KEY_LEFT, "world .groupa ..aone ..atwo ..athree .groupb ..btwo .bone", "aone atwo athree", "btwo"},
      {"bone", KEY_RIGHT, "world .groupa ..aone ..atwo ..athree .groupb ..btwo ..bone", "aone atwo athree",
       "btwo bone"},
      {"aone", KEY_LEFT, "world .groupa ..atwo ..athree .aone .groupb ..btwo ..bone", "atwo athree", "btwo bone"},
      {"aone", KEY_RIGHT, "world .groupa ..atwo ..athree ..aone .groupb ..btwo ..bone", "atwo athree aone",
       "btwo bone"},
      {"groupa", KEY_LEFT, "world .groupa ..atwo ..athree ..aone .groupb ..btwo ..bone", "atwo athree aone",
       "btwo bone"},
      {"groupb", KEY_RIGHT, "world .groupa ..atwo ..athree ..aone ..groupb ...btwo ...bone", "atwo athree aone groupb",
       "btwo bone"},
   };
   for (const Row& step : steps)
   {
      SCOPED_TRACE(std::string(step.name) + " " + std::to_string(step.key));
      click(step.name);
      EXPECT_TRUE(press(tree, step.key, GuiKeys::AltMask));
      EXPECT_EQ(rows(tree), step.rows);
      EXPECT_EQ(members("groupa"), step.groupa);
      EXPECT_EQ(members("groupb"), step.groupb);
      EXPECT_EQ(selected(), step.name);
      expectConsistent();
   }
   // The last step moved groupb into groupa, so world is left with one member.
   EXPECT_EQ(members("world"), "groupa");
}

TEST_F(GuiTreeViewInputTest, AltArrowsWithoutTheEditFlagOnlyWalk)
{
   eval("T.open(world, false, true);");
   // Goes from the root down and rebuilds after each level, so groupa is looked up only once world
   // has been opened and built.
   for (const char* name : {"world", "groupa"})
   {
      tree->setItemExpanded(idOf(name), true);
      tree->buildVisibleTree();
   }
   click("atwo");
   // Alt+Up acts like plain Up here: the selection goes from atwo to aone and the set keeps its
   // order.
   EXPECT_TRUE(press(tree, KEY_UP, GuiKeys::AltMask));
   EXPECT_EQ(selected(), "aone");
   EXPECT_EQ(members("groupa"), "aone atwo athree");
}

TEST_F(GuiTreeViewInputTest, DeleteRemovesTheSelectionOnceEvenWithAnAncestorAndItsDescendant)
{
   // aone lies inside groupa, which is selected as well, so the delete has to cope with an object
   // that also goes away with its ancestor.
   selectItems({"aone", "groupa", "btwo", "world"});
   EXPECT_TRUE(press(tree, KEY_DELETE));
   const std::string log = calls();
   // "onDeleteSelection;" is 18 characters long, so this checks that it is the first callback.
   EXPECT_EQ(log.substr(0, 18), "onDeleteSelection;");
   EXPECT_NE(log.find("onObjectDeleteCompleted;onDeletion;"), std::string::npos) << log;
   // atwo was not selected; it is gone because groupa was deleted.
   EXPECT_EQ(eval("return isObject(aone) SPC isObject(groupa) SPC isObject(atwo) SPC isObject(btwo);"), "0 0 0 0");
   // The root item stays.
   EXPECT_EQ(rows(tree), "world .groupb ..bone");
   EXPECT_EQ(selected(), "");
   EXPECT_EQ(eval("return T.getSelectedItemList();"), "");
   expectConsistent();
   // With deletion refused the key does nothing.
   click("bone");
   eval("T.DeleteObjectAllowed = false;");
   press(tree, KEY_DELETE);
   EXPECT_EQ(eval("return isObject(bone);"), "1");
}

TEST_F(GuiTreeViewInputTest, LockingTheSelectionLocksItsObjects)
{
   selectItems({"aone", "atwo"});
   eval("T.lockSelection();");
   EXPECT_TRUE(Sim::findObject("aone")->isLocked());
   EXPECT_TRUE(Sim::findObject("atwo")->isLocked());
   // athree was not selected and shows that the lock stays within the selection, although all
   // three share a parent.
   EXPECT_FALSE(Sim::findObject("athree")->isLocked());
   eval("T.lockSelection(false);");
   EXPECT_FALSE(Sim::findObject("aone")->isLocked());
   EXPECT_FALSE(Sim::findObject("atwo")->isLocked());
}

// Up to 4 pixels from the middle on either side means onto the row; from 5 pixels on, the sign
// decides between above and below.
TEST_F(GuiTreeViewInputTest, TheDropPositionFollowsTheDistanceFromTheRowsMiddle)
{
   click("aone");
   struct Row
   {
      S32 dy;
      S32 position;
   };
   const Row rows[] = {{0, GuiTreeViewCtrl::DropOnto},  {4, GuiTreeViewCtrl::DropOnto},
                       {-4, GuiTreeViewCtrl::DropOnto}, {-5, GuiTreeViewCtrl::DropAbove},
                       {5, GuiTreeViewCtrl::DropBelow}, {9, GuiTreeViewCtrl::DropBelow}};
   // One press serves the whole table. The drags follow it without a release, so each position is
   // worked out anew from the latest mouse point.
   tree->onMouseDown(at(textPoint(itemOf("aone"))));
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.dy);
      // Row 5 is groupb while the opening tree is unchanged, which the hover check further down
      // relies on as well.
      tree->onMouseDragged(at(rowPoint(5, row.dy, 60)));
      EXPECT_EQ(tree->getDropPosition(), row.position);
   }
   // Over the text the row shows the hover mark.
   tree->onMouseDragged(at(rowPoint(5, 0, 60)));
   EXPECT_NE(itemOf("groupb")->mState & GuiTreeViewCtrl::MouseOverText, 0U);
   // Releasing over aone itself moves nothing, and ending the drag puts the drop position back to
   // DropOnto.
   tree->onMouseUp(at(textPoint(itemOf("aone"))));
   EXPECT_EQ(tree->getDropPosition(), GuiTreeViewCtrl::DropOnto);
}

TEST_F(GuiTreeViewInputTest, DropsRelinkItemsAndMoveTheirObjects)
{
   struct Row
   {
      const char* what;
      // In the order of the clicks. The drag starts from the first name.
      std::vector<const char*> selection;
      const char* target;
      S32 dy;
      const char* rows;
      const char* groupa;
      const char* groupb;
   };
   // Each step starts from the tree the one before it left. The two steps with several items fit a
   // walk from the latest selected back: btwo and then athree each become groupa's first child,
   // giving "athree btwo", while each placed directly above aone gives "btwo athree aone".
   const Row steps[] = {
      {"onto a set: its first child", {"aone"}, "groupb", 0,
       "world .groupa ..atwo ..athree .groupb ..aone ..bone ..btwo", "atwo athree", "aone bone btwo"},
      {"above a first child: the parent's first child", {"athree"}, "aone", -7,
       "world .groupa ..atwo .groupb ..athree ..aone ..bone ..btwo", "atwo", "athree aone bone btwo"},
      {"below a last child: one level out", {"bone"}, "btwo", 7,
       "world .groupa ..atwo .groupb ..athree ..aone ..btwo .bone", "atwo", "athree aone btwo"},
      {"below an expanded parent: its first child", {"bone"}, "groupa", 7,
       "world .groupa ..bone ..atwo .groupb ..athree ..aone ..btwo", "bone atwo", "athree aone btwo"},
      {"several onto a target: the earliest selected first", {"athree", "btwo"}, "groupa", 0,
       "world .groupa ..athree ..btwo ..bone ..atwo .groupb ..aone", "athree btwo bone atwo", "aone"},
      {"several above a target: the latest selected first", {"athree", "btwo"}, "aone", -7,
       "world .groupa ..bone ..atwo .groupb ..btwo ..athree ..aone", "bone atwo", "btwo athree aone"},
      {"onto the first row", {"groupb"}, "world", 0,
       "world .groupb ..btwo ..athree ..aone .groupa ..bone ..atwo", "bone atwo", "btwo athree aone"},
   };
   for (const Row& step : steps)
   {
      SCOPED_TRACE(step.what);
      // Needed before each step, because a plain click on a selected item keeps the selection and
      // a Ctrl click on one takes it out.
      eval("T.clearSelection();");
      bool first = true;
      for (const char* name : step.selection)
      {
         click(name, first ? 0 : GuiKeys::CtrlMask);
         first = false;
      }
      calls();
      // A plain press on a selected item keeps the selection, so dragging the first item carries
      // the others along.
      dragTo(step.selection[0], step.target, step.dy);
      EXPECT_EQ(rows(tree), step.rows);
      EXPECT_EQ(members("groupa"), step.groupa);
      EXPECT_EQ(members("groupb"), step.groupb);
      // One report for the whole drop, even when two items move.
      EXPECT_EQ(calls(), "onTreeModified;");
      // The count stays at the eight items of the start, so a move may neither copy an item nor
      // lose one.
      EXPECT_EQ(tree->getItemCount(), 8U);
      expectConsistent();
   }
   EXPECT_EQ(members("world"), "groupb groupa");
}

TEST_F(GuiTreeViewInputTest, RefusedDropsChangeNothing)
{
   // Adds a root item without an object. It follows the eight world rows, so it is row 8.
   eval("T.insertItem(0, \"plain\");");
   tree->buildVisibleTree();
   const std::string before = rows(tree);
   struct Row
   {
      const char* what;
      const char* setup;
      std::vector<const char*> selection;
      const char* target;
      S32 dy;
   };
   // Named with an underscore so that it does not hide rows(), which the loop calls. The rows are
   // independent of each other, as a refused drop must leave everything as it was.
   const Row rows_[] = {
      {"onto itself", "", {"aone"}, "aone", 0},
      {"into its own subtree", "", {"groupa"}, "atwo", 0},
      {"onto another selected item", "", {"aone", "bone"}, "bone", 3},
      {"onto a locked object's item", "", {"aone"}, "groupb", 0},
      {"a root item", "", {"world"}, "groupb", 0},
      {"above the first root", "", {"aone"}, "world", -7},
      {"out of the groups to a plain root", "", {"aone"}, "plain", 0},
      {"onto a non-parent without DragToItemAllowed, whose parent is no parent", "T.DragToItemAllowed = false;",
       {"aone"}, "plain", 0},
   };
   for (const Row& row : rows_)
   {
      SCOPED_TRACE(row.what);
      eval("T.clearSelection();");
      eval(row.setup);
      // The lock depends on the text of the label, so rewording that row's label there without
      // changing it here would drop the lock and let the move happen.
      Sim::findObject("groupb")->setLocked(std::string(row.what) == "onto a locked object's item");
      bool first = true;
      for (const char* name : row.selection)
      {
         click(name, first ? 0 : GuiKeys::CtrlMask);
         first = false;
      }
      calls();
      if (std::string(row.target) == "plain")
         drag(textPoint(itemOf(row.selection[0])), rowPoint(8, row.dy, 60));
      else
         dragTo(row.selection[0], row.target, row.dy);
      EXPECT_EQ(rows(tree), before);
      EXPECT_EQ(members("groupa"), "aone atwo athree");
      EXPECT_EQ(members("groupb"), "bone btwo");
      EXPECT_EQ(calls(), "");
      EXPECT_EQ(tree->getDropPosition(), GuiTreeViewCtrl::DropOnto);
      // Undoes the lock, and the next line the flag, so that the following row is refused for its
      // own reason and not for a leftover one.
      Sim::findObject("groupb")->setLocked(false);
      eval("T.DragToItemAllowed = true;");
      EXPECT_EQ(linkProblems(tree), "");
   }
}

// btwo is no parent, so with the flag off aone goes into btwo's parent groupb, and it becomes the
// first child there, ahead of bone.
TEST_F(GuiTreeViewInputTest, WithoutDragToItemTheDropGoesToTheTargetsParent)
{
   eval("T.DragToItemAllowed = false;");
   click("aone");
   dragTo("aone", "btwo", 0);
   EXPECT_EQ(members("groupb"), "aone bone btwo");
   EXPECT_EQ(members("groupa"), "atwo athree");
   expectConsistent();
}

TEST_F(GuiTreeViewInputTest, NoDropWithoutTheEditFlagOrAfterAPressOnTheGlyph)
{
   eval("T.open(world, false, true);");
   for (const char* name : {"world", "groupa", "groupb"})
   {
      tree->setItemExpanded(idOf(name), true);
      tree->buildVisibleTree();
   }
   click("aone");
   // Press, drag and release are sent one by one, because the drop position has to be read before
   // the release resets it.
   tree->onMouseDown(at(textPoint(itemOf("aone"))));
   tree->onMouseDragged(at(rowPoint(rowOf(itemOf("bone")), -7, 60)));
   // The feedback shows, the drop does nothing.
   EXPECT_EQ(tree->getDropPosition(), GuiTreeViewCtrl::DropAbove);
   tree->onMouseUp(at(rowPoint(rowOf(itemOf("bone")), -7, 60)));
   EXPECT_EQ(members("groupa"), "aone atwo athree");
   EXPECT_EQ(tree->getDropPosition(), GuiTreeViewCtrl::DropOnto);

   // Opens the tree for editing again, so in the second half the press on the glyph is the only
   // thing that can stop the drop.
   openWorld();
   click("aone");
   calls();
   // A press on a parent's glyph: the drag that follows does nothing.
   drag(rowPoint(rowOf(itemOf("groupb")), 0, 16 + 3), rowPoint(rowOf(itemOf("groupa")), 0, 60));
   EXPECT_EQ(members("groupb"), "bone btwo");
   // aone is selected during this drag, but it neither moves nor causes a callback.
   EXPECT_EQ(calls(), "");
   // The glyph flag cleared by that release, a drag works again.
   dragTo("aone", "groupb", 0);
   EXPECT_EQ(members("groupb"), "aone bone btwo");
}
} // namespace
