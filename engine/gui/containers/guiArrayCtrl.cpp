/*
 * Shows a grid of equally sized cells with optional column and row headers, and handles its mouse
 * and keyboard input. Mouse handlers turn canvas points into cells through cellAt and check them
 * with isOnGrid before acting. Clicks and navigation keys both change the selection through
 * setSelectedCell, which stores the cell, scrolls it into view, tells the script and asks for a
 * redraw. onRender reads the selected and hovered cells, where (-1, -1) stands for none, and draws
 * only what meets the update rectangle.
 */
#include "gui/containers/guiArrayCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"

IMPLEMENT_CONOBJECT(GuiArrayCtrl);

namespace
{
constexpr U8 KeyPageDown = 11, KeyPageUp = 12, KeyEnd = 13, KeyHome = 14;
constexpr U8 KeyLeft = 15, KeyUp = 16, KeyRight = 17, KeyDown = 18;

/// One coordinate of the cell under a local point; -1 left of (above) the
/// grid, and for cells of no size.
S32 cellIndex(F32 local, F32 cellLength)
{
   // The sign is tested first because the cast truncates towards zero: -0.5 would otherwise land
   // in cell 0. There is no upper limit here, so callers still need isOnGrid. A point at 45 with
   // cells of 20 gives 2.
   if (local < 0 || cellLength <= 0)
      return -1;
   return S32(local / cellLength);
}
} // namespace

GuiArrayCtrl::GuiArrayCtrl() { mActive = true; }

bool GuiArrayCtrl::isOnGrid(Point2I cell) const
{
   // mSize holds floats; a fractional count is cut down, so a width of 2.5 allows columns 0 and 1.
   return cell.x >= 0 && cell.x < S32(mSize.x) && cell.y >= 0 && cell.y < S32(mSize.y);
}

Point2I GuiArrayCtrl::cellAt(const Point2F& canvasPoint)
{
   // Taking off the header size puts the origin at the first cell, so a point over a header
   // becomes negative and yields -1.
   const Point2F local = globalToLocalCoord(canvasPoint) - mHeaderDim;
   return {cellIndex(local.x, mCellSize.x), cellIndex(local.y, mCellSize.y)};
}

void GuiArrayCtrl::setCellUpdate(Point2I cell)
{
   setUpdateRegion({mHeaderDim.x + F32(cell.x) * mCellSize.x, mHeaderDim.y + F32(cell.y) * mCellSize.y}, mCellSize);
}

// ---- selection -------------------------------------------------------------------------------

void GuiArrayCtrl::onCellSelected(Point2I cell)
{
   char column[32], row[32];
   dSprintf(column, sizeof(column), "%g", F64(cell.x));
   dSprintf(row, sizeof(row), "%g", F64(cell.y));
   Con::executef(this, 3, "onSelect", column, row);
   runCommand(mConsoleCommand);
}

bool GuiArrayCtrl::setSelectedCell(Point2I cell)
{
   // An off-grid cell clears the selection and returns false, without scrolling or calling the
   // script. This is also what Home and End lead to on an empty grid.
   if (!isOnGrid(cell))
   {
      mSelectedCell = {-1, -1};
      return false;
   }
   // Stored before the callback, so a script that asks for the selection in onSelect sees the new
   // cell. Selecting the same cell again runs the callback and the command again.
   mSelectedCell = cell;
   scrollCellVisible(cell);
   onCellSelected(cell);
   setUpdate();
   return true;
}

void GuiArrayCtrl::scrollCellVisible(Point2I cell)
{
   // Only a direct parent that is a scroll control is scrolled; under another parent, or none,
   // this does nothing.
   GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   if (!scroll || cell.x < 0 || cell.y < 0)
      return;
   RectF rect{{mCellSize.x * F32(cell.x), mCellSize.y * F32(cell.y)}, mCellSize};
   scroll->scrollRectVisible(rect);
}

void GuiArrayCtrl::setSize(Point2F size)
{
   mSize = size;
   // The control's extent follows from its contents: 10 columns of 20 with a row header of 30 make
   // it 230 wide.
   resize(mPosition, {mCellSize.x * size.x + mHeaderDim.x, mCellSize.y * size.y + mHeaderDim.y});
}

// ---- wake and sleep ---------------------------------------------------------------------------

bool GuiArrayCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (mProfile)
      mFont = mProfile->mFont;
   return true;
}

