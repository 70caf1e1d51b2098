// CreatorTree: nodes, rows, the mouse and the row drawing, and its script methods.
#include "gui/editor/creatorTree.h"

#include <algorithm>
#include <cctype>

#include "dgl/gSurface.h"
#include "gui/core/guiDefaultControlRender.h"

IMPLEMENT_CONOBJECT(CreatorTree);

namespace
{
const ColorI GroupWithItemsColor{128, 0, 0, 255};
const ColorI ItemColor{0, 0, 128, 255};

// The root starts expanded because addRows stops at a closed node, which would leave the whole
// tree without rows. RootFlag keeps collapse from closing it and ends the line drawing in
// onRenderCell.
std::unique_ptr<CreatorTree::Node> makeRoot()
{
   auto root = std::make_unique<CreatorTree::Node>();
   root->flags = CreatorTree::GroupFlag | CreatorTree::ExpandedFlag | CreatorTree::RootFlag;
   return root;
}

// Depth first, testing the node itself before its children, so the root can be found by its id
// too. Null means the id is not in the tree.
CreatorTree::Node* findBelow(CreatorTree::Node* node, S32 id)
{
   if (node->id == id)
      return node;
   for (const auto& child : node->children)
      if (CreatorTree::Node* found = findBelow(child.get(), id))
         return found;
   return nullptr;
}

// Tests the children and never the node passed in, so the root is not reported as selected.
const CreatorTree::Node* firstSelected(const CreatorTree::Node* node)
{
   for (const auto& child : node->children)
   {
      if (child->isSelected())
         return child.get();
      if (const CreatorTree::Node* found = firstSelected(child.get()))
         return found;
   }
   return nullptr;
}
} // namespace

// Looks through the whole subtree: a group containing nothing but empty groups gives false, and
// one item at any depth gives true.
bool CreatorTree::Node::holdsItem() const
{
   for (const auto& child : children)
      if (!child->isGroup() || child->holdsItem())
         return true;
   return false;
}

CreatorTree::CreatorTree() : mRoot(makeRoot())
{
   mSize = {1, 0};
   mCellSize = {1, RowHeight};
}

// ---- nodes --------------------------------------------------------------------------------------

CreatorTree::Node* CreatorTree::findNode(S32 id) const { return findBelow(mRoot.get(), id); }

CreatorTree::Node* CreatorTree::addChild(S32 parentId, const char* name, const char* value, bool group)
{
   Node* parent = findNode(parentId);
   // Only groups take children; an unknown parent or an item yields null, which addGroup and
   // addItem turn into -1.
   if (!parent || !parent->isGroup())
      return nullptr;
   auto node = std::make_unique<Node>();
   node->flags = group ? U32(GroupFlag) : 0u;
   node->id = mNextId++;
   node->parent = parent;
   node->name = StringTable::insert(name ? name : "", true);
   // A group's value stays null, while an item's is at least empty text. getValue turns the null
   // into "".
   node->value = group ? nullptr : StringTable::insert(value ? value : "", true);
   parent->children.push_back(std::move(node));
   // Rebuilding here keeps mRows in step with the tree, but it also clears the selection of the
   // nodes on show.
   buildRows();
   return parent->children.back().get();
}

S32 CreatorTree::addGroup(S32 parentId, const char* name)
{
   // Asking twice for a name returns the existing child: after "Rocks", a request for "rocks"
   // under the same parent gives the same id, as case is ignored.
   if (Node* parent = findNode(parentId); parent && parent->isGroup())
      for (const auto& child : parent->children)
         if (child->name && dStrcasecmp(child->name, name ? name : "") == 0)
            return child->id;
   Node* node = addChild(parentId, name, nullptr, true);
   return node ? node->id : -1;
}

S32 CreatorTree::addItem(S32 parentId, const char* name, const char* value)
{
   Node* node = addChild(parentId, name, value, false);
   return node ? node->id : -1;
}

// Matches names built from the first letter of the world followed by the type, ignoring case. With
// world "desert" and type "rock", "DRock01" matches, but "rock01" does not, since r differs from
// d. The name must be longer than the type to have room for that letter.
bool CreatorTree::fileNameMatch(const char* world, const char* type, const char* fileName)
{
   const U32 typeLength = dStrlen(type);
   if (dStrlen(fileName) <= typeLength)
      return false;
   if (std::tolower(U8(fileName[0])) != std::tolower(U8(world[0])))
      return false;
   return dStrncasecmp(fileName + 1, type, typeLength) == 0;
}

