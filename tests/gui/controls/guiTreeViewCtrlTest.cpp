// GuiTreeViewCtrl items, mirroring and rows: stable ids, inserting and
// removing, expanding with the ancestors, sets built once into the tree,
// deleted objects leaving it, moves reordering sets, display texts, icons,
// the periodic rebuild, drawing and hit testing, and the script methods.
#include <filesystem>
#include <string>

#include "dgl/glRecorder.h"
#include "gui/controls/treeTestSupport.h"

namespace
{
using containersTest::drawnPieces;
using containersTest::fanRect;
using treeTest::Item;
using treeTest::linkProblems;
using treeTest::members;
using treeTest::rows;
using treeTest::TreeTest;

// The tests drive one tree, from script as T and from C++ as tree. It holds plain items, which
// carry their own text and value, and object items, which stand for a SimObject and follow it.
// rows() writes the visible rows with a dot for each level, and linkProblems() gives an empty
// string while the parent, child and sibling links agree.
class GuiTreeViewCtrlTest : public TreeTest
{
protected:
   /// Plain items: a (1) holding b (2), c (3) and d (4); c holding e (5); a root f (6).
   void insertPlain()
   {
      // Ids are given out from 1 in the order of insertion, so the numbers above hold only for an
      // empty tree. Parent 0 makes a root. The value "VC" is in capitals for the lookup that
      // ignores case, and d, e and f have no value.
      eval("T.insertItem(0, \"a\", \"va\"); T.insertItem(1, \"b\", \"vb\"); T.insertItem(1, \"c\", \"VC\");"
           "T.insertItem(1, \"d\"); T.insertItem(3, \"e\"); T.insertItem(0, \"f\");");
      // Drops what the insertions may have logged, so a test compares only its own calls.
      calls();
   }
};

// An id is not given out again while the tree lives: after 3 and 5 are gone the next item gets 7.
// Only clear() starts the numbering again at 1.
TEST_F(GuiTreeViewCtrlTest, IdsStayStableAndTheCountFollowsTheLiveItems)
{
   insertPlain();
   EXPECT_EQ(eval("return T.getItemCount();"), "6");
   EXPECT_EQ(eval("return T.removeItem(3);"), "1");
   // c went with e below it; d keeps its id and follows b.
   EXPECT_EQ(eval("return T.getItemCount();"), "4");
   // The siblings b and d must now be linked to each other in both directions, as c stood between
   // them.
   EXPECT_EQ(eval("return T.getItemText(4);"), "d");
   EXPECT_EQ(eval("return T.getNextSibling(2);"), "4");
   EXPECT_EQ(eval("return T.getPrevSibling(4);"), "2");
   EXPECT_EQ(eval("return T.insertItem(1, \"g\");"), "7");
   // A second removal of the same id finds nothing and returns 0.
   EXPECT_EQ(eval("return T.removeItem(3);"), "0");
   EXPECT_EQ(linkProblems(tree), "");
   // Removing the first root makes its next sibling the first.
   EXPECT_EQ(eval("return T.removeItem(1);"), "1");
   // Item a takes b, d and g with it, which leaves f as the only item.
   EXPECT_EQ(eval("return T.getFirstRootItem();"), "6");
   EXPECT_EQ(eval("T.clear(); return T.getItemCount() SPC T.getFirstRootItem();"), "0 0");
   EXPECT_EQ(eval("return T.insertItem(0, \"h\");"), "1");
   EXPECT_EQ(linkProblems(tree), "");
}

TEST_F(GuiTreeViewCtrlTest, IdsGoPastTheSixteenBitRange)
{
   // Under a collapsed parent no insertion rebuilds the rows.
   const S32 parent = tree->insertItem(0, "many");
   for (S32 i = 0; i < 40000; ++i)
      tree->insertItem(parent, "x");
   // The parent and its 40000 children, so the next id is 40002, past 32767, the largest signed
   // 16-bit number.
   EXPECT_EQ(tree->getItemCount(), 40001U);
   EXPECT_EQ(tree->insertItem(parent, "last"), 40002);
   EXPECT_EQ(eval("return T.getItemText(40002);"), "last");
   EXPECT_EQ(eval("return T.getParent(40002);"), std::to_string(parent));
   // A large id must also work as a parent, not just be stored.
   EXPECT_EQ(eval("return T.insertItem(40002, \"deep\");"), "40003");
}

TEST_F(GuiTreeViewCtrlTest, PlainItemsTakeTheirTextsValuesAndClassIcons)
{
   struct Row
   {
      const char* insert;
      S32 icon;
      const char* text;
      const char* value;
   };
   // The script arguments are parent, text, value, class name, normal image and expanded image.
   // Class names are matched with their case, so "simgroup" gets the icon 29 of an unknown or
   // missing class, while "SimGroup" gets 1.
   const Row rows[] = {
      {"0, \"plain\"", 29, "plain", ""},
      {"0, \"group\", \"v\", \"SimGroup\"", 1, "group", "v"},
      {"0, \"sky\", \"\", \"Sky\"", 23, "sky", ""},
      {"0, \"case\", \"\", \"simgroup\"", 29, "case", ""},
      {"0, \"other\", \"\", \"Whatever\"", 29, "other", ""},
      {"0, \"images\", \"\", \"\", 3, 4", 29, "images", ""},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.insert);
      const S32 id = dAtoi(eval(std::string("return T.insertItem(") + row.insert + ");").c_str());
      ASSERT_GT(id, 0);
      EXPECT_EQ(tree->getItem(id)->mIcon, row.icon);
      EXPECT_EQ(eval("return T.getItemText(" + std::to_string(id) + ");"), row.text);
      EXPECT_EQ(eval("return T.getItemValue(" + std::to_string(id) + ");"), row.value);
   }
   // The tree was empty and each row added one item, so the sixth row has the id 6.
   const Item* images = tree->getItem(6);
   EXPECT_EQ(images->mNormalImage, 3);
   EXPECT_EQ(images->mExpandedImage, 4);
   EXPECT_EQ(GuiTreeViewCtrl::getClassIcon("InteriorInstance"), 12);
   EXPECT_EQ(GuiTreeViewCtrl::getClassIcon("TSStatic"), 24);
}

