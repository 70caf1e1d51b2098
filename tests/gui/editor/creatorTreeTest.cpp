// CreatorTree (filling, queries, the expand box and double clicks),
// EditManager (the editing mode of several managers, bookmarks) and CellGroup.
#include <cstring>

#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"

namespace
{
using textTest::TextTest;

// Fixture for the creator tree, the edit managers and CellGroup, built on the text tests' canvas
// and profile. Tests reach the tree both through its C++ methods and through script calls on the
// name "Creator", and read its state back as a string of row names.
class CreatorTreeTest : public TextTest
{
protected:
   CreatorTree* creator()
   {
      CreatorTree* tree = add<CreatorTree>("Creator", {0, 0}, {300, 400});
      return tree;
   }

   /// A press on row at local x (click count clicks).
   void press(CreatorTree* tree, S32 row, F32 x, U8 clicks = 1)
   {
      // Half a row is added to hit the middle: with a RowHeight of 20, row 1 gives y = 30. Only
      // the press is sent, with no release after it.
      tree->onMouseDown(mouseAt(tree->localToGlobalCoord({x, (F32(row) + 0.5f) * CreatorTree::RowHeight}), clicks));
   }

   // Each name is followed by a space, the last one too, so expected strings end in a space.
   static std::string rowNames(const CreatorTree* tree)
   {
      std::string names;
      for (const CreatorTree::Node* node : tree->getRows())
         names += std::string(node->name) + " ";
      return names;
   }
};

// Ids returned by one script call are put into the next. Id 0 is the root, and -1 answers a
// refused add, a missing parent or an empty selection.
TEST_F(CreatorTreeTest, ScriptsFillAndQueryTheTreeByIds)
{
   CreatorTree* tree = creator();
   EXPECT_EQ(tree->getRows().size(), 0u) << "a fresh tree shows nothing, not even its root";
   const S32 shapes = S32(std::stoi(eval("return Creator.addGroup(0, \"Shapes\");")));
   // Names are compared without regard to case, and adding an existing group returns its id
   // instead of making a second one.
   EXPECT_EQ(eval("return Creator.addGroup(0, \"SHAPES\");"), std::to_string(shapes)) << "one group per name";
   const S32 rock = S32(std::stoi(eval("return Creator.addItem(" + std::to_string(shapes) + ", \"Rock\", \"rock.dts\");")));
   EXPECT_EQ(eval("return Creator.addItem(" + std::to_string(rock) + ", \"Pebble\", \"x\");"), "-1")
      << "an item holds no children";
   // No node has the id 99, so there is nothing to add the group to.
   EXPECT_EQ(eval("return Creator.addGroup(99, \"Lost\");"), "-1");

   const struct
   {
      const char* call;
      std::string answer;
   } rows[] = {
      {"isGroup(%s)", "1"},   {"isGroup(%r)", "0"},   {"getName(%r)", "Rock"}, {"getValue(%r)", "rock.dts"},
      {"getValue(%s)", ""},   {"getParent(%s)", "0"}, {"getParent(%r)", std::to_string(shapes)},
      {"getParent(0)", "-1"}, {"getName(99)", ""},    {"getSelected()", "-1"},
   };
   for (const auto& row : rows)
   {
      std::string call = row.call;
      // The ids are known only at run time, so %s stands for the group's id and %r for the item's;
      // each is replaced at most once per call.
      if (const size_t at = call.find("%s"); at != std::string::npos)
         call.replace(at, 2, std::to_string(shapes));
      if (const size_t at = call.find("%r"); at != std::string::npos)
         call.replace(at, 2, std::to_string(rock));
      EXPECT_EQ(eval("return Creator." + call + ";"), row.answer) << call;
   }
   eval("Creator.clear();");
   EXPECT_EQ(eval("return Creator.getName(" + std::to_string(shapes) + ");"), "");
   // The root keeps 0 after clear, so the first new node gets 1.
   EXPECT_EQ(eval("return Creator.addGroup(0, \"Again\");"), "1") << "ids start again";
}

// The first letter of the file name must be that of the world, and the type must follow at once;
// case is ignored and so is whatever comes after. "dTREE1.dts" splits into d, TREE and the rest,
// while "dtre" ends before "tree" is complete. An empty world has no letter to match, but an empty
// type asks for nothing beyond the letter.
TEST_F(CreatorTreeTest, FileNameMatchTakesTheWorldLetterThenTheType)
{
   const struct
   {
      const char* world;
      const char* type;
      const char* fileName;
      bool match;
   } rows[] = {
      {"desert", "tree", "dTREE1.dts", true}, {"Desert", "tree", "DTree", true},
      {"desert", "tree", "xtree1", false},    {"", "tree", "tree12", false},
      {"desert", "tree", "dtre", false},    {"lush", "", "L", true},
   };
   for (const auto& row : rows)
      EXPECT_EQ(CreatorTree::fileNameMatch(row.world, row.type, row.fileName), row.match) << row.fileName;
}

// At depth 0, x = 5 falls on the expand box and x = 40 on the name. The steps build on each other,
// since each press starts from the rows the last one left.
TEST_F(CreatorTreeTest, TheBoxTogglesOncePerClickAndADoubleClickOnTheNameToggles)
{
   CreatorTree* tree = creator();
   const S32 group = tree->addGroup(0, "group");
   tree->addItem(group, "item", "value");
   tree->addGroup(0, "empty");
   EXPECT_EQ(rowNames(tree), "group empty ") << "a new group is collapsed";

   press(tree, 0, 5);
   EXPECT_EQ(rowNames(tree), "group item empty ") << "the box expands";
   EXPECT_EQ(tree->getSelected(), group) << "and selects";
   // Were the box and the double click both to toggle here, they would cancel out and "item" would
   // still be listed.
   press(tree, 0, 5, 2);
   EXPECT_EQ(rowNames(tree), "group empty ") << "the second press of a double click toggles once more, only once";
   press(tree, 0, 40, 2);
   EXPECT_EQ(rowNames(tree), "group item empty ") << "a double click on the name toggles";
   press(tree, 0, 40);
   EXPECT_EQ(rowNames(tree), "group item empty ") << "a single click on the name only selects";
   // Row 1 is the item at depth 1, whose indent moves its clickable part right: x = 20 hits it, x
   // = 5 does not.
   press(tree, 1, 20);
   EXPECT_EQ(tree->getSelected(), tree->getRows()[1]->id);
   press(tree, 1, 5);
   EXPECT_EQ(tree->getSelected(), tree->getRows()[1]->id) << "left of its indent a click does nothing";
   EXPECT_EQ(tree->getRows()[1]->depth, 1);
}

// $editingMission is shared by all managers, so it may go off only when the last one falls asleep.
// Each manager sits in a layer of its own, which lets the test put them to sleep one at a time.
TEST_F(CreatorTreeTest, EditingLastsWhileAnyManagerIsAwake)
{
   eval("$editingMission = false;");
   GuiControl* first = add<GuiControl>("FirstLayer", {0, 0}, {10, 10});
   GuiControl* second = add<GuiControl>("SecondLayer", {0, 0}, {10, 10});
   EditManager* one = makeControl<EditManager>("EditOne", first);
   makeControl<EditManager>("EditTwo", second);
   EXPECT_EQ(EditManager::awakeCount(), 2);
   EXPECT_EQ(eval("return $editingMission;"), "1");
   // Taking the layer out of the content puts it to sleep, and the manager inside with it.
   content->removeObject(first);
   EXPECT_FALSE(one->isAwake());
   EXPECT_EQ(eval("return $editingMission;"), "1") << "one manager asleep leaves the other's editing on";
   content->removeObject(second);
   EXPECT_EQ(eval("return $editingMission;"), "0");
   EXPECT_EQ(EditManager::awakeCount(), 0);
   // The layers no longer belong to the content, so the test deletes them itself.
   first->deleteObject();
   second->deleteObject();
}

// Indices 10 and -1 lie just outside the valid range of 0 to 9. Index 3 is valid, but with no
// control object there is no view to store, so it changes nothing either.
TEST_F(CreatorTreeTest, BookmarksOutsideTheTenChangeNothing)
{
   EditManager* manager = makeControl<EditManager>("Bookmarks");
   eval("Bookmarks.setBookmark(10); Bookmarks.setBookmark(-1); Bookmarks.gotoBookmark(10); Bookmarks.setBookmark(3);");
   const Matrix4F identity;
   for (S32 i = 0; i < EditManager::BookmarkCount; ++i)
      EXPECT_EQ(std::memcmp(manager->getBookmark(i).m, identity.m, sizeof(identity.m)), 0)
         << "without a control object every bookmark stays the identity: " << i;
   eval("new CellGroup(Cell) { fileName = \"missions/a.mis\"; };");
   EXPECT_EQ(eval("return Cell.fileName;"), "missions/a.mis");
}
} // namespace
