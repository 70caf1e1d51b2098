// CreatorTree: the mission editor's palette of object creators. See guiEditor.h.
#pragma once

#include <memory>
#include <vector>

#include "gui/containers/guiArrayCtrl.h"

/// A collapsible tree of named groups and items (an item's value is what
/// creates its object), filled and queried by scripts by node id. The root
/// (id 0) is never a row; a row is 11 pixels high and indented 11 pixels a
/// level. Only groups hold children.
class CreatorTree : public GuiArrayCtrl
{
   typedef GuiArrayCtrl Parent;

public:
   enum NodeFlag : U32
   {
      GroupFlag = 1,
      ExpandedFlag = 2,
      SelectedFlag = 4,
      RootFlag = 8,
   };

   struct Node
   {
      U32 flags = 0;
      S32 id = 0;
      /// Indentation level, set when the rows are built (0 for the root's children).
      S32 depth = 0;
      Node* parent = nullptr;
      std::vector<std::unique_ptr<Node>> children;
      StringTableEntry name = nullptr;
      StringTableEntry value = nullptr;

      bool isGroup() const { return (flags & GroupFlag) != 0; }
      bool isExpanded() const { return (flags & ExpandedFlag) != 0; }
      bool isSelected() const { return (flags & SelectedFlag) != 0; }
      bool isLastChild() const { return parent && parent->children.back().get() == this; }
      /// A group with an item somewhere below it.
      bool holdsItem() const;
   };

   static constexpr S32 RowHeight = 11;

   CreatorTree();

   /// The parent's child of that name (ignoring case), else a new group; -1
   /// when the parent is missing or an item.
   S32 addGroup(S32 parentId, const char* name);
   /// A new item (no duplicate check); -1 when the parent is missing or an item.
   S32 addItem(S32 parentId, const char* name, const char* value);
   /// fileName is longer than type, begins with world's first letter and then type (ignoring case).
   static bool fileNameMatch(const char* world, const char* type, const char* fileName);
   /// The first selected node's id, depth first; -1 when none.
   S32 getSelected() const;
   /// Depth first from the root; none for an unknown id.
   Node* findNode(S32 id) const;
   /// Every node goes; a new root, ids from 1 again.
   void clear();
   /// Expanding a node expands its ancestors; collapsing a group collapses
   /// (and deselects) it and everything below it. The root stays open.
   void toggle(Node* node);
   /// The rows, in display order.
   const std::vector<Node*>& getRows() const { return mRows; }
   void buildRows();

   bool onWake() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override {}
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;

   DECLARE_CONOBJECT(CreatorTree);

private:
   Node* addChild(S32 parentId, const char* name, const char* value, bool group);
   void addRows(Node* node, S32 depth);
   void expand(Node* node);
   void collapse(Node* node);

   std::unique_ptr<Node> mRoot;
   std::vector<Node*> mRows;
   S32 mIndent = 11;
   F32 mWidestRow = 0;
   S32 mTextOffset = 5;
   S32 mNextId = 1;
};
