/*
 * Lays out visible children in equal cells and draws a backdrop for the whole grid and for each
 * cell. The work happens in resize: it rescales the spacing metrics, recomputes the cell size,
 * lengthens the control along a growing axis and finally has placeChildren position the children.
 * Waking, adding or removing a child and inspector edits go through refreshGrid, a resize to the
 * current extent, so the scale is 1 and the metrics keep their values. mGridSize is the requested
 * shape, while mColumns and mRows hold the counts of the last layout; placeChildren reads those
 * and mCellSize, so they must be set before it runs.
 */
#include "gui/containers/guiGridCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/containers/guiBackground.h"
#include "gui/containers/guiPanCtrl.h"
#include "gui/containers/guiScrollCtrl.h"

IMPLEMENT_CONOBJECT(GuiGridCtrl);

namespace
{
const EnumTable::Enums CellOrderEnums[] = {
   {CellOrderLeftToRightTopToBottom, "LeftToRight_TopToBottom"},
   {CellOrderTopToBottomLeftToRight, "TopToBottom_LeftToRight"},
};
// The count passed here must match the number of entries in CellOrderEnums.
EnumTable gCellOrderTable(2, CellOrderEnums);

Point2F scaled(const Point2F& p, F32 sx, F32 sy) { return {p.x * sx, p.y * sy}; }

/// One component: 0 x, 1 y.
F32& axis(Point2F& p, S32 which) { return which ? p.y : p.x; }
F32 axis(const Point2F& p, S32 which) { return which ? p.y : p.x; }

/// A cell count from a gridSize component: at least one.
S32 cellCount(F32 value) { return std::max(1, S32(value)); }

/// The content size of one cell along an axis of total length.
F32 cellLength(F32 total, S32 cells, F32 border, F32 spacing, F32 padding)
{
   // Border is taken at both ends, spacing only between cells and padding on both sides of each
   // cell. A total of 200 with 4 cells, border 10, spacing 4 and padding 2 leaves 152, so 38 per
   // cell.
   return (total - 2 * border - F32(cells - 1) * spacing - 2 * F32(cells) * padding) / F32(cells);
}

/// The length of u used cells along an axis.
F32 usedLength(S32 u, F32 border, F32 spacing, F32 padding, F32 cell)
{
   // The inverse of cellLength: 4 cells of 38 with border 10, spacing 4 and padding 2 need 16 + 12
   // + 20 + 152 = 200.
   return 2 * F32(u) * padding + F32(u - 1) * spacing + 2 * border + F32(u) * cell;
}
} // namespace

GuiGridCtrl::GuiGridCtrl() : mBackgroundImageName(StringTable::EmptyString), mCellBackgroundImageName(StringTable::EmptyString) {}

void GuiGridCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("gridSize", TypePoint2F, Offset(mGridSize, GuiGridCtrl));
   addField("cellSize", TypePoint2F, Offset(mCellSize, GuiGridCtrl));
   addField("border", TypePoint2F, Offset(mBorder, GuiGridCtrl));
   addField("cellPadding", TypePoint2F, Offset(mCellPadding, GuiGridCtrl));
   addField("cellSpacing", TypePoint2F, Offset(mCellSpacing, GuiGridCtrl));
   addField("cellOrder", TypeEnum, Offset(mCellOrder, GuiGridCtrl), 1, &gCellOrderTable);
   addProtectedField("backgroundImage", TypeFilename, Offset(mBackgroundImageName, GuiGridCtrl),
                     &setGuiImageField<GuiGridCtrl, &GuiGridCtrl::mBackgroundImageName, &GuiGridCtrl::mBackgroundTexture>,
                     &AbstractClassRep::defaultGetData);
   addField("backgroundColor", TypeColorI, Offset(mBackgroundColor, GuiGridCtrl));
   addField("backgroundTileMode", TypeEnum, Offset(mBackgroundTileMode, GuiGridCtrl), 1, &gGuiBackgroundTileModeTable);
   addProtectedField(
      "cellBackgroundImage", TypeFilename, Offset(mCellBackgroundImageName, GuiGridCtrl),
      &setGuiImageField<GuiGridCtrl, &GuiGridCtrl::mCellBackgroundImageName, &GuiGridCtrl::mCellBackgroundTexture>,
      &AbstractClassRep::defaultGetData);
   addField("cellBackgroundColor", TypeColorI, Offset(mCellBackgroundColor, GuiGridCtrl));
}

void GuiGridCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   refreshGrid();
}

bool GuiGridCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   refreshGrid();
   return true;
}

void GuiGridCtrl::addObject(SimObject* object)
{
   Parent::addObject(object);
   // Must follow the parent's call, so that the new child is already counted and placed.
   refreshGrid();
}

void GuiGridCtrl::removeObject(SimObject* object)
{
   Parent::removeObject(object);
   // With the child gone from the list, later children move up into the freed cell.
   refreshGrid();
}

Point2F GuiGridCtrl::cellStep() const
{
   return {2 * mCellPadding.x + mCellSpacing.x + mCellSize.x, 2 * mCellPadding.y + mCellSpacing.y + mCellSize.y};
}

void GuiGridCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The ratios need the old mExtent, so they are taken before Parent::resize replaces it. An old
   // extent of zero has no ratio, and the metrics are then left unscaled.
   const F32 sx = mExtent.x > 0 ? newExtent.x / mExtent.x : 1;
   const F32 sy = mExtent.y > 0 ? newExtent.y / mExtent.y : 1;
   S32 visible = 0;
   for (U32 i = 0; i < size(); ++i)
      if (childAt(i)->isVisible())
         ++visible;
   const Point2F& g = mGridSize;
   Point2F extent = newExtent;
   auto rescale = [&](F32 x, F32 y) {
      mBorder = scaled(mBorder, x, y);
      mCellPadding = scaled(mCellPadding, x, y);
      mCellSpacing = scaled(mCellSpacing, x, y);
   };
   // One axis keeps a fixed count of cells, the other grows with the children.
   auto growAlong = [&](S32 fixed, F32 scale) {
      const S32 other = 1 - fixed;
      const S32 cells = cellCount(axis(g, fixed));
      (fixed ? mRows : mColumns) = cells;
      (fixed ? mColumns : mRows) = GrowingCells;
      // Both axes use the fixed axis's ratio, because the other extent is a result of this layout
      // and not an input to it.
      rescale(scale, scale);
      const F32 length = cellLength(axis(newExtent, fixed), cells, axis(mBorder, fixed), axis(mCellSpacing, fixed),
                                    axis(mCellPadding, fixed));
      // The cell keeps its aspect ratio; a cell of no length has none to keep.
      if (axis(mCellSize, fixed) != 0)
         axis(mCellSize, other) *= length / axis(mCellSize, fixed);
      axis(mCellSize, fixed) = length;
      // Rounds up to whole lines: 10 visible children on 4 columns give S32(13 / 4) = 3 rows.
      const S32 used = S32((F32(visible) + axis(g, fixed) - 1) / axis(g, fixed));
      axis(extent, other) = usedLength(used, axis(mBorder, other), axis(mCellSpacing, other),
                                       axis(mCellPadding, other), axis(mCellSize, other));
   };
   if (g.x > 0 && g.y < 0)
      growAlong(0, sx);
   else if (g.x < 0 && g.y > 0)
      growAlong(1, sy);
   else
   {
      // Zero components and a grid with both components negative also end up here, and cellCount
      // turns each such component into one cell.
      mColumns = cellCount(g.x);
      mRows = cellCount(g.y);
      rescale(sx, sy);
      mCellSize = {cellLength(newExtent.x, mColumns, mBorder.x, mCellSpacing.x, mCellPadding.x),
                   cellLength(newExtent.y, mRows, mBorder.y, mCellSpacing.y, mCellPadding.y)};
   }
   // Inside a pan or scroll control the grid covers at least the visible area. Cell sizes are
   // already settled, so the extra room stays empty instead of stretching the cells.
   Point2F minimum{0, 0};
   if (GuiPanCtrl* pan = dynamic_cast<GuiPanCtrl*>(getParent()))
      minimum = pan->getInteriorExtent();
   else if (GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent()))
      minimum = scroll->getContentExtent();
   extent = {std::max(extent.x, minimum.x), std::max(extent.y, minimum.y)};
   Parent::resize(newPosition, extent);
   placeChildren();
}

void GuiGridCtrl::placeChildren()
{
   const Point2F start{mBorder.x + mCellPadding.x, mBorder.y + mCellPadding.y};
   const Point2F step = cellStep();
   S32 c = 0, r = 0;
   // With 4 columns in left-to-right order the sixth visible child lands in column 1, row 1,
   // counted from 0.
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      if (!child->isVisible())
         continue;
      child->resize({start.x + F32(c) * step.x, start.y + F32(r) * step.y}, mCellSize);
      // A full grid stops the cursor: the rest pile up at the start of the line after it.
      if (mCellOrder == CellOrderTopToBottomLeftToRight)
      {
         if (c < mColumns && ++r >= mRows)
         {
            r = 0;
            ++c;
         }
      }
      else if (r < mRows && ++c >= mColumns)
      {
         c = 0;
         ++r;
      }
   }
}

void GuiGridCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   drawGuiBackground(mBackgroundTexture.getObject(), {offset, mExtent}, mBackgroundTileMode, mBorder,
                     mBackgroundColor);
   const Point2F step = cellStep();
   // A positive step also protects the division in count below.
   if (mCellBackgroundColor.alpha != 0 && mCellSize.x > 0 && mCellSize.y > 0 && step.x > 0 && step.y > 0)
   {
      auto count = [](F32 gridValue, F32 length, F32 border, F32 stepLength) {
         // A growing axis derives its count from the extent, rounding up: length 200, border 10
         // and step 46 give S32(225 / 46) = 4.
         return gridValue > 0 ? S32(gridValue) : S32((length - 2 * border + stepLength - 1) / stepLength);
      };
      const S32 columns = count(mGridSize.x, mExtent.x, mBorder.x, step.x);
      const S32 rows = count(mGridSize.y, mExtent.y, mBorder.y, step.y);
      const Point2F cell{2 * mCellPadding.x + mCellSize.x, 2 * mCellPadding.y + mCellSize.y};
      TextureObject* texture = mCellBackgroundTexture.getObject();
      // Cells that start beyond the control would be clipped away: they are not drawn.
      for (S32 i = 0; i < columns && mBorder.x + F32(i) * step.x < mExtent.x; ++i)
         for (S32 j = 0; j < rows && mBorder.y + F32(j) * step.y < mExtent.y; ++j)
         {
            // The rectangle includes the padding, so it starts one padding before the child's
            // corner. Cells without a child are painted too.
            const RectF rect{{offset.x + mBorder.x + F32(i) * step.x, offset.y + mBorder.y + F32(j) * step.y}, cell};
            if (texture)
               drawTintedBitmap(texture, rect, 0, mCellBackgroundColor);
            else
               GSurface::fillRect(rect, mCellBackgroundColor);
         }
   }
   renderChildControls(offset, updateRect);
}

// Scripts call this after writing fields such as gridSize or border, which are registered without
// a setter that would redo the layout.
ConsoleMethod(GuiGridCtrl, refreshGrid, void, 2, 2, "") { object->refreshGrid(); }