TEST_F(GuiTreeViewCtrlTest, BadIdsAreReportedAndChangeNothing)
{
   insertPlain();
   // Leaves a gap: 5 is an id that was given out but names no item, while 7 and 9 were never given
   // out. Five items remain.
   eval("T.removeItem(5);");
   struct Row
   {
      const char* call;
      const char* result;
      const char* error;
   };
   // insertItem tells two cases apart: -1 and 7 lie outside the ids given out, while 5 is inside
   // them but removed. Item 6 cannot move up although a stands before it, because it is a root.
   // Item 2 is already the first child and item 4 the last.
   const Row rows[] = {
      {"T.insertItem(-1, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"T.insertItem(7, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"T.insertItem(5, \"x\")", "0", "GuiTreeViewCtrl::insertItem: parent item invalid!"},
      {"T.expandItem(5)", "0", "GuiTreeViewCtrl::setItemExpanded: invalid item id!"},
      {"T.editItem(9, \"a\", \"b\")", "0", "GuiTreeViewCtrl::editItem: invalid item id!"},
      {"T.moveItemUp(9)", "", "GuiTreeViewCtrl::moveItemUp: invalid item id!"},
      {"T.moveItemDown(9)", "", "GuiTreeViewCtrl::moveItemDown: invalid item id!"},
      {"T.moveItemUp(6)", "", "GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"},
      {"T.moveItemUp(2)", "", "GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"},
      {"T.moveItemDown(4)", "", "GuiTreeViewCtrl::moveItemDown: no next sibling?"},
      {"T.getTextToRoot(5, \"/\")", "", "GuiTreeViewCtrl::getTextToRoot: invalid start item id!"},
      {"T.getItemText(0)", "", "GuiTreeViewCtrl::getItemText: invalid item id!"},
      {"T.getItemValue(5)", "", "GuiTreeViewCtrl::getItemValue: invalid item id!"},
      {"T.getChild(5)", "0", "GuiTreeViewCtrl::getChild: invalid item id!"},
      {"T.getParent(5)", "0", "GuiTreeViewCtrl::getParent: invalid item id!"},
      {"T.getNextSibling(5)", "0", "GuiTreeViewCtrl::getNextSibling: invalid item id!"},
      {"T.getPrevSibling(5)", "0", "GuiTreeViewCtrl::getPrevSibling: invalid item id!"},
      {"T.findItemByObjectId(1)", "-1", "Tried to get the object for item 1, which is not InspectorData!"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      console.clear();
      EXPECT_EQ(eval(std::string("return ") + row.call + ";"), row.result);
      // Only the first error is compared, since one call may report several. An empty list stands
      // for no error.
      EXPECT_EQ(console.at(ConsoleLevelError).size() > 0 ? console.at(ConsoleLevelError)[0] : "", row.error);
      EXPECT_EQ(eval("return T.getItemCount();"), "5");
      EXPECT_EQ(linkProblems(tree), "");
   }
   // Ids that name nothing are silently passed over by the rest.
   console.clear();
   // These take a missing id as nothing to do, so the error log must stay empty.
   eval("T.removeAllChildren(5); T.scrollVisible(5); T.removeItem(5); T.addChildSelectionByValue(5, \"x\");");
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
}

// Moving changes the order among siblings and leaves the ids alone. The children of a go from 2 3
// 4 to 3 2 4 and then to 3 4 2, which is read back through the first child and the sibling links.
TEST_F(GuiTreeViewCtrlTest, PlainItemsAreEditedMovedAndReadByPath)
{
   insertPlain();
   EXPECT_EQ(eval("return T.editItem(4, \"dd\", \"vd\");"), "1");
   EXPECT_EQ(eval("return T.getItemText(4) SPC T.getItemValue(4);"), "dd vd");
   eval("T.moveItemDown(2);");
   EXPECT_EQ(eval("return T.getChild(1) SPC T.getNextSibling(3) SPC T.getNextSibling(2);"), "3 2 4");
   eval("T.moveItemUp(4);");
   EXPECT_EQ(eval("return T.getChild(1) SPC T.getNextSibling(3) SPC T.getNextSibling(4);"), "3 4 2");
   EXPECT_EQ(linkProblems(tree), "");
   EXPECT_EQ(eval("return T.getTextToRoot(5, \" > \");"), "a > c > e");
   EXPECT_EQ(eval("return T.getTextToRoot(1, \"/\");"), "a");
   // Long texts are joined whole.
   const std::string longText(700, 'q');
   // Each level becomes the parent of the next. Four texts of 700 letters and three separators
   // make 2803 characters.
   S32 parent = 0;
   for (S32 level = 0; level < 4; ++level)
      parent = tree->insertItem(parent, longText.c_str());
   const std::string path = eval("return T.getTextToRoot(" + std::to_string(parent) + ", \"/\");");
   EXPECT_EQ(path, longText + "/" + longText + "/" + longText + "/" + longText);
}

TEST_F(GuiTreeViewCtrlTest, ScriptLookupsFindPlainItemsAndValues)
{
   insertPlain();
   // Names are matched with their case, unlike values.
   EXPECT_EQ(eval("return T.findItemByName(\"d\");"), "4");
   EXPECT_EQ(eval("return T.findItemByName(\"D\");"), "0");
   // By value ignoring case; children without a value are passed over.
   eval("T.addChildSelectionByValue(1, \"vc\");");
   EXPECT_EQ(eval("return T.getSelectedItemList();"), "3 ");
   // Neither call adds a selection: an empty value does not match d, which has none, and "none"
   // matches nothing. Item 3 stays the only one selected.
   eval("T.addChildSelectionByValue(1, \"\"); T.addChildSelectionByValue(1, \"none\");");
   EXPECT_EQ(eval("return T.getSelectedItemsCount();"), "1");
   eval("T.removeChildSelectionByValue(1, \"VC\");");
   EXPECT_EQ(eval("return T.getSelectedItemsCount() @ \"|\" @ T.getSelectedItemList();"), "0|");
   // The selected-id list, most recent first.
   eval("T.addSelection(5); T.addSelection(12);");
   EXPECT_EQ(eval("return T.getSelectedItemList();"), "12 5 ");
   makeWorld();
   // With no parent item the object becomes a root. Six plain items came before, so its id is 7.
   tree->inspectObject(nullptr, Sim::findObject("aone"));
   console.clear();
   // An object item has no text of its own, so the search by name reports an error when it gets
   // there and finds nothing. The search by object id is the one that reaches it.
   EXPECT_EQ(eval("return T.findItemByName(\"aone\");"), "0");
   EXPECT_TRUE(console.mentions("Tried to get the text for item 7, which is InspectorData!")) << console.joined();
   EXPECT_EQ(eval("return T.findItemByObjectId(aone.getId());"), "7");
}

TEST_F(GuiTreeViewCtrlTest, TheSelectedItemListIsCutToItsBuffer)
{
   // Ids of 1 to 5 digits fill the 1023 characters and then stop.
   for (S32 i = 0; i < 200; ++i)
      eval("T.addSelection(" + std::to_string(100000 + i) + ");");
   console.clear();
   const std::string list = eval("return T.getSelectedItemList();");
   EXPECT_EQ(list.size(), 1023U);
   EXPECT_EQ(list.substr(0, 14), "100199 100198 ");
   EXPECT_TRUE(console.mentions("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list"));
}

// Item e has no children, but expanding it opens c and a above it, and that is what makes its row
// visible.
TEST_F(GuiTreeViewCtrlTest, ExpandingAnItemExpandsItsAncestors)
{
   insertPlain();
   EXPECT_EQ(rows(tree), "a f");
   EXPECT_EQ(eval("return T.expandItem(5);"), "1");
   // The rows are those of the last rebuild, so a change of the expanded state is followed by one
   // before they are read.
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "a .b .c ..e .d f");
   eval("T.expandItem(3, false); T.buildVisibleTree(false);");
   EXPECT_EQ(rows(tree), "a .b .c .d f");
   // Forcing shows every child, collapsed or not.
   eval("T.buildVisibleTree(true);");
   EXPECT_EQ(rows(tree), "a .b .c ..e .d f");
   // Inserting under a collapsed parent leaves the rows alone.
   eval("T.expandItem(1, false); T.buildVisibleTree(false); T.insertItem(2, \"g\");");
   // Item g goes below b, which is hidden while a is collapsed.
   EXPECT_EQ(rows(tree), "a f");
}

TEST_F(GuiTreeViewCtrlTest, OpeningASetBuildsMembersOnceAsTheyAreExpanded)
{
   makeWorld();
   eval("T.open(world, true, true);");
   // Opening creates the root item alone. Members get their items when the tree is rebuilt with
   // the set expanded.
   EXPECT_EQ(rows(tree), "world");
   eval("T.expandItem(T.getFirstRootItem()); T.buildVisibleTree(false);");
   EXPECT_EQ(rows(tree), "world .groupa .groupb");
   // A member already shown lower down is not added again.
   const S32 folder = tree->insertItem(idOf("groupa"), "folder");
   tree->inspectObject(tree->getItem(folder), Sim::findObject("aone"));
   tree->setItemExpanded(folder, true);
   // Repeated, because a check that missed aone inside the folder would add another item for it at
   // each rebuild.
   for (S32 i = 0; i < 3; ++i)
      tree->buildVisibleTree(true);
   EXPECT_EQ(rows(tree), "world .groupa ..folder ...aone ..atwo ..athree .groupb ..bone ..btwo");
   // Three items stand for world and its groups, five for the members below them, and one is the
   // folder.
   EXPECT_EQ(tree->getItemCount(), 9U);
   EXPECT_EQ(linkProblems(tree), "");
   // Expanding an object item keeps the state in the object, which outlives the tree.
   EXPECT_TRUE(Sim::findObject("groupa")->isExpanded());
   EXPECT_FALSE(Sim::findObject("groupb")->isExpanded());
   // A newly opened tree takes the state from the objects: groupa comes back expanded with its
   // three members, groupb collapsed. The folder was only an item and is gone.
   eval("T.open(world, true, true); T.expandItem(T.getFirstRootItem());");
   tree->buildVisibleTree();
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "world .groupa ..aone ..atwo ..athree .groupb");
}

