// GuiGridCtrl: lays its visible children out in equal cells.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

enum GuiGridCellOrder : S32
{
   CellOrderLeftToRightTopToBottom = 0,
   CellOrderTopToBottomLeftToRight = 1,
};

/// A fixed grid shares the control's extent among its cells; with a
/// negative `gridSize`.y (or .x) the rows (or columns) grow with the
/// children and the control grows to fit them. Every layout rescales
/// `border`, `cellPadding` and `cellSpacing` with the control's change of
/// size and recomputes `cellSize`. Hidden children keep their places and
/// take no cell.
class GuiGridCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The cell count along a growing axis.
   static constexpr S32 GrowingCells = 4096;

   Point2F mGridSize{4, 4};
   Point2F mCellSize{32, 32};
   Point2F mBorder{0, 0};
   Point2F mCellPadding{0, 0};
   Point2F mCellSpacing{0, 0};
   S32 mCellOrder = CellOrderLeftToRightTopToBottom;
   StringTableEntry mBackgroundImageName;
   ColorI mBackgroundColor{255, 255, 255, 255};
   S32 mBackgroundTileMode = 0;
   StringTableEntry mCellBackgroundImageName;
   ColorI mCellBackgroundColor{255, 255, 255, 255};
   TextureRef mBackgroundTexture;
   TextureRef mCellBackgroundTexture;

   GuiGridCtrl();

   /// Lays the grid out again at its current position and extent.
   void refreshGrid() { resize(mPosition, mExtent); }

   void inspectPostApply() override;
   bool onWake() override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiGridCtrl);

private:
   /// The cell counts of the last layout.
   S32 mColumns = 4, mRows = 4;

   /// The distance from one cell's corner to the next one's.
   Point2F cellStep() const;
   void placeChildren();
};
