// GuiArrayCtrl: the base of controls that show a grid of equal cells.
#pragma once

#include "core/resourceRef.h"
#include "dgl/gFont.h"
#include "gui/core/guiControl.h"

/// Cell (c, r) lies at (header x + c x cell width, header y + r x cell
/// height) in local coordinates. The grid draws in its parent's frame: the
/// headers stay at the parent's top and left edges while the cells scroll.
class GuiArrayCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// x: width of the row-header column; y: height of the column-header row.
   Point2F mHeaderDim{0, 0};
   /// Columns (x) and rows (y).
   Point2F mSize{5, 30};
   Point2F mCellSize{80, 30};
   /// (-1, -1) when none.
   Point2I mSelectedCell{-1, -1};
   Point2I mMouseOverCell{-1, -1};
   /// The profile's font, held while awake.
   ResourceRef<GFont> mFont;

   GuiArrayCtrl();

   // ---- the grid's own virtual operations, in their fixed order ----
   /// Calls the script "onSelect" (column, row), then runs `Command`.
   virtual void onCellSelected(Point2I cell);
   virtual void onCellHighlighted(Point2I cell) {}
   /// Stores the grid size and sizes the control to the grid and headers.
   virtual void setSize(Point2F size);
   virtual void onRenderColumnHeaders(Point2F offset, Point2F parentOffset, Point2F headerDim);
   virtual void onRenderRowHeader(Point2F offset, Point2F parentOffset, Point2F headerDim, Point2I cell);
   virtual void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver);

   /// Selects a cell on the grid (scrolled into view, reported); anything
   /// else clears the selection silently and answers false.
   bool setSelectedCell(Point2I cell);
   Point2I getSelectedCell() const { return mSelectedCell; }
   /// Asks a scroll-control parent to show the cell.
   void scrollCellVisible(Point2I cell);
   /// The cell under a canvas point, each coordinate -1 off the grid's side;
   /// columns and rows beyond the grid are not limited here.
   Point2I cellAt(const Point2F& canvasPoint);
   bool isOnGrid(Point2I cell) const;

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override { onMouseMove(event); }
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   DECLARE_CONOBJECT(GuiArrayCtrl);

protected:
   /// The cell's rectangle in local coordinates.
   void setCellUpdate(Point2I cell);
   /// Active, awake and visible: the mouse and keys do something.
   bool isResponsive() const { return mActive && mAwake && mVisible; }
};