// Deletion works in both directions but not at the same moment. An object deleted elsewhere keeps
// its item until the next rebuild, while removing an item deletes the object at once.
TEST_F(GuiTreeViewCtrlTest, DeletedObjectsLeaveAtTheNextRebuildAndRemovedItemsDeleteTheirObjects)
{
   openWorld();
   eval("atwo.delete();");
   // World, two groups and five members. The item of atwo is still counted here.
   EXPECT_EQ(tree->getItemCount(), 8U);
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "world .groupa ..aone ..athree .groupb ..bone ..btwo");
   EXPECT_EQ(tree->getItemCount(), 7U);
   EXPECT_EQ(linkProblems(tree), "");
   // Removing an object item deletes its object and those below it.
   EXPECT_EQ(eval("return T.removeItem(" + std::to_string(idOf("groupb")) + ");"), "1");
   EXPECT_EQ(eval("return isObject(groupb) SPC isObject(bone) SPC isObject(btwo) SPC isObject(aone);"), "0 0 0 1");
   // No rebuild is asked for here: removeItem has already brought the rows up to date.
   EXPECT_EQ(rows(tree), "world .groupa ..aone ..athree");
   // Emptying the tree deletes nothing.
   eval("T.clear();");
   // World counts one member, since groupb was deleted above. Its own deletion would show if
   // clear() treated objects as removeItem does.
   EXPECT_EQ(eval("return isObject(world) SPC isObject(aone) SPC world.getCount();"), "1 1 1");
   EXPECT_EQ(rows(tree), "");
}