S32 CreatorTree::getSelected() const
{
   const Node* node = firstSelected(mRoot.get());
   return node ? node->id : -1;
}

void CreatorTree::clear()
{
   // The rows hold plain pointers to nodes owned by the root, so they go before the old root is
   // destroyed. Numbering restarts at 1, so ids kept from before may later name other nodes.
   mRows.clear();
   mRoot = makeRoot();
   mNextId = 1;
   setSize({1, 0});
}

void CreatorTree::expand(Node* node)
{
   // Opens the ancestors as well, since a node has a row only if each group above it is open.
   for (Node* at = node; at; at = at->parent)
      at->flags |= ExpandedFlag;
}

void CreatorTree::collapse(Node* node)
{
   if (node->flags & RootFlag)
      return;
   // The subtree is closed along with the node, so reopening shows one level. Clearing the
   // selection matters because addRows does not reach hidden nodes, and getSelected would still
   // find a flag left there.
   for (const auto& child : node->children)
      collapse(child.get());
   node->flags &= ~(ExpandedFlag | SelectedFlag);
}

void CreatorTree::toggle(Node* node)
{
   // An item is never closed here; expanding it sets its flag and opens its ancestors.
   if (node->isGroup() && node->isExpanded())
      collapse(node);
   else
      expand(node);
}

// ---- rows ---------------------------------------------------------------------------------------

void CreatorTree::addRows(Node* node, S32 depth)
{
   if (!node->isExpanded())
      return;
   GFont* font = mFont.get();
   for (const auto& child : node->children)
   {
      child->depth = depth;
      // Rebuilding drops the selection of each visible row; a caller that wants one sets it
      // afterwards, as onMouseDown does.
      child->flags &= ~SelectedFlag;
      mRows.push_back(child.get());
      // Uses the same sum as the text position in onRenderCell, so the column fits the longest
      // name. At depth 2 with an indent of 11, the name starts 33 plus mTextOffset from the left.
      if (font && child->name)
         mWidestRow = std::max(mWidestRow, F32((depth + 1) * mIndent + S32(font->getStringWidth(child->name)) +
                                               mTextOffset));
      if (child->isGroup())
         addRows(child.get(), depth + 1);
   }
}

void CreatorTree::buildRows()
{
   mRows.clear();
   mWidestRow = 0;
   addRows(mRoot.get(), 0);
   mCellSize = {mWidestRow + 1, RowHeight};
   setSize({1, F32(mRows.size())});
}

bool CreatorTree::onWake()
{
   if (!Parent::onWake())
      return false;
   // Must be set before buildRows, which uses the indent to measure the rows.
   mIndent = 11;
   buildRows();
   return true;
}

// ---- the mouse ----------------------------------------------------------------------------------

void CreatorTree::onMouseDown(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   // Negative positions are mapped to -1 explicitly: truncation rounds toward zero, so a point
   // just above the first row would otherwise land in row 0.
   const Point2I cell{local.x < 0 ? -1 : S32(local.x / mCellSize.x), local.y < 0 ? -1 : S32(local.y / mCellSize.y)};
   if (!isOnGrid(cell) || cell.y >= S32(mRows.size()))
      return;
   Node* node = mRows[U32(cell.y)];
   const F32 x0 = F32(mIndent * node->depth);
   if (local.x < x0)
      return;
   // The box takes one indent: at depth 2 with an indent of 11, it spans x 22 to 33. A group
   // without children has no active box, so a single click there just selects it.
   const bool onBox = node->isGroup() && !node->children.empty() && local.x <= x0 + F32(mIndent);
   // A click on the box toggles once, whatever the click count.
   if (onBox)
      toggle(node);
   else if (event.mouseClickCount > 1)
      toggle(node);
   buildRows();
   // Has to follow buildRows, which would clear the flag again. The node is still valid, as
   // toggling changes flags and not the tree.
   node->flags |= SelectedFlag;
   setUpdate();
}

// Reports on release, when the press has already updated the selection.
void CreatorTree::onMouseUp(const GuiEvent& event) { onAction(); }

// ---- drawing ------------------------------------------------------------------------------------

