// GuiTreeViewCtrl: a tree of plain items and of items that mirror
// simulation objects, drawn as indented rows. See guiControls.h.
#pragma once

#include <unordered_map>

#include "dgl/textureManager.h"
#include "gui/containers/guiArrayCtrl.h"

class SimSet;

/// Items live in a table indexed by id - 1 (ids are never reused while the
/// table lives); the visible list holds the rows, rebuilt on every
/// structural change and every refreshRate + 1 frames. Object items follow
/// the sets they show: children are built from a set's members when it is
/// expanded, and moving or deleting object items moves or deletes the objects.
class GuiTreeViewCtrl : public GuiArrayCtrl
{
   typedef GuiArrayCtrl Parent;

public:
   /// Bits of an item's state.
   enum ItemState : U32
   {
      Selected = 0x01,
      Expanded = 0x02, ///< plain items; object items keep theirs in the object
      MouseOverBmp = 0x08,
      MouseOverText = 0x10,
      InspectorData = 0x20, ///< an object item
      VirtualParent = 0x40, ///< a parent before it has children
      ShowObjectName = 0x80,
   };

   /// Bits of the tree's flags.
   enum TreeFlag : U32
   {
      RebuildVisible = 0x01,
      IsEditable = 0x04,
      ShowTreeLines = 0x08,
      BuildingVisTree = 0x10,
      NamesOnly = 0x20,
   };

   /// Bits of a hit test.
   enum HitFlag : U32
   {
      OnIndent = 0x01,
      OnImage = 0x02,
      OnText = 0x04,
      OnRow = 0x08,
   };

   /// Where a drag would drop.
   enum DropPosition : S32
   {
      DropOnto = 0,
      DropAbove = 1,
      DropBelow = 2,
   };

   static constexpr U32 IconCount = 32;
   /// The class icon of anything the class table does not name.
   static constexpr S32 DefaultIcon = 29;
   /// Icon slots drawn for locked and hidden objects.
   static constexpr S32 LockedIcon = 14, HiddenIcon = 11;
   /// Pieces of the profile's bitmap array a row draws from.
   enum Glyph : S32
   {
      GlyphRowWidth = 0,
      GlyphLastChild = 1,
      GlyphChild = 2,
      GlyphExpandedTop = 3,
      GlyphExpandedBelow = 5,
      GlyphCollapsedTop = 7,
      GlyphCollapsedBelow = 9,
      GlyphLine = 11,
      GlyphHighlight = 12,
   };

   class Item
   {
   public:
      U32 mState = 0;
      S32 mId = 0;
      /// Depth in the visible tree, set while the visible list is built.
      U16 mTabLevel = 0;
      Item* mParent = nullptr;
      Item* mChild = nullptr;
      Item* mNext = nullptr;
      Item* mPrevious = nullptr;
      S32 mIcon = 0;
      /// The display text's width; -1 until it is measured in a font.
      S32 mTextWidth = -1;
      S8 mNormalImage = 0;
      S8 mExpandedImage = 0;
      /// Plain items only; owned.
      char* mText = nullptr;
      char* mValue = nullptr;
      /// Object items only; none once the object is deleted.
      SimObjectPtr<SimObject> mObject;

      bool isInspectorData() const { return (mState & InspectorData) != 0; }
      bool isSelected() const { return (mState & Selected) != 0; }
      /// A virtual parent, an object item of a set with members, or an item with a child.
      bool isParent() const;
      /// The object's flag for object items (false when the object is gone), else the state's.
      bool isExpanded() const;
      void setExpanded(bool expanded);
      /// The object of an object item as a set, or none.
      SimSet* getSet() const;

   private:
      friend class GuiTreeViewCtrl;
      /// The object this item is indexed under (the object's address when it was set).
      SimObject* mIndexedObject = nullptr;
      /// The visible build that listed this item last.
      U32 mVisibleBuild = 0;
   };

   // ---- fields ----
   S32 mTabSize = 16;
   S32 mTextOffset = 2;
   bool mFullRowSelect = false;
   S32 mItemHeight = 20;
   bool mDestroyOnSleep = true;
   bool mSupportMouseDragging = true;
   bool mMultipleSelections = true;
   bool mDeleteObjectAllowed = true;
   bool mDragToItemAllowed = true;
   S32 mRefreshRate = 30;

