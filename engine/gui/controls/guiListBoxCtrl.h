// GuiListBoxCtrl: a list of text items with comments, colour swatches and
// single or multiple selection. See guiControls.h.
#pragma once

#include "core/dynamicArray.h"
#include "gui/core/guiControl.h"

/// Rows of item height from the top; an item is selected exactly when it is
/// in the selection list (most recently selected first).
class GuiListBoxCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   struct Item
   {
      StringTableEntry text;
      StringTableEntry comment;
      bool selected = false;
      /// The inserting code's own pointer; never used here.
      void* itemData = nullptr;
      ColorF color;
      bool hasColor = false;
   };

   bool mMultipleSelections = true;
   bool mFitParentWidth = true;

   GuiListBoxCtrl();
   ~GuiListBoxCtrl() override;

   // ---- the list box's own virtual operation ----
   /// Draws one item's text and comment in rect.
   virtual void onRenderItem(const RectF& rect, Item* item);

   /// Before index (at the end when index is not below the count, at the
   /// front when it is negative); the requested index, -1 without a text.
   S32 insertItem(S32 index, const char* text, void* itemData = nullptr);
   S32 insertItem(S32 index, const char* text, const ColorF& color, void* itemData = nullptr);
   /// Warns for an index outside the items; a selected item leaves the selection silently.
   void deleteItem(S32 index);
   void clearItems();
   /// Every selected item loses its mark; no callbacks.
   void clearSelection();
   /// Into the selection ("onSelect"); a single selection replaces the old one.
   void addSelection(Item* item, S32 index);
   /// Out of the selection ("onUnSelect"); nothing for an unselected item.
   void removeSelection(S32 index);
   /// -1 clears the selection; an index of an item selects it; others warn.
   void setCurSel(S32 index);
   /// Both ends brought onto the items; every item between them selected in order.
   void setCurSelRange(S32 start, S32 stop);
   /// Warns and answers "" outside the items.
   const char* getItemText(S32 index);
   /// Index of the first selected item in display order, -1 when none.
   S32 getSelectedItem() const;
   /// Indices of the selected items in display order.
   void getSelectedItems(DynamicArray<S32>& indices) const;
   /// First item whose text equals text (ignoring ASCII case unless caseSensitive); -1 when none or for "".
   S32 findItemText(const char* text, bool caseSensitive = false) const;
   /// Width from the parent or the widest text, height from the items; nothing while no font is held.
   void updateSize();
   bool isItemIndex(S32 index) const { return index >= 0 && index < S32(mItems.size()); }
   U32 getItemCount() const { return mItems.size(); }
   U32 getSelCount() const { return mSelectedItems.size(); }
   Item* getItem(U32 index) const { return mItems[index]; }
   F32 getItemHeight() const { return mItemSize.y; }

   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onMouseDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiListBoxCtrl);

private:
   /// Empties the selection, clearing the marks, without callbacks.
   void dropSelection();
   S32 indexOfItem(const Item* item) const { return mItems.indexOf(const_cast<Item*>(item)); }
   void reportItem(const char* callback, S32 index);
   S32 insertNewItem(S32 index, const char* text, const ColorF* color, void* itemData);
   void mouseDownMultiple(Item* item, S32 index, const GuiEvent& event);
   void mouseDownSingle(Item* item, S32 index, const GuiEvent& event);

   DynamicArray<Item*> mItems;
   DynamicArray<Item*> mSelectedItems;
   Point2F mItemSize{10, 20};
   /// The item of the previous click; forgotten when it is deleted.
   Item* mLastClickItem = nullptr;
};
