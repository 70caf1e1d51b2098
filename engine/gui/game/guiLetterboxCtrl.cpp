/*
 * Fits a control to a fixed width-to-height ratio on both routes by which its size changes. A
 * direct resize goes through fitRequest, which keeps one side of the request and derives the
 * other. A parent resize moves the leading side by the control's sizing rule, derives the other
 * side and then centres. The mode picks the leading side; in "either" the shape of the request or
 * of the parent decides. An aspect not above 0 hands both routes to the parent class.
 */
#include "gui/game/guiLetterboxCtrl.h"

#include <cmath>

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiLetterboxCtrl);

namespace
{
const EnumTable::Enums ModeEnums[] = {
   {GuiLetterboxCtrl::WidthLeads, "width"},
   {GuiLetterboxCtrl::HeightLeads, "height"},
   {GuiLetterboxCtrl::EitherFits, "either"},
};
EnumTable gModeTable(S32(std::size(ModeEnums)), ModeEnums);

/// One axis of a parent resize by the sizing rule: stretch, move with the far edge, or scale.
void followParent(S32 rule, F32 oldParent, F32 newParent, F32& position, F32& size)
{
   if (rule == SizingStretch)
      size = newParent;
   else if (rule == SizingEnd)
      position += std::trunc(newParent - oldParent);
   else if (rule == SizingRelative && oldParent != 0)
   {
      // Both edges are scaled and truncated and the size is their difference, so siblings scaled
      // alike keep a shared edge. Position 5 and size 10 in a parent going from 100 to 150 give
      // edges 7 and 22, so size 15.
      const F32 start = std::trunc(position * newParent / oldParent);
      size = std::trunc((position + size) * newParent / oldParent) - start;
      position = start;
   }
}
} // namespace

void GuiLetterboxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("mode", TypeEnum, Offset(mMode, GuiLetterboxCtrl), 1, &gModeTable);
   addField("aspect", TypeF32, Offset(mAspect, GuiLetterboxCtrl));
   endGroup("Misc");
}

RectF GuiLetterboxCtrl::fitRequest(const Point2F& position, const Point2F& extent) const
{
   RectF fitted{position, extent};
   // In "either" at aspect 1.3333, a 1920 by 1080 request is too wide, so the height leads: the
   // width becomes 1440 and the control moves right by 240.
   const bool widthLeads = mMode == WidthLeads || (mMode == EitherFits && !(extent.x / extent.y > mAspect));
   if (widthLeads)
   {
      fitted.extent.y = std::ceil(extent.x / mAspect);
      if (mMode == EitherFits)
         fitted.point.y += (extent.y - fitted.extent.y) * 0.5f;
   }
   else
   {
      fitted.extent.x = std::ceil(extent.y * mAspect);
      if (mMode == EitherFits)
         fitted.point.x += (extent.x - fitted.extent.x) * 0.5f;
   }
   return fitted;
}

void GuiLetterboxCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // A control that still has a zero side takes the request as it is, unfitted.
   if (mExtent.x == 0 || mExtent.y == 0 || !(mAspect > 0))
   {
      Parent::resize(newPosition, newExtent);
      return;
   }
   const RectF fitted = fitRequest(newPosition, newExtent);
   Parent::resize(fitted.point, fitted.extent);
}

void GuiLetterboxCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   if (!(mAspect > 0))
   {
      Parent::parentResized(oldParentExtent, newParentExtent);
      return;
   }
   const F32 nx = newParentExtent.x, ny = newParentExtent.y;
   // A parent of no height fits any width: the width leads.
   const bool fitsWidth = ny == 0 || mAspect >= nx / ny;
   const bool widthLed = mMode == WidthLeads || (mMode == EitherFits && fitsWidth);
   Point2F position = mPosition, extent = mExtent;
   if (widthLed)
   {
      followParent(mHorizSizing, oldParentExtent.x, nx, position.x, extent.x);
      extent.y = std::ceil(extent.x / mAspect);
   }
   else
   {
      followParent(mVertSizing, oldParentExtent.y, ny, position.y, extent.y);
      extent.x = std::ceil(extent.y * mAspect);
   }
   // The base resize is called directly, because resize() would fit the extent a second time.
   GuiControl::resize(position, extent);
   if (mMode == EitherFits)
   {
      // This replaces the position followParent worked out, which therefore matters in the two
      // fixed modes alone.
      setPosition(widthLed ? Point2F{0, (ny - mExtent.y) * 0.5f} : Point2F{(nx - mExtent.x) * 0.5f, 0});
      return;
   }
   const bool centreX = mHorizSizing == SizingCenter, centreY = mVertSizing == SizingCenter;
   if (centreX || centreY)
      setPosition({centreX ? (nx - mExtent.x) * 0.5f : mPosition.x, centreY ? (ny - mExtent.y) * 0.5f : mPosition.y});
}