void GuiArrayCtrl::onSleep()
{
   Parent::onSleep();
   // Drops the font reference taken in onWake, so a sleeping control does not hold the font.
   mFont = ResourceRef<GFont>();
}

// ---- drawing ----------------------------------------------------------------------------------

void GuiArrayCtrl::onRenderColumnHeaders(Point2F offset, Point2F parentOffset, Point2F headerDim)
{
   if (!mProfile || mProfile->mBorder == 0)
      return;
   // The vertical position comes from the parent, so the bar stays at the top of the view while
   // the cells scroll beneath it.
   GSurface::fillRect({{offset.x + headerDim.x, parentOffset.y}, {mExtent.x - headerDim.x, headerDim.y}},
                      mProfile->mBorderColor);
}

void GuiArrayCtrl::onRenderRowHeader(Point2F offset, Point2F parentOffset, Point2F headerDim, Point2I cell)
{
   const ColorI color = (cell.x % 2) ? ColorI{255, 0, 0, 255} : ColorI{0, 255, 0, 255};
   GSurface::fillRect({{parentOffset.x, offset.y}, {headerDim.x, mCellSize.y}}, color);
}

void GuiArrayCtrl::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   // Selection takes precedence over hovering. Other cells get a pattern from the parity of their
   // indices: (0, 0) is black, (1, 0) magenta and (1, 1) yellow.
   ColorI color;
   if (selected)
      color = {255, 0, 0, 255};
   else if (mouseOver)
      color = {0, 0, 255, 255};
   else
      color = {U8(255 * (cell.x % 2)), U8(255 * (cell.y % 2)), U8(255 * ((cell.x + cell.y) % 2)), 255};
   GSurface::fillRect({offset, mCellSize}, color);
}

void GuiArrayCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   GuiControl* parent = getParent();
   if (!parent)
      return;
   const Point2F parentOffset = parent->getScreenPosition();
   const RectF& u = updateRect;
   RectF clip = u;
   if (mHeaderDim.y > 0)
   {
      const RectF header =
         guiIntersect({{parentOffset.x + mHeaderDim.x, parentOffset.y}, {u.extent.x, mHeaderDim.y}}, clip);
      if (guiHasArea(header))
      {
         GSurface::setClipRect(guiClipRect(header));
         onRenderColumnHeaders(offset, parentOffset, mHeaderDim);
         // Cuts off cells that have scrolled up under the column header. For a header at y = 100
         // with height 20, the clip starts at 119, sharing the header's last pixel row.
         clip.point.y = header.point.y + header.extent.y - 1;
      }
   }
   offset.y += mHeaderDim.y;
   // The row headers lie left of the cells' clip, so they keep the clip from before it narrows.
   const RectF rowHeaderClip = clip;
   if (mHeaderDim.x > 0)
   {
      clip.point.x = std::max(clip.point.x, parentOffset.x + mHeaderDim.x);
      offset.x += mHeaderDim.x;
   }
   const S32 rows = S32(mSize.y), columns = S32(mSize.x);
   const F32 w = mCellSize.x, h = mCellSize.y;
   for (S32 r = 0; r < rows; ++r)
   {
      // Rows above the update area are skipped and the first one below it ends the loop. With rows
      // of 20 starting at 0 and an update area from 50 to 90, rows 2 to 4 are drawn. Columns work
      // the same way.
      if (offset.y + F32(r + 1) * h < u.point.y)
         continue;
      if (offset.y + F32(r) * h >= u.point.y + u.extent.y)
         break;
      const F32 y = offset.y + F32(r) * h;
      if (mHeaderDim.x > 0)
      {
         const RectF header = guiIntersect({{parentOffset.x, y}, {mHeaderDim.x, h}}, rowHeaderClip);
         if (guiHasArea(header))
         {
            GSurface::setClipRect(guiClipRect(header));
            onRenderRowHeader({0, y}, {parentOffset.x, y}, mHeaderDim, {0, r});
         }
      }
      for (S32 c = 0; c < columns; ++c)
      {
         if (offset.x + F32(c + 1) * w < u.point.x)
            continue;
         if (offset.x + F32(c) * w >= u.point.x + u.extent.x)
            break;
         const F32 x = offset.x + F32(c) * w;
         const RectF cellClip = guiIntersect({{x, y}, mCellSize}, clip);
         if (!guiHasArea(cellClip))
            continue;
         // Each cell gets its own clip, so its drawing cannot spill over neighbours or headers.
         GSurface::setClipRect(guiClipRect(cellClip));
         const Point2I cell{c, r};
         onRenderCell({x, y}, cell, cell == mSelectedCell, cell == mMouseOverCell);
      }
   }
}