   GuiTreeViewCtrl();
   ~GuiTreeViewCtrl() override;

   // ---- the tree's own virtual operations, in their fixed order ----
   /// Builds an expanded set's missing member items; false when the item's object is gone (the item goes).
   virtual bool onVirtualParentBuild(Item* item, bool force = false);
   virtual bool onVirtualParentExpand(Item* item) { return true; }
   virtual bool onVirtualParentCollapse(Item* item) { return true; }
   /// "onSelect" and, for a non-parent, "onInspect", with the item or object id.
   virtual void onItemSelected(Item* item);
   /// A new unlinked item with the next id and the icon (DefaultIcon for 0).
   virtual Item* createItem(S32 icon);
   /// A plain item under parentId (0: a root); its id, or 0 for a bad parent.
   virtual S32 insertItem(S32 parentId, const char* text, const char* value = "", const char* className = "",
                          S8 normalImage = 0, S8 expandedImage = 0);
   /// An object item: the parent's last child, or the first root without one; none when the
   /// rebuild that follows freed it (under a parent whose object is gone).
   virtual Item* inspectObject(Item* parent, SimObject* object);
   /// The tree shows set as its root item.
   virtual void open(SimSet* set, bool okToEdit = true, bool namesOnly = false);
   /// The item and everything below it (object items delete their objects); id 0 empties the tree.
   virtual bool removeItem(S32 id);
   virtual void removeAllChildren(S32 id);
   /// Frees every item, deleting no object.
   virtual void destroyTree();
   /// Expanding also expands every ancestor.
   virtual bool setItemExpanded(S32 id, bool expand);
   virtual bool editItem(S32 id, const char* text, const char* value);
   virtual void moveItemUp(S32 id);
   virtual void moveItemDown(S32 id);
   /// Icon slots from ":"-separated texture names (the default list for none).
   virtual bool buildIconTable(const char* list);
   /// The text a row shows; valid until the next call.
   virtual const char* getDisplayText(const Item* item);
   /// Texts from the root down to the item, joined by delimiter; "" for a bad or object item.
   virtual const char* getTextToRoot(S32 id, const char* delimiter);

   // ---- rows (guiTreeViewRender.cpp) ----
   void buildVisibleTree(bool force = false);
   /// The item under a canvas point and the hit flags; none off the rows.
   Item* hitTest(const Point2F& point, U32& flags);
   /// Expands the item's ancestors and asks the scroll parent to show its row.
   bool scrollVisible(Item* item);

   // ---- selection (guiTreeViewSelection.cpp) ----
   void addSelection(S32 id);
   void removeSelection(S32 id);
   bool setItemSelected(S32 id, bool select);
   void clearSelection();
   void deleteSelection();
   void lockSelection(bool lock);

   // ---- lookups ----
   /// The live item of id, or none.
   Item* getItem(S32 id) const;
   /// The object item of lowest id whose (live) object has this id, or none.
   Item* findObjectItem(U32 objectId) const;
   Item* getFirstRootItem() const { return mRoot; }
   U32 getItemCount() const { return mItemCount; }
   /// One past the highest id ever given.
   S32 getNextId() const { return S32(mItems.size()) + 1; }
   S32 getSelectedItemId() const { return mSelectedItem; }
   const DynamicArray<Item*>& getVisibleItems() const { return mVisibleItems; }
   const DynamicArray<Item*>& getSelectedItems() const { return mSelectedItems; }
   const DynamicArray<S32>& getSelectedIds() const { return mSelected; }
   bool isEditable() const { return (mFlags & IsEditable) != 0; }
   const TextureRef& getIcon(U32 index) const { return mIconTable[index]; }
   S32 getDropPosition() const { return mDropPosition; }
   /// The class table's icon for a class name (DefaultIcon for none or another name).
   static S32 getClassIcon(const char* className);

   // ---- control operations ----
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTreeViewCtrl);

