// GuiTextListCtrl: the list of text rows with script ids and tab-separated
// columns. See guiControls.h.
#pragma once

#include "console/consoleTypes.h"
#include "gui/containers/guiArrayCtrl.h"

/// A one-column grid: cell (0, r) is row r. The selected row is the second
/// coordinate of the selected cell.
class GuiTextListCtrl : public GuiArrayCtrl
{
   typedef GuiArrayCtrl Parent;

public:
   struct Row
   {
      /// Owned copy; tabs separate the columns.
      char* text;
      /// Chosen by the script, not unique: lookups take the first row with it.
      S32 id;
      /// An inactive row draws in fontColorNA and cannot stay selected.
      bool active;
      /// getRowWidth in the current font, kept so that a change measures one row only.
      F32 width;
   };

   // ---- fields ----
   bool mEnumerate = false;
   bool mResizeCell = true;
   /// Pixel offset of each column; a negative one hides its column.
   S32Vector mColumnOffsets;
   bool mFitParentWidth = true;
   bool mClipColumnText = false;

   GuiTextListCtrl();
   ~GuiTextListCtrl() override;

   // ---- the text list's own virtual operations, in their fixed order ----
   virtual void setCellSize(const Point2F& size) { mCellSize = size; }
   virtual Point2F getCellSize() const { return mCellSize; }
   virtual void addEntry(S32 id, const char* text);
   /// Before position index: past the end appends, a negative index inserts at the front.
   virtual void insertEntry(S32 id, const char* text, S32 index);
   /// Out-of-range indices are ignored; a removal clears the selection.
   virtual void removeEntry(S32 index);
   /// By the column's text, ignoring ASCII case; the selection keeps its index.
   virtual void sort(S32 column, bool increasing = true);
   /// By the column read as a number (0 when it is none).
   virtual void sortNumerical(S32 column, bool increasing = true);

   /// Every row goes; no selection and no row under the mouse.
   void clear();
   /// The first row with id; an inactive selected row loses the selection.
   void setRowActive(S32 id, bool active);
   /// Replaces the first row's text with id, or appends a row.
   void setEntry(S32 id, const char* text);
   /// First match, -1 when none.
   S32 findEntryById(S32 id) const;
   /// The first row whose whole text equals text, ignoring case; -1 when none.
   S32 findEntryByText(const char* text) const;
   /// -1 when no row is selected.
   S32 getSelectedId() const;
   S32 getSelectedRow() const { return mSelectedCell.y; }
   /// Selects row index (reported); any other index clears the selection silently.
   void setSelectedRow(S32 index) { setSelectedCell({0, index}); }
   void clearSelection() { mSelectedCell = {-1, -1}; }
   bool isEntryActive(S32 id) const;
   void removeEntryById(S32 id);
   /// The widest column end (offset + text width) over the shown columns, at least 1.
   F32 getRowWidth(const Row& row);
   U32 getRowCount() const { return mList.size(); }
   const Row& getRow(U32 index) const { return mList[index]; }
   bool isRowIndex(S32 index) const { return index >= 0 && index < S32(mList.size()); }

   void onRemove() override;
   bool onWake() override;
   void onStaticModified(const char* slotName) override;
   /// The selected row's text; none without a selection.
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   bool onKeyDown(const GuiEvent& event) override;
   /// "onSelect" (id, text), then `Command`.
   void onCellSelected(Point2I cell) override;
   /// Cell size from the widest row (or the scroll parent's width) and the font, then the control's size.
   void setSize(Point2F size) override;
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTextListCtrl);

protected:
   /// Draws the row's columns at offset in the current modulation colour.
   void renderColumns(Point2F offset, const char* text);

   DynamicArray<Row> mList;

private:
   /// Every row measured again (a new font or new columns).
   void measureAllRows();
   /// The row's width, when a font is held; the widest row follows.
   void measureRow(Row& row);
   /// A row goes: the widest is searched again when it was that row.
   void forgetRowWidth(const Row& row);
   void resizeToRows() { setSize({1, F32(mList.size())}); }

   F32 mWidestRow = 1;
   /// The widest row must be searched among the kept widths.
   bool mWidestStale = false;
};