// ---- mouse ------------------------------------------------------------------------------------

void GuiArrayCtrl::onMouseDown(const GuiEvent& event)
{
   if (!isResponsive())
      return;
   const Point2I cell = cellAt(event.mousePoint);
   if (!isOnGrid(cell))
      return;
   // Remembered so that the alternative command runs only when the repeated click hit the cell
   // already selected. The comparison comes after setSelectedCell, so it also fails if the script
   // moved the selection elsewhere meanwhile.
   const Point2I before = mSelectedCell;
   setSelectedCell(cell);
   if (event.mouseClickCount > 1 && before == mSelectedCell && mAltConsoleCommand[0])
      Con::evaluate(mAltConsoleCommand, false);
}

void GuiArrayCtrl::onMouseMove(const GuiEvent& event)
{
   const Point2I cell = cellAt(event.mousePoint);
   // Only a change of cell asks for repainting, of the cell left and the cell entered. The
   // highlight callback below runs on every move, even within one cell.
   if (!(cell == mMouseOverCell))
   {
      if (mMouseOverCell.x != -1)
         setCellUpdate(mMouseOverCell);
      if (isOnGrid(cell))
      {
         setCellUpdate(cell);
         mMouseOverCell = cell;
      }
      else
         mMouseOverCell = {-1, -1};
   }
   onCellHighlighted(mMouseOverCell);
}

void GuiArrayCtrl::onMouseEnter(const GuiEvent& event)
{
   const Point2I cell = cellAt(event.mousePoint);
   if (!isOnGrid(cell))
      return;
   mMouseOverCell = cell;
   setCellUpdate(cell);
   onCellHighlighted(cell);
}

void GuiArrayCtrl::onMouseLeave(const GuiEvent& event)
{
   setCellUpdate(mMouseOverCell);
   mMouseOverCell = {-1, -1};
   onCellHighlighted(mMouseOverCell);
}

void GuiArrayCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (!isResponsive())
      return;
   Parent::onRightMouseDown(event);
   const Point2I cell = cellAt(event.mousePoint);
   if (!isOnGrid(cell))
      return;
   // The script receives column, row and the canvas point, the last as one string of two numbers.
   // The selection is not changed.
   char column[16], row[16], point[64];
   dSprintf(column, sizeof(column), "%d", cell.x);
   dSprintf(row, sizeof(row), "%d", cell.y);
   dSprintf(point, sizeof(point), "%g %g", F64(event.mousePoint.x), F64(event.mousePoint.y));
   Con::executef(this, 4, "onRightMouseDown", column, row, point);
}

// ---- keys -------------------------------------------------------------------------------------

bool GuiArrayCtrl::onKeyDown(const GuiEvent& event)
{
   // A hidden, inactive or sleeping control reports the key as handled without acting on it.
   if (!mVisible || !mActive || !mAwake)
      return true;
   S32 page = 1;
   if (GuiControl* parent = getParent(); parent && mCellSize.y > 0)
      page = std::max(page, S32(parent->getHeight() / mCellSize.y - 1));
   Point2I move{0, 0};
   switch (event.keyCode)
   {
   case KeyPageDown: move = {0, page}; break;
   case KeyPageUp: move = {0, -page}; break;
   case KeyEnd: setSelectedCell({0, S32(mSize.y) - 1}); return true;
   case KeyHome: setSelectedCell({0, 0}); return true;
   case KeyLeft: move = {-1, 0}; break;
   case KeyUp: move = {0, -1}; break;
   case KeyRight: move = {1, 0}; break;
   case KeyDown: move = {0, 1}; break;
   default: return Parent::onKeyDown(event);
   }
   const S32 columns = S32(mSize.x), rows = S32(mSize.y);
   // Besides having nothing to select, an empty grid would give std::clamp an upper bound below
   // its lower one, which is undefined.
   if (columns < 1 || rows < 1)
      return true;
   Point2I target{0, 0};
   // With nothing selected, any movement key selects (0, 0). Otherwise the move stops at the edge:
   // from row 3 of 10, a page of 9 ends at row 9.
   if (mSelectedCell.x != -1 && mSelectedCell.y != -1)
      target = {std::clamp(mSelectedCell.x + move.x, 0, columns - 1), std::clamp(mSelectedCell.y + move.y, 0, rows - 1)};
   setSelectedCell(target);
   return true;
}
