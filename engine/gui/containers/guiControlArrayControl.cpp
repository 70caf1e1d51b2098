/*
 * Places the children of two container controls whenever the container is resized or edited in the
 * inspector. The table first turns its column settings into offsets and widths, then walks the
 * children in order and gives each a position and a size from its index. The ring works out an
 * angle from the index and moves the children without sizing them. Neither keeps layout results,
 * so each pass starts again from the fields and the current child list.
 */
#include "gui/containers/guiControlArrayControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/platformVideo.h"

IMPLEMENT_CONOBJECT(GuiControlArrayControl);
IMPLEMENT_CONOBJECT(GuiRadialArrayCtrl);

// ---- table --------------------------------------------------------------------------------------

void GuiControlArrayControl::initPersistFields()
{
   Parent::initPersistFields();
   addField("colCount", TypeS32, Offset(mCols, GuiControlArrayControl));
   addField("colSizes", TypeS32Vector, Offset(mColumnSizes, GuiControlArrayControl));
   addField("rowSize", TypeS32, Offset(mRowSize, GuiControlArrayControl));
   addField("rowSpacing", TypeS32, Offset(mRowSpacing, GuiControlArrayControl));
   addField("colSpacing", TypeS32, Offset(mColSpacing, GuiControlArrayControl));
}

void GuiControlArrayControl::computeColumns(F32 width, S32 count, std::vector<S32>& offsets,
                                            std::vector<S32>& widths) const
{
   // The clamp also turns a negative count into 0, which leaves both vectors empty.
   count = std::max(0, std::min(count, mCols));
   offsets.assign(size_t(count), 0);
   widths.assign(size_t(count), 0);
   S32 x = 0;
   // With width 300, colSizes {100, -1, 50} and colSpacing 10, column 0 is 100 wide at 0, column 1
   // takes 190 at 110, and column 2 rests at 300 with width 0.
   for (S32 c = 0; c < count; ++c)
   {
      offsets[c] = x;
      const S32 given = U32(c) < mColumnSizes.size() ? mColumnSizes[U32(c)] : 0;
      if (given == -1)
      {
         widths[c] = S32(width - F32(x));
         // The columns after it rest at its far edge.
         for (S32 rest = c + 1; rest < count; ++rest)
            offsets[rest] = x + widths[c];
         return;
      }
      widths[c] = given;
      x += given + mColSpacing;
   }
}

void GuiControlArrayControl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   if (mCols < 1 || empty())
      return;
   // Only the columns that hold a child are needed (colCount may be far larger).
   std::vector<S32> offsets, widths;
   // A child's column number never exceeds its index, so the shortened vectors still hold an entry
   // for each column looked up below.
   computeColumns(newExtent.x, S32(std::min<U32>(U32(mCols), size())), offsets, widths);
   S32 runningY = 0;
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      const S32 column = S32(i) % mCols, row = S32(i) / mCols;
      const F32 x = F32(offsets[column]), w = F32(widths[column]);
      if (mRowSize != -1)
      {
         child->resize({x, F32(row * (mRowSize + mRowSpacing))}, {w, F32(mRowSize)});
         continue;
      }
      child->resize({x, F32(runningY)}, {w, F32(S32(child->getHeight()))});
      const S32 step = S32(child->getHeight()) + mRowSpacing;
      runningY = row == 0 ? step : runningY + step;
   }
}

void GuiControlArrayControl::inspectPostApply()
{
   Parent::inspectPostApply();
   resize(mPosition, mExtent);
}

// ---- ring ---------------------------------------------------------------------------------------

void GuiRadialArrayCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("angle", TypeF32, Offset(mAngle, GuiRadialArrayCtrl));
   addField("scale", TypeS32, Offset(mScale, GuiRadialArrayCtrl));
}

void GuiRadialArrayCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   const U32 n = size();
   if (n == 0)
      return;
   constexpr F64 DegreesToRadians = 0.017453292519943295;
   // Centres the fan on straight up: three children 30 degrees apart start at -30 and stand at
   // -30, 0 and 30. A single child starts at 0.
   const F32 start = mAngle * (1.0f - F32(n)) / 2.0f;
   const F32 radius = F32(mScale) * Video::getResolutionScale();
   for (U32 i = 0; i < n; ++i)
   {
      GuiControl* child = childAt(i);
      const F64 a = F64(F32(i) * mAngle + start) * DegreesToRadians;
      const Point2F half = child->getExtent() * 0.5f;
      // y grows downwards, so the negated cosine puts angle 0 above the centre. Subtracting half
      // the extent puts the child's middle, not its corner, on the circle.
      child->setPosition({F32(radius * std::sin(a) + newExtent.x / 2 - half.x),
                          F32(-radius * std::cos(a) + newExtent.y / 2 - half.y)});
   }
}

void GuiRadialArrayCtrl::addObject(SimObject* object)
{
   // A new child changes the starting angle of all the others, so the whole ring is laid out
   // again.
   Parent::addObject(object);
   resize(mPosition, mExtent);
}

void GuiRadialArrayCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   resize(mPosition, mExtent);
}