// A move must change both sides: rows() reads the order in the tree and members() the order in the
// set itself.
TEST_F(GuiTreeViewCtrlTest, ObjectItemsMoveTheirObjectsWithinTheSet)
{
   openWorld();
   eval("T.moveItemDown(" + std::to_string(idOf("aone")) + ");");
   EXPECT_EQ(rows(tree), "world .groupa ..atwo ..aone ..athree .groupb ..bone ..btwo");
   EXPECT_EQ(members("groupa"), "atwo aone athree");
   eval("T.moveItemUp(" + std::to_string(idOf("athree")) + ");");
   EXPECT_EQ(members("groupa"), "atwo athree aone");
   // The group moves with everything below it, so the rows of bone and btwo go up too.
   eval("T.moveItemUp(" + std::to_string(idOf("groupb")) + ");");
   EXPECT_EQ(members("world"), "groupb groupa");
   EXPECT_EQ(rows(tree), "world .groupb ..bone ..btwo .groupa ..atwo ..athree ..aone");
   console.clear();
   // The root has no parent item within which to move.
   eval("T.moveItemUp(T.getFirstRootItem());");
   EXPECT_TRUE(console.mentions("GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"));
   EXPECT_EQ(linkProblems(tree), "");
}

TEST_F(GuiTreeViewCtrlTest, ObjectItemsRefusePlainItemAccess)
{
   openWorld();
   const std::string id = std::to_string(idOf("aone"));
   struct Row
   {
      std::string call;
      std::string result;
      std::string error;
   };
   // For an object item the value is the id of its object. Its text cannot be read and it cannot
   // be edited, and each refusal names the item.
   const Row rows[] = {
      {"T.getItemText(" + id + ")", "", "Tried to get the text for item " + id + ", which is InspectorData!"},
      {"T.getItemValue(" + id + ")", eval("return aone.getId();"), ""},
      {"T.editItem(" + id + ", \"x\", \"y\")", "0",
       "GuiTreeViewCtrl::editItem: item " + id + " is inspector data and may not be modified!"},
      {"T.getTextToRoot(" + id + ", \"/\")", "",
       "GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      console.clear();
      EXPECT_EQ(eval("return " + row.call + ";"), row.result);
      const auto errors = console.at(ConsoleLevelError);
      EXPECT_EQ(errors.empty() ? "" : errors[0], row.error);
   }
   // No rebuild has run, so the item is still there without an object, and its value reads as
   // empty.
   eval("aone.delete();");
   EXPECT_EQ(eval("return T.getItemValue(" + id + ");"), "");
}

TEST_F(GuiTreeViewCtrlTest, OpenTakesTheRootGroupForAnythingButASetAndNamesOnlyFromAFifthArgument)
{
   makeWorld();
   eval("aone.setInternalName(\"first\");");
   struct Row
   {
      const char* open;
      const char* set;
      bool namesOnly;
      bool editable;
   };
   // The second argument makes the tree editable and counts as true when left out. The third works
   // by being there, not by its value: "" and 0 both switch to names only. An object that is no
   // set, or a name that finds nothing, opens the root group.
   const Row rows[] = {
      {"T.open(world);", "world", false, true},
      {"T.open(world, false);", "world", false, false},
      {"T.open(world, true, \"\");", "world", true, true},
      {"T.open(aone);", "RootGroup", false, true},
      {"T.open(nothingOfThatName, true, 0);", "RootGroup", true, true},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.open);
      eval(row.open);
      const Item* root = tree->getFirstRootItem();
      ASSERT_TRUE(root);
      EXPECT_EQ(std::string(root->mObject->getName()), row.set);
      EXPECT_EQ((root->mState & GuiTreeViewCtrl::ShowObjectName) != 0, row.namesOnly);
      EXPECT_EQ(tree->isEditable(), row.editable);
      // Each call replaces the tree before it, so there is one root and nothing else.
      EXPECT_EQ(tree->getItemCount(), 1U);
   }
   // The texts an object item shows.
   eval("T.open(world);");
   // Opening numbers the items anew, so the root has the id 1. Groupa can be looked up only after
   // the rebuild that creates its item, hence the two rounds.
   tree->setItemExpanded(1, true);
   tree->buildVisibleTree();
   tree->setItemExpanded(idOf("groupa"), true);
   tree->buildVisibleTree();
   // Both objects are fetched while they still have their names, as the steps below take the names
   // away.
   SimObject* aone = Sim::findObject("aone");
   SimObject* atwo = Sim::findObject("atwo");
   const std::string oneId = std::to_string(aone->getId()), twoId = std::to_string(atwo->getId());
   eval("atwo.setName(\"\");");
   // The text shows the name if there is one, else the internal name in brackets, else only the id
   // and class. Aone goes through the first two and atwo, which has neither, shows the third.
   EXPECT_EQ(std::string(tree->getDisplayText(itemOf("aone"))), oneId + ": ScriptObject - aone");
   aone->assignName("");
   // With its name gone, the item has to be found by the object's id.
   EXPECT_EQ(std::string(tree->getDisplayText(tree->findObjectItem(aone->getId()))), oneId + ": ScriptObject [first]");
   EXPECT_EQ(std::string(tree->getDisplayText(tree->findObjectItem(atwo->getId()))), twoId + ": ScriptObject");
   // The pointer stays usable after the deletion because the item leaves the tree only at a
   // rebuild, and none runs here.
   const Item* gone = tree->findObjectItem(atwo->getId());
   atwo->deleteObject();
   EXPECT_EQ(std::string(tree->getDisplayText(gone)), "");
}