private:
   // ---- links (guiTreeViewCtrl.cpp) ----
   /// Appends item as parent's last child (a root at the chain's end for none).
   void appendChild(Item* parent, Item* item);
   /// Takes item out of its sibling chain; it keeps its children.
   void unlink(Item* item);
   /// Puts item directly after sibling, under sibling's parent.
   void linkAfter(Item* sibling, Item* item);
   /// Puts item as parent's first child.
   void linkFirstChild(Item* parent, Item* item);
   /// Puts item directly before sibling, under sibling's parent.
   void linkBefore(Item* sibling, Item* item);
   /// Frees item and its subtree; deleteObjects removes the objects of object items.
   void destroyItem(Item* item, bool deleteObjects);
   void destroyChildren(Item* item, bool deleteObjects);
   void setItemObject(Item* item, SimObject* object);
   void setItemText(Item* item, const char* text, const char* value);
   /// The cached display text width, measured now when a font is held.
   S32 textWidth(Item* item);
   /// Whether an item at or below top shows object.
   bool isShownBelow(const Item* top, const SimObject* object) const;
   /// The set of the nearest object item at or above item, or none.
   static SimSet* nearestSet(Item* item);
   /// Swaps item with its next sibling, following in the nearest object ancestor's set.
   void swapWithNext(Item* item);
   bool isBelow(const Item* item, const Item* ancestor) const;

   // ---- rows (guiTreeViewRender.cpp) ----
   void addToVisible(Item* item, U16 level, bool force);
   void syncSelectionToVisible();
   /// The piece of the profile's bitmap array, or none.
   const RectF* glyph(S32 index) const;
   S32 glyphCount() const;
   void drawGlyph(S32 index, Point2F at) const;
   /// The hovered row's item, or none (also for a row past the end of the list).
   Item* hoveredItem() const;
   void clearHoverMarks(Item* item) { if (item) item->mState &= ~(MouseOverBmp | MouseOverText); }
   /// The row's icon index (updated for object items) and the locked/hidden marks drawn at x.
   S32 rowIcon(Item* item, F32& x, F32 y);
   void renderDragFeedback(Point2F offset);

   // ---- selection (guiTreeViewSelection.cpp) ----
   /// Erases every entry of the selected-id list equal to either id.
   void eraseSelectedId(S32 id, S32 objectId);
   void reportId(const char* callback, S32 id);
   /// The id a callback names for item: its object's for object items.
   static S32 reportedId(const Item* item);
   void shiftSelect(S32 row);
   bool keyMove(Item* item, const GuiEvent& event);
   bool keyNavigate(Item* item, const GuiEvent& event);
   /// item becomes its parent's next sibling; its objects follow.
   void outdent(Item* item);
   /// item becomes its previous sibling's last child; its objects follow.
   void indent(Item* item);
   void selectOnly(Item* item);

   // ---- dragging (guiTreeViewDrag.cpp) ----
   /// The parent the drop would give dropped items (none at the root level).
   Item* dropParent(Item* target) const;
   /// Refused: onto or into the selection, from or to the root level, or orphaning an object.
   bool canDrop(Item* target) const;
   /// Moving item under newParent would take objects out of their group into no group.
   bool wouldOrphan(const Item* item, Item* newParent) const;
   /// Moves one dragged item; ref is the scroll target afterwards.
   void dropItem(Item* item, Item* target, Item*& reference);
   /// Follows a moved item in the sets.
   void moveObjects(Item* item, Item* oldParent, SimSet* oldSet);
   /// The objects below a plain item move from one set to the other.
   static void moveChildObjects(Item* item, SimSet* oldSet, SimSet* newSet);

   DynamicArray<Item*> mItems;
   U32 mItemCount = 0;
   Item* mRoot = nullptr;
   U32 mFlags = ShowTreeLines;
   TextureRef mIconTable[IconCount];
   /// Object items by the object they show (several items may show one).
   std::unordered_multimap<const SimObject*, Item*> mObjectItems;

   DynamicArray<Item*> mVisibleItems;
   F32 mMaxWidth = 0;
   S32 mRefreshCount = 0;
   U32 mBuildNumber = 0;
   char mDisplayText[512] = {};

   DynamicArray<Item*> mSelectedItems;
   DynamicArray<S32> mSelected;
   S32 mSelectedItem = 0;
   S32 mInstantGroup = 0;
   /// The last press on a parent hit its expand glyph (one flag for every tree).
   static bool smPressedOnGlyph;

   bool mDragging = false;
   S32 mCurrentDragCell = 0;
   S32 mDragHoverRow = -1;
   S32 mDropPosition = DropOnto;
   S32 mLastDropRow = -1;
};
