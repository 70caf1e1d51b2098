// GuiTreeViewCtrl under long random runs of everything that changes its
// links: inserting, removing, moving, selecting, deleting the selection,
// dragging, Alt and plain arrow keys, expanding, and objects coming and
// going behind its back. After every step every link, the item table, the
// selection and the mirrored sets must agree.
#include <random>
#include <string>

#include "gui/controls/treeTestSupport.h"
#include "sim/simSet.h"

namespace
{
using treeTest::Item;
using treeTest::linkProblems;
using treeTest::TreeTest;

class GuiTreeViewRandomTest : public TreeTest
{
protected:
   /// world holding groups g0..g2, each with a few objects and one nested group.
   void makeRandomWorld()
   {
      eval("new SimGroup(world) {"
           "  new SimGroup(g0) { new ScriptObject(); new ScriptObject(); new SimGroup(g0n) { new ScriptObject(); }; };"
           "  new SimGroup(g1) { new ScriptObject(); new ScriptObject(); new ScriptObject(); };"
           "  new SimGroup(g2) { new SimGroup(g2n); new ScriptObject(); };"
           "};");
   }

   /// A random live item, or none when the tree is empty.
   Item* randomItem()
   {
      std::vector<Item*> live;
      for (S32 id = 1; id < tree->getNextId(); ++id)
         if (Item* item = tree->getItem(id))
            live.push_back(item);
      return live.empty() ? nullptr : live[pick(U32(live.size()))];
   }
   /// A random set of the world (the world included), or none.
   SimSet* randomSet()
   {
      std::vector<SimSet*> sets;
      collectSets(static_cast<SimSet*>(Sim::findObject("world")), sets);
      return sets.empty() ? nullptr : sets[pick(U32(sets.size()))];
   }
   static void collectSets(SimSet* set, std::vector<SimSet*>& sets)
   {
      if (!set)
         return;
      sets.push_back(set);
      for (SimObject* member : *set)
         collectSets(dynamic_cast<SimSet*>(member), sets);
   }
   U32 pick(U32 count) { return std::uniform_int_distribution<U32>(0, count - 1)(random); }
   S32 randomRow() { return S32(pick(U32(tree->getVisibleItems().size()) + 2)); }

   /// The tree opened on the world, made again when it is gone.
   void openRandomWorld()
   {
      if (!Sim::findObject("world"))
         makeRandomWorld();
      eval("T.open(world, true, true); T.expandItem(T.getFirstRootItem());");
      tree->buildVisibleTree();
   }

   /// One random step; its name for the log.
   std::string step()
   {
      Item* item = randomItem();
      const S32 id = item ? item->mId : 0;
      const U8 modifiers[] = {0, GuiKeys::CtrlMask, GuiKeys::ShiftMask, GuiKeys::AltMask};
      const U8 keys[] = {KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN};
      switch (pick(16))
      {
      case 0: tree->insertItem(pick(3) ? id : 0, "plain", "v"); return "insert under " + std::to_string(id);
      case 1: tree->removeItem(id); return "remove " + std::to_string(id);
      case 2: tree->moveItemUp(id); return "up " + std::to_string(id);
      case 3: tree->moveItemDown(id); return "down " + std::to_string(id);
      case 4: tree->setItemExpanded(id, pick(2) == 0); return "expand " + std::to_string(id);
      case 5:
      case 6:
      {
         const S32 row = randomRow();
         const U8 modifier = modifiers[pick(4)];
         tree->onMouseDown(at(rowPoint(row, 0, F32(pick(120))), U8(1 + pick(2)), modifier));
         tree->onMouseUp(at(rowPoint(row)));
         return "click row " + std::to_string(row) + " with " + std::to_string(modifier);
      }
      case 7: tree->setItemSelected(id, pick(3) != 0); return "select " + std::to_string(id);
      case 8:
      case 9:
      {
         const S32 from = randomRow(), to = randomRow(), dy = S32(pick(19)) - 9;
         drag(rowPoint(from, 0, 60), rowPoint(to, dy, 60));
         return "drag row " + std::to_string(from) + " to row " + std::to_string(to) + " " + std::to_string(dy);
      }
      case 10:
      {
         const U8 key = keys[pick(4)], modifier = pick(2) ? GuiKeys::AltMask : 0;
         press(tree, key, modifier);
         return "key " + std::to_string(key) + " with " + std::to_string(modifier);
      }
      case 11: tree->deleteSelection(); return "delete the selection";
      case 12:
         if (SimSet* set = randomSet(); set && set->size() > 0)
         {
            set->at(pick(set->size()))->deleteObject();
            return "delete an object of " + std::string(set->getName() ? set->getName() : "?");
         }
         return "nothing";
      case 13:
         if (SimSet* set = randomSet())
         {
            Con::setIntVariable("$set", S32(set->getId()));
            eval(pick(4) ? "$set.add(new ScriptObject());" : "$set.add(new SimGroup());");
            return "add an object";
         }
         return "nothing";
      case 14: tree->removeAllChildren(id); return "remove the children of " + std::to_string(id);
      default:
         if (pick(8) == 0)
         {
            tree->mRefreshRate = S32(pick(3));
            tree->preRender();
            return "a frame";
         }
         tree->buildVisibleTree(pick(4) == 0);
         return "rebuild";
      }
   }

   std::mt19937 random;
};

TEST_F(GuiTreeViewRandomTest, LinksAndSetsStayConsistentOverRandomRuns)
{
   for (U32 seed = 1; seed <= 1000; ++seed)
   {
      random.seed(seed);
      Con::setVariable("instantGroup", "");
      openRandomWorld();
      std::string log;
      for (U32 n = 0; n < 40; ++n)
      {
         // Removing the root item deletes the world: start again.
         if (!tree->getFirstRootItem())
         {
            openRandomWorld();
            log += "open; ";
         }
         log += step() + "; ";
         const std::string problems = linkProblems(tree);
         ASSERT_EQ(problems, "") << "seed " << seed << " after: " << log;
      }
      // Rows only show live items, and closing frees everything.
      tree->buildVisibleTree(true);
      ASSERT_EQ(linkProblems(tree), "") << "seed " << seed << " after: " << log;
      eval("T.clear(); if (isObject(world)) world.delete();");
      ASSERT_EQ(tree->getItemCount(), 0U);
   }
}
} // namespace