// The first call finds nothing but the root, so it could not show whether deeper items are
// expanded. The second runs with both groups present, and they stay collapsed.
TEST_F(GuiTreeViewCtrlTest, ExpandAllExpandsTheRootsOnly)
{
   makeWorld();
   eval("T.open(world, true, true); T.expandAll(); T.buildVisibleTree(false);");
   EXPECT_EQ(rows(tree), "world .groupa .groupb");
   eval("T.expandAll(); T.buildVisibleTree(false);");
   EXPECT_EQ(rows(tree), "world .groupa .groupb");
}

TEST_F(GuiTreeViewCtrlTest, ThePeriodicRebuildFollowsTheRefreshRate)
{
   openWorld();
   struct Row
   {
      S32 rate;
      /// Deleted first, to line the frame counter up with a rebuild.
      const char* sentinel;
      const char* victim;
   };
   // Each row deletes one object to find a rebuild and one to measure from it. The order matters:
   // by the time groupb is the victim its members are gone, so the count drops by exactly one.
   const Row rows[] = {{0, "aone", "atwo"}, {2, "athree", "bone"}, {30, "btwo", "groupb"}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.rate);
      tree->mRefreshRate = row.rate;
      Sim::findObject(row.sentinel)->deleteObject();
      const U32 withSentinel = tree->getItemCount();
      // The count falls in the frame that rebuilds, which ends the loop with the frame counter at
      // its start. The limit of 40 is above the 31 frames that the rate 30 can need.
      for (S32 frame = 0; frame < 40 && tree->getItemCount() == withSentinel; ++frame)
         tree->preRender();
      ASSERT_EQ(tree->getItemCount(), withSentinel - 1);
      Sim::findObject(row.victim)->deleteObject();
      const U32 before = tree->getItemCount();
      // A rate of n leaves n frames without a rebuild and does it in the next one. With 2, the
      // victim is counted for two frames and gone in the third; with 0, every frame rebuilds.
      for (S32 frame = 0; frame < row.rate; ++frame)
         tree->preRender();
      EXPECT_EQ(tree->getItemCount(), before);
      tree->preRender();
      EXPECT_EQ(tree->getItemCount(), before - 1);
   }
}