void CreatorTree::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (!mProfile || cell.y < 0 || cell.y >= S32(mRows.size()))
      return;
   // The look comes from the node's own flags; the selected and mouseOver arguments are not used.
   const Node* node = mRows[U32(cell.y)];
   const ColorI& lines = mProfile->fontColor();
   const S32 x = S32(offset.x) + mIndent * node->depth, y = S32(offset.y);
   if (node->isGroup())
   {
      GSurface::fillRectCorners({F32(x + 2), F32(y + 1)}, {F32(x + 10), F32(y + 9)}, mProfile->mFillColor);
      GSurface::drawRectOutlineCorners({F32(x + 2), F32(y + 1)}, {F32(x + 10), F32(y + 9)}, lines);
      GSurface::drawLineXY(x + 4, y + 5, x + 9, y + 5, lines);
      // The horizontal stroke is drawn for each group; adding the vertical one turns the minus
      // into a plus for a closed group.
      if (!node->isExpanded())
         GSurface::drawLineXY(x + 6, y + 3, x + 6, y + 8, lines);
   }
   else
   {
      GSurface::drawLineXY(x + 6, y + 5, x + 11, y + 5, lines);
      // The last child's line stops at its own branch, forming a corner; otherwise it runs on
      // toward the next sibling.
      if (node->isLastChild())
         GSurface::drawLineXY(x + 6, y - 1, x + 6, y + 5, lines);
      else
         GSurface::drawLineXY(x + 6, y - 5, x + 6, y + 11, lines);
   }
   // Each ancestor with siblings still to come has its line carried through this row, at that
   // ancestor's own depth. The root has no row, so the walk stops there.
   for (const Node* at = node->parent; at && !(at->flags & RootFlag); at = at->parent)
      if (!at->isLastChild())
      {
         const S32 lineX = S32(offset.x) + mIndent * at->depth + 6;
         GSurface::drawLineXY(lineX, y - 2, lineX, y + 11, lines);
      }
   // The order decides: selection wins over the kind of node, and a group with no item anywhere
   // below it falls back to the normal font colour.
   const ColorI color = node->isSelected()   ? mProfile->mFontColors[1]
                        : !node->isGroup()   ? ItemColor
                        : node->holdsItem()  ? GroupWithItemsColor
                                             : mProfile->fontColor();
   if (mFont && node->name)
   {
      GSurface::setModulationColor(guiColorF(color));
      GSurface::drawText(mFont.get(), {offset.x + F32(mTextOffset + mIndent * (node->depth + 1)), offset.y},
                         node->name, &color);
   }
}

// ---- script methods -----------------------------------------------------------------------------

ConsoleMethod(CreatorTree, addGroup, S32, 4, 4, "(parentId, name)")
{
   // Script arguments start at argv[2], after the method name and the object, so the limits of 4
   // stand for two arguments.
   return object->addGroup(dAtoi(argv[2]), argv[3]);
}

ConsoleMethod(CreatorTree, addItem, S32, 5, 5, "(parentId, name, value)")
{
   return object->addItem(dAtoi(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(CreatorTree, fileNameMatch, bool, 5, 5, "(world, type, fileName)")
{
   return CreatorTree::fileNameMatch(argv[2], argv[3], argv[4]);
}

ConsoleMethod(CreatorTree, getSelected, S32, 2, 2, "()") { return object->getSelected(); }

ConsoleMethod(CreatorTree, isGroup, bool, 3, 3, "(id)")
{
   const CreatorTree::Node* node = object->findNode(dAtoi(argv[2]));
   return node && node->isGroup();
}

ConsoleMethod(CreatorTree, getName, const char*, 3, 3, "(id)")
{
   const CreatorTree::Node* node = object->findNode(dAtoi(argv[2]));
   return node && node->name ? node->name : "";
}

ConsoleMethod(CreatorTree, getValue, const char*, 3, 3, "(id)")
{
   const CreatorTree::Node* node = object->findNode(dAtoi(argv[2]));
   return node && node->value ? node->value : "";
}

ConsoleMethod(CreatorTree, clear, void, 2, 2, "()") { object->clear(); }

ConsoleMethod(CreatorTree, getParent, S32, 3, 3, "(id)")
{
   const CreatorTree::Node* node = object->findNode(dAtoi(argv[2]));
   // The root has no parent, so it gives -1 just as an unknown id does.
   return node && node->parent ? node->parent->id : -1;
}
