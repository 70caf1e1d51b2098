// Shared set-up of the tree view tests: a tree in a scroll control with a
// profile of the guiskin tree pieces and a fontmaker font, the world of
// groups it mirrors, pointer gestures on its rows and a check of every link.
#pragma once

#include <string>

#include "gui/controls/listsTestSupport.h"

namespace treeTest
{
typedef GuiTreeViewCtrl::Item Item;

/// Every way the tree's records can disagree, as text (empty when none):
/// the item table and count, sibling and parent links, the root chain,
/// cycles, the selection lists and the rows; with sets, every object item
/// under an object item of a set shows a member of that set.
std::string linkProblems(GuiTreeViewCtrl* tree, bool checkSets = true);

/// The rows as display texts, each led by a dot per level.
std::string rows(GuiTreeViewCtrl* tree);
/// The names of a set's members, in order ("(no set)" when no set has that name).
std::string members(const char* setName);

class TreeTest : public listsTest::ListTest
{
protected:
   void SetUp() override;

   /// world (SimGroup) holding groupa (aone, atwo, athree) and groupb (bone, btwo), all ScriptObjects in groups.
   void makeWorld();
   /// The tree opened on world (names only) with every set expanded and the rows built.
   void openWorld(bool okToEdit = true);
   /// The item showing the object of that name, or none.
   Item* itemOf(const char* objectName);
   S32 idOf(const char* objectName);
   /// The row of an item in the visible list, -1 when not shown.
   S32 rowOf(const Item* item);
   /// A canvas point on row r, dy pixels below its middle, at x pixels into the row.
   Point2F rowPoint(S32 row, S32 dy = 0, F32 x = 0);
   /// A point on an item's text.
   Point2F textPoint(const Item* item);
   /// Press, drag and release from one point to another.
   void drag(Point2F from, Point2F to, U8 modifier = 0);

   GuiScrollCtrl* scroll = nullptr;
   GuiTreeViewCtrl* tree = nullptr;
   GuiControlProfile* treeProfile = nullptr;
};
} // namespace treeTest