// Being hidden or inactive empties the rows only when they are rebuilt, and the items themselves
// are kept.
TEST_F(GuiTreeViewCtrlTest, AHiddenOrInactiveTreeHasNoRows)
{
   insertPlain();
   tree->setVisible(false);
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "");
   tree->setVisible(true);
   // Showing the tree again does not bring the rows back by itself.
   EXPECT_EQ(rows(tree), "");
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "a f");
   tree->setActive(false);
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "");
   tree->setActive(true);
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "a f");
}

TEST_F(GuiTreeViewCtrlTest, WakingRebuildsThroughScriptAndNeedsABitmapArray)
{
   // A tree of its own: script methods outlive the test.
   eval("function W::onWake(%this) { $calls = $calls @ \"onWake \" @ %this.getItemCount() @ \";\";"
        "  %this.insertItem(0, \"woken\"); }"
        "function W::onDefineIcons(%this) { $calls = $calls @ \"onDefineIcons;\"; return true; }");
   // The profile has to be set before the control is added, because adding it to the content wakes
   // it at once.
   GuiTreeViewCtrl* woken = makeControl<GuiTreeViewCtrl>("W");
   woken->setControlProfile(treeProfile);
   content->addObject(woken);
   // onWake runs before the icons are asked for and sees an empty tree, into which it inserts its
   // item.
   EXPECT_EQ(calls(), "onWake 0;onDefineIcons;");
   woken->insertItem(0, "more");
   content->removeObject(woken);
   // By default sleeping empties the tree, so "more" is lost and the next wake starts again from 0
   // items.
   EXPECT_EQ(woken->getItemCount(), 0U);
   content->addObject(woken);
   EXPECT_EQ(calls(), "onWake 0;onDefineIcons;");
   EXPECT_EQ(rows(woken), "woken");
   // Kept over sleep when asked.
   woken->mDestroyOnSleep = false;
   content->removeObject(woken);
   content->addObject(woken);
   EXPECT_EQ(calls(), "onWake 1;");
   EXPECT_EQ(woken->getItemCount(), 2U);
   // A profile without a bitmap array fails the wake, and the control goes.
   content->removeObject(woken);
   woken->setControlProfile(listProfile);
   console.clear();
   content->addObject(woken);
   // The control is deleted when its wake fails, so the pointer to it must not be used from here
   // on.
   EXPECT_EQ(Sim::findObject("W"), nullptr);
   EXPECT_TRUE(console.mentions("GuiTreeViewCtrl: the profile ListProfile has no bitmap array")) << console.joined();
}

