/*
 * Sets up a tree view inside a scroll control, fills it from a small world of script groups, and
 * turns its state into text that tests can compare. SetUp makes the font and the bitmap before the
 * profile that names them, then adds the tree and starts logging its callbacks. Tests open the
 * world, find items by object name, turn items into rows and rows into canvas points, and send
 * pointer events there. After changes, linkProblems compares the item table with the links, the
 * selection and the rows.
 */
#include "gui/controls/treeTestSupport.h"

#include <set>

#include "sim/simSet.h"

namespace treeTest
{
namespace
{
/// The tree's font, made once by our font maker into the folder of the fallback font.
const char* const TreeFace = "Tree Sans";

void makeTreeFont()
{
   static bool made = false;
   if (made)
      return;
   drawingTest::FixtureFonts fonts;
   fonts.folder = "guiTestFonts";
   fonts.face = TreeFace;
   fonts.sizes = {14};
   drawingTest::makeFonts(fonts);
   made = true;
}

// Starts at item itself and climbs past items that show no object. The first object item decides:
// its getSet() is returned even when that is null. Callers wanting the set above an item pass its
// parent.
SimSet* nearestSet(const Item* item)
{
   for (; item; item = item->mParent)
      if (item->isInspectorData())
         return item->getSet();
   return nullptr;
}
} // namespace

// Plain mismatches are appended and the check goes on, so one call can report several. Where a
// chain loops or a pointer is not in the table, it returns at once with what it has found, since
// walking on might not end or might follow stale links.
std::string linkProblems(GuiTreeViewCtrl* tree, bool checkSets)
{
   std::string problems;
   auto problem = [&](const std::string& what, const Item* item) {
      problems += what + " (item " + std::to_string(item ? item->mId : 0) + "); ";
   };
   // The table: slot id - 1 holds the item of that id.
   U32 live = 0;
   std::set<const Item*> items;
   // Ids start at 1 and getNextId() is one past the last, so freed ids show up as null and are
   // skipped.
   for (S32 id = 1; id < tree->getNextId(); ++id)
      if (const Item* item = tree->getItem(id))
      {
         ++live;
         items.insert(item);
         if (item->mId != id)
            problem("a slot holds another id", item);
      }
   if (live != tree->getItemCount())
      problems += "the count is " + std::to_string(tree->getItemCount()) + ", the table holds " +
                  std::to_string(live) + "; ";
   // Every live item is reached once from the root chain, each link both ways.
   std::set<const Item*> reached;
   std::vector<const Item*> pending;
   if (const Item* root = tree->getFirstRootItem(); root && root->mPrevious)
      problem("the first root has a previous sibling", root);
   for (const Item* root = tree->getFirstRootItem(); root; root = root->mNext)
   {
      if (root->mParent)
         problem("a root has a parent", root);
      pending.push_back(root);
      // pending holds only roots at this stage, so it cannot outgrow the live items unless the
      // chain repeats. With 3 live items the fifth push ends the walk.
      if (pending.size() > live + 1)
         return problems + "the root chain loops";
   }
   while (!pending.empty())
   {
      const Item* item = pending.back();
      pending.pop_back();
      // Membership is tested by address alone, before this loop follows the item's own links.
      if (!items.count(item))
         return problems + "a link reaches a freed item";
      // insert reports false for an item seen before, which catches both a cycle through children
      // and an item hung under two parents.
      if (!reached.insert(item).second)
         return problems + "an item is reached twice";
      if (item->mNext && item->mNext->mPrevious != item)
         problem("next's previous is another", item);
      if (item->mPrevious && item->mPrevious->mNext != item)
         problem("previous's next is another", item);
      if (item->mNext && item->mNext->mParent != item->mParent)
         problem("a sibling has another parent", item);
      if (item->mChild)
      {
         if (item->mChild->mPrevious)
            problem("the first child has a previous sibling", item);
         U32 count = 0;
         for (const Item* child = item->mChild; child; child = child->mNext)
         {
            if (child->mParent != item)
               problem("a child names another parent", child);
            pending.push_back(child);
            // A parent cannot have more children than there are live items: with 5 live, the sixth
            // step proves a loop.
            if (++count > live)
               return problems + "a child chain loops";
         }
      }
   }
   // Everything in reached was found in items, so equal sizes mean the same items; a smaller count
   // means some are cut off from the roots.
   if (reached.size() != live)
      problems += "only " + std::to_string(reached.size()) + " of " + std::to_string(live) + " items are linked; ";
   // The selection: exactly the marked live items, once each.
   std::set<const Item*> selected;
   // The list and the marks are compared both ways: here each listed item must be live, listed
   // once and marked, and the next loop looks for marked items missing from the list.
   for (const Item* item : tree->getSelectedItems())
   {
      if (!items.count(item))
         return problems + "the selection holds a freed item";
      if (!selected.insert(item).second)
         problem("selected twice", item);
      if (!item->isSelected())
         problem("listed as selected without its mark", item);
   }
   for (const Item* item : items)
      if (item->isSelected() && !selected.count(item))
         problem("marked selected but not listed", item);
   for (const Item* item : tree->getVisibleItems())
      if (!items.count(item))
         return problems + "a row shows a freed item";
   if (checkSets)
      for (const Item* item : items)
         if (item->isInspectorData() && item->mObject)
            if (SimSet* set = nearestSet(item->mParent); set && !set->containsObject(item->mObject))
               problem("its object is no member of the set above it", item);
   return problems;
}

// An item at mTabLevel 2 with the text "x" becomes "..x"; a single space separates rows, with none
// at either end.
std::string rows(GuiTreeViewCtrl* tree)
{
   std::string text;
   for (Item* item : tree->getVisibleItems())
      text += (text.empty() ? "" : " ") + std::string(item->mTabLevel, '.') + tree->getDisplayText(item);
   return text;
}

// An empty set gives an empty string, which keeps it apart from a missing one. A member without a
// name shows as "?".
std::string members(const char* setName)
{
   SimSet* set = nullptr;
   if (!Sim::findObject(setName, set))
      return "(no set)";
   std::string text;
   for (SimObject* member : *set)
      text += (text.empty() ? "" : " ") + std::string(member->getName() ? member->getName() : "?");
   return text;
}

void TreeTest::SetUp()
{
   ListTest::SetUp();
   makeTreeFont();
   // The tool writes to the full path under the user folder, while the profile's bitmap field gets
   // the relative one.
   const std::string relative = testFolder() + "/tree.png";
   const std::string path = std::string(Platform::getUserDataDirectory()) + "/" + relative;
   ASSERT_TRUE(Platform::createPath(path.c_str()));
   ASSERT_EQ(testSupport::runCommand(std::string(GUISKIN_PATH) + " tree " + path), 0);
   treeProfile = makeProfile("TreeProfile", "fontType = \"" + std::string(TreeFace) + "\"; fontSize = 14; bitmap = \"" +
                                               relative + "\"; canKeyFocus = true; modal = true;"
                                               "fontColor = \"10 20 30 255\"; fontColorHL = \"40 50 60 255\";"
                                               "fontColorNA = \"70 80 90 255\"; fontColorSEL = \"100 110 120 255\";"
                                               "fillColorHL = \"200 10 10 255\";");
   scroll = add<GuiScrollCtrl>({0, 0}, {400, 500});
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->mForceVScrollBar = ScrollBarAlwaysOff;
   // The bar settings were changed after the control was placed, so the layout is computed again
   // before the tree goes in.
   scroll->computeLayout();
   tree = makeControl<GuiTreeViewCtrl>("T");
   tree->setControlProfile(treeProfile);
   scroll->addObject(tree);
   ASSERT_TRUE(tree->isAwake());
   // The callbacks are defined in the namespace "T", the name given to the tree above.
   logCallbacks("T", {"onSelect", "onInspect", "onUnSelect", "onAddSelection", "onRemoveSelection", "onClearSelection",
                      "onTreeModified", "onDeleteSelection", "onObjectDeleteCompleted", "onDeletion"});
}

void TreeTest::makeWorld()
{
   eval("new SimGroup(world) {"
        "  new SimGroup(groupa) { new ScriptObject(aone); new ScriptObject(atwo); new ScriptObject(athree); };"
        "  new SimGroup(groupb) { new ScriptObject(bone); new ScriptObject(btwo); };"
        "};");
}

void TreeTest::openWorld(bool okToEdit)
{
   makeWorld();
   eval(std::string("T.open(world, ") + (okToEdit ? "true" : "false") + ", true);");
   // Parents come before their children, and the rows are rebuilt before each look-up, because
   // idOf gives 0 for an object that has no item yet.
   for (const char* name : {"world", "groupa", "groupb"})
   {
      tree->buildVisibleTree();
      tree->setItemExpanded(idOf(name), true);
   }
   tree->buildVisibleTree();
   // Empties the log, so a test sees only the callbacks its own steps cause.
   calls();
}

// Scans the ids upwards, so the lowest one wins if several items show the object. An unknown name
// leaves object null and the loop never runs.
Item* TreeTest::itemOf(const char* objectName)
{
   SimObject* object = Sim::findObject(objectName);
   for (S32 id = 1; object && id < tree->getNextId(); ++id)
      if (Item* item = tree->getItem(id); item && item->isInspectorData() && item->mObject == object)
         return item;
   return nullptr;
}

S32 TreeTest::idOf(const char* objectName)
{
   const Item* item = itemOf(objectName);
   // Ids start at 1, so 0 can stand for no item.
   return item ? item->mId : 0;
}

// indexOf takes a pointer to a non-const Item; the cast serves only the comparison.
S32 TreeTest::rowOf(const Item* item) { return tree->getVisibleItems().indexOf(const_cast<Item*>(item)); }

// With an mItemHeight of 20, row 2 and dy -3 give y = 40 + 10 - 3 = 47 in the tree, then converted
// to canvas coordinates.
Point2F TreeTest::rowPoint(S32 row, S32 dy, F32 x)
{
   return tree->localToGlobalCoord({x, F32(row * tree->mItemHeight + tree->mItemHeight / 2 + dy)});
}

// The item must be among the visible rows: rowOf gives -1 otherwise, and the point lands above the
// first row.
Point2F TreeTest::textPoint(const Item* item)
{
   // Past the indent and the 16-pixel glyph, a few pixels into the text.
   return rowPoint(rowOf(item), 0, F32(tree->mTabSize * item->mTabLevel + 16 + tree->mTextOffset + 3));
}

// A single move event jumps straight to the target, so rows between the two points see nothing.
// The modifier is held from press to release.
void TreeTest::drag(Point2F from, Point2F to, U8 modifier)
{
   tree->onMouseDown(at(from, 1, modifier));
   tree->onMouseDragged(at(to, 1, modifier));
   tree->onMouseUp(at(to, 1, modifier));
}
} // namespace treeTest