// Pieces are listed as drawn, from the top row down and from left to right, so a row below the top
// level gives its line piece first and then its own glyph.
TEST_F(GuiTreeViewCtrlTest, RowsDrawTheGlyphOfTheirPlaceAndState)
{
   eval("T.insertItem(0, \"a\"); T.insertItem(1, \"b\"); T.insertItem(1, \"c\");");
   struct Row
   {
      const char* what;
      const char* script;
      std::vector<S32> pieces;
   };
   // Each script adds to the tree left by the rows before it. In {4, 11, 2, 11, 1, 1} the 4 is a,
   // the pairs 11 2 and 11 1 are b and c with the line that leads on to d, and the last 1 is d.
   // Once d has a child and is collapsed, its 1 becomes 9.
   const Row rows[] = {
      {"a lone collapsed root", "", {7}},
      {"the root expanded; its first child, then its last", "T.expandItem(1);", {3, 2, 1}},
      {"a second root: lines beside the first root's children", "T.insertItem(0, \"d\");", {4, 11, 2, 11, 1, 1}},
      {"the first root collapsed", "T.expandItem(1, false);", {8, 1}},
      {"a collapsed parent below the top", "T.insertItem(4, \"e\"); T.expandItem(1);", {4, 11, 2, 11, 1, 9}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      eval(row.script);
      // The script only changes items and states; drawing goes by the rows of the last rebuild.
      tree->buildVisibleTree();
      GLRecorder::clear();
      tree->onRender(tree->localToGlobalCoord({0, 0}), {tree->localToGlobalCoord({0, 0}), tree->getExtent()});
      EXPECT_EQ(drawnPieces(treeProfile), row.pieces);
   }
}

TEST_F(GuiTreeViewCtrlTest, IconsSitInTheRowByTheirHeight)
{
   // Icons 16 and 24 pixels high in a 20-pixel row.
   const std::string shortIcon = testFolder() + "/short", tallIcon = testFolder() + "/tall";
   guiTest::writeSkinPng(shortIcon + ".png", {{{14}, 14}});
   guiTest::writeSkinPng(tallIcon + ".png", {{{14}, 22}});
   // Slot 0 stays empty (image 0 is none); what follows a tab is not read.
   EXPECT_EQ(eval("return T.buildIconTable(\":" + shortIcon + ":" + tallIcon + "\t:" + shortIcon + "\");"), "1");
   EXPECT_FALSE(tree->getIcon(0));
   ASSERT_TRUE(tree->getIcon(1));
   ASSERT_TRUE(tree->getIcon(2));
   EXPECT_FALSE(tree->getIcon(3));
   // The last argument is the normal image, here the slot in the icon table built above: 1 for the
   // short icon and 2 for the tall one.
   eval("T.insertItem(0, \"short\", \"\", \"\", 1); T.insertItem(0, \"tall\", \"\", \"\", 2);");
   struct Row
   {
      S32 item;
      F32 top;
   };
   // An icon is centred in its row, (20 - 16) / 2 = 2 pixels down. For the tall one this would
   // give -2, so it starts at the top of the row instead.
   const Row rows[] = {{1, 2}, {2, 0}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.item);
      GLRecorder::clear();
      const S32 rowIndex = rowOf(tree->getItem(row.item));
      tree->onRenderCell(tree->localToGlobalCoord({0, F32(rowIndex * 20)}), {0, rowIndex}, false, false);
      const auto fans = drawingTest::recordedPrimitives(GL_TRIANGLE_FAN);
      // The glyph, then the icon.
      ASSERT_GE(fans.size(), 2U);
      const RectF icon = fanRect(fans[1]);
      EXPECT_EQ(icon.point.y, tree->localToGlobalCoord({0, F32(rowIndex * 20)}).y + row.top);
      // A root has no indent, so its icon starts right after the 16-pixel glyph.
      EXPECT_EQ(icon.point.x, tree->localToGlobalCoord({16, 0}).x);
   }
}

TEST_F(GuiTreeViewCtrlTest, TheDefaultIconsAreFoundInOneFolder)
{
   // The default list names its icons under common/ui, the working folder's. A
   // file under the folder named twice would be the one a doubled name loads
   // (the texture manager finds the single one only when that is missing).
   const std::string folder = "common/ui/";
   // The last name, placed under the folder, puts a second file at common/ui/common/ui, which is
   // where a doubled path would lead.
   const std::vector<std::string> files = {"default", "shll_icon_passworded_hi", "shll_icon_passworded",
                                           "common/ui/shll_icon_passworded_hi"};
   std::filesystem::create_directories(folder + "common/ui");
   for (const std::string& file : files)
      drawingTest::writePagePng(folder + file + ".png", 4, 4);
   // A null list stands for the default one.
   EXPECT_TRUE(tree->buildIconTable(nullptr));
   struct Row
   {
      U32 slot;
      const char* name;
   };
   // Slots 13 and 30 have no icon, and the others must carry the path with the folder in it once.
   // Slot 14 is the one for which the doubled file exists.
   const Row rows[] = {{0, "common/ui/default"},
                       {13, nullptr},
                       {14, "common/ui/shll_icon_passworded_hi"},
                       {15, "common/ui/shll_icon_passworded"},
                       {29, "common/ui/default"},
                       {30, nullptr}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.slot);
      const TextureObject* icon = tree->getIcon(row.slot).getObject();
      EXPECT_EQ(icon ? std::string(icon->name) : "", row.name ? row.name : "");
   }
   // The images were written below the working folder and not into a folder of the test's own, so
   // they are removed here.
   std::filesystem::remove_all("common");
}

TEST_F(GuiTreeViewCtrlTest, HitTestsNameThePartOfTheRow)
{
   openWorld();
   const Item* aone = itemOf("aone");
   struct Row
   {
      const char* what;
      Point2F point;
      const Item* item;
      U32 flags;
   };
   // Aone is two levels down at 16 pixels each, so its glyph covers 32 to 48 and its text begins
   // at 48.
   const F32 indent = 32, text = indent + 16;
   // Row 2 is aone, after world and groupa. The eight rows have indices 0 to 7, so row 8 is the
   // first point below them.
   const Row rows[] = {
      {"the indent", rowPoint(2, 0, indent - 1), aone, GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnIndent},
      {"the glyph", rowPoint(2, 0, indent + 1), aone, GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnImage},
      {"the text", rowPoint(2, 0, text + 4), aone, GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnText},
      {"past the text", rowPoint(2, 0, text + 60), aone, GuiTreeViewCtrl::OnRow},
      {"below the rows", rowPoint(8), nullptr, 0},
      {"above the tree", tree->localToGlobalCoord({5, -3}), nullptr, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      U32 flags = 0;
      EXPECT_EQ(tree->hitTest(row.point, flags), row.item);
      // Without an item the flags are not part of what is checked.
      if (row.item)
         EXPECT_EQ(flags, row.flags);
   }
   // Hover marks follow the pointer and leave with it.
   tree->onMouseMove(at(rowPoint(2, 0, text + 4)));
   EXPECT_EQ(aone->mState & (GuiTreeViewCtrl::MouseOverText | GuiTreeViewCtrl::MouseOverBmp),
             GuiTreeViewCtrl::MouseOverText);
   tree->onMouseMove(at(rowPoint(1, 0, 16 + 1)));
   EXPECT_EQ(aone->mState & GuiTreeViewCtrl::MouseOverText, 0U);
   EXPECT_NE(itemOf("groupa")->mState & GuiTreeViewCtrl::MouseOverBmp, 0U);
   tree->onMouseLeave(at(rowPoint(1)));
   EXPECT_EQ(itemOf("groupa")->mState & GuiTreeViewCtrl::MouseOverBmp, 0U);
}

TEST_F(GuiTreeViewCtrlTest, AHoveredRowPastTheEndIsNoRow)
{
   openWorld();
   // Row 7 is the last one, so the tree now remembers a hovered row that will no longer exist
   // after the rebuild below.
   tree->onMouseMove(at(rowPoint(7, 0, 60)));
   // The rows shrink under the pointer.
   eval("groupa.delete(); groupb.delete();");
   tree->buildVisibleTree();
   EXPECT_EQ(rows(tree), "world");
   // Moving, leaving and entering each deal with the row hovered before, and index 7 now lies past
   // the single row left. They must treat it as no row and not look up an item for it.
   tree->onMouseMove(at(rowPoint(7, 0, 60)));
   tree->onMouseLeave(at(rowPoint(7, 0, 60)));
   tree->onMouseEnter(at(rowPoint(0, 0, 60)));
   EXPECT_EQ(linkProblems(tree), "");
}
} // namespace
