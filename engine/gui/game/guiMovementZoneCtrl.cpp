/*
 * Draws child controls at an offset that changes with the game clock. renderChildControls calls
 * updateOffset once a frame, which turns the time since mMoveStart into one whole-pixel offset,
 * from a constant velocity or from a point on the three-point path, plus the current jitter.
 * childOffset then folds that offset into the zone for a child's size, by wrapping or bouncing. No
 * state advances between draws, so a zone that is not drawn catches up from the clock when it is
 * drawn again. Resizing the zone or removing a child restarts the clock.
 */
#include "gui/game/guiMovementZoneCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "math/mRandom.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiMovementZoneCtrl);

namespace
{
const EnumTable::Enums ConstrainEnums[] = {
   {GuiMovementZoneCtrl::ConstrainNone, "None"},
   {GuiMovementZoneCtrl::ConstrainX, "X"},
   {GuiMovementZoneCtrl::ConstrainY, "Y"},
};
EnumTable gConstrainTable(S32(std::size(ConstrainEnums)), ConstrainEnums);

/// The shared generator's next value as a float in [0, 1).
F32 nextUnit() { return F32(F64(globalRandom.nextInt()) * (1.0 / 2147483648.0)); }

/// What a clip rectangle's size gains before truncation.
constexpr F32 ClipRoundUp = 0.99999988f;
} // namespace

void GuiMovementZoneCtrl::initPersistFields()
{
   addGroup("Movement");
   addField("constrain", TypeEnum, Offset(mConstrain, GuiMovementZoneCtrl), 1, &gConstrainTable);
   addField("direction", TypePoint2F, Offset(mDirection, GuiMovementZoneCtrl));
   addField("wrap", TypeBool, Offset(mWrap, GuiMovementZoneCtrl));
   addField("turbulence", TypeBool, Offset(mTurbulence, GuiMovementZoneCtrl));
   addField("turbulenceFreq", TypeS32, Offset(mTurbulenceFreq, GuiMovementZoneCtrl));
   addField("turbulenceProb", TypeF32, Offset(mTurbulenceProb, GuiMovementZoneCtrl));
   addField("turbulenceFactor", TypePoint2F, Offset(mTurbulenceFactor, GuiMovementZoneCtrl));
   addField("specificPoint0", TypePoint2F, Offset(mSpecificPoint0, GuiMovementZoneCtrl));
   addField("specificMidPoint", TypePoint2F, Offset(mSpecificMidPoint, GuiMovementZoneCtrl));
   addField("specificPoint1", TypePoint2F, Offset(mSpecificPoint1, GuiMovementZoneCtrl));
   addField("specificPointPCT", TypeF32, Offset(mSpecificPointPCT, GuiMovementZoneCtrl));
   endGroup("Movement");
   Parent::initPersistFields();
}

// The glide starts from the present percentage, so calling this during a glide turns it without a
// jump. It shares mMoveStart with free movement, so that starts again too. A time of 0 starts no
// glide and leaves the percentage where it is.
void GuiMovementZoneCtrl::startAutoSlideTo(U32 ms, F32 target)
{
   mAutoSlideTime = ms;
   mAutoSlideTarget = target;
   mAutoSlideFrom = mSpecificPointPCT;
   mMoveStart = mLastJitterTime = Platform::getVirtualMilliseconds();
}

void GuiMovementZoneCtrl::setAlpha(F32 alpha)
{
   // The glide has to end here, or the next updateOffset would overwrite the percentage set below.
   mAutoSlideTime = 0;
   mSpecificPointPCT = std::clamp(alpha, 0.0f, 1.0f);
}

Point2F GuiMovementZoneCtrl::pathPoint() const
{
   // Each half of the percentage covers one leg, whatever the legs' lengths. At 0.75 the second
   // leg is used with t = 0.5, halfway between the middle point and the end.
   const F32 p = mSpecificPointPCT;
   const bool firstLeg = p <= 0.5f;
   const F32 t = firstLeg ? 2 * p : 2 * (p - 0.5f);
   const Point2F& from = firstLeg ? mSpecificPoint0 : mSpecificMidPoint;
   const Point2F& to = firstLeg ? mSpecificMidPoint : mSpecificPoint1;
   return {from.x * (1 - t) + to.x * t, from.y * (1 - t) + to.y * t};
}

void GuiMovementZoneCtrl::updateJitter(U32 now)
{
   // The unsigned difference stays right when the millisecond counter wraps round to 0.
   if (!(S64(now - mLastJitterTime) > S64(mTurbulenceFreq)))
      return;
   // The time is stored before the draw, so a decision to keep the old jitter also waits a full
   // interval before the next one.
   mLastJitterTime = now;
   if (nextUnit() < mTurbulenceProb)
      return;
   // 2u - 1 maps [0, 1) to [-1, 1), so the jitter goes both ways up to the factor. It replaces the
   // last jitter and does not add to it.
   const F32 x = (2 * nextUnit() - 1) * mTurbulenceFactor.x;
   mJitter = {x, (2 * nextUnit() - 1) * mTurbulenceFactor.y};
}

void GuiMovementZoneCtrl::updateOffset()
{
   const U32 now = Platform::getVirtualMilliseconds();
   const U32 elapsed = now - mMoveStart;
   const F32 s = F32(elapsed) * 0.001f;
   if (mAutoSlideTime != 0)
   {
      // Once the time is up g stays at 1 and the target is written again each frame, until
      // setAlpha or a new glide changes mAutoSlideTime.
      const F32 g = std::clamp(F32(elapsed) / F32(mAutoSlideTime), 0.0f, 1.0f);
      mSpecificPointPCT = mAutoSlideFrom + g * (mAutoSlideTarget - mAutoSlideFrom);
   }
   Point2F at;
   if (isFreeMovement())
   {
      // The offset comes from the whole elapsed time and not from frame steps, so the frame rate
      // does not affect it: 50 pixels a second after 2.5 s is 125.
      at = {mDirection.x * s, mDirection.y * s};
      if (mConstrain == ConstrainX)
         at.y = 0;
      else if (mConstrain == ConstrainY)
         at.x = 0;
   }
   else
      at = pathPoint();
   if (mTurbulence)
   {
      updateJitter(now);
      at = at + mJitter;
   }
   mZoneOffset = {std::trunc(at.x), std::trunc(at.y)};
}

F32 GuiMovementZoneCtrl::childOffset(F32 running, F32 childSize, F32 zoneSize) const
{
   if (mWrap)
   {
      // The cycle runs from just outside one side to the far side. For a child of 20 in a zone of
      // 100 the cycle is 120: running 0 gives -20, fully hidden, and running 130 gives 10 - 20 =
      // -10.
      const F32 cycle = childSize + zoneSize;
      return (cycle != 0 ? std::fmod(running, cycle) : 0) - childSize;
   }
   if (!isFreeMovement())
      return running;
   // The room the child has: it bounces back and forth across it.
   const S32 room = S32(std::trunc(zoneSize - childSize));
   const U32 d = U32(room), twice = 2 * d;
   if (room == 0 || twice == 0)
      return running;
   // A triangle wave over twice the room. For a child of 20 in a zone of 100 the room is 80:
   // running 100 is past 80 in the cycle of 160, so the child is on its way back at 60.
   const F32 r = std::fmod(running, F32(twice));
   return r <= F32(d) ? r : F32(twice) - r;
}

void GuiMovementZoneCtrl::renderChildControls(Point2F offset, const RectF& updateRect)
{
   updateOffset();
   Point2F running = mZoneOffset;
   for (U32 i = 0; i < size(); ++i)
   {
      GuiControl* child = childAt(i);
      if (!child->isVisible())
         continue;
      // The result is carried into the next pass, so a visible child starts from the offset folded
      // for the one before it, and the order of the children matters.
      running = {childOffset(running.x, child->getWidth(), mExtent.x),
                 childOffset(running.y, child->getHeight(), mExtent.y)};
      const Point2F at = offset + child->getPosition() + running;
      const RectF visible = guiIntersect(RectF{at, child->getExtent()}, updateRect);
      if (!(visible.extent.x > 0) || !(visible.extent.y > 0))
         continue;
      // The corner is truncated and the size rounded up, so a width of 10.25 clips at 11 and keeps
      // its last partial pixel.
      GSurface::setClipRect(RectI{{S32(visible.point.x), S32(visible.point.y)},
                                  {S32(visible.extent.x + ClipRoundUp), S32(visible.extent.y + ClipRoundUp)}});
      GL::Disable(GL_CULL_FACE);
      child->onRender(at, visible);
   }
}

void GuiMovementZoneCtrl::restartMovement()
{
   mZoneOffset = {0, 0};
   // The jitter clock restarts as well, but mJitter keeps its value until the next decision.
   mMoveStart = mLastJitterTime = Platform::getVirtualMilliseconds();
}

void GuiMovementZoneCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   restartMovement();
}

void GuiMovementZoneCtrl::onChildRemoved(GuiControl* child) { restartMovement(); }

void GuiMovementZoneCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::parentResized(oldParentExtent, newParentExtent);
   // Speeds and path points follow the parent on an axis whose size follows it too. With a parent
   // going from 800 to 1200, 100 pixels a second becomes 150, so a crossing takes about as long as
   // before.
   const auto scales = [](S32 rule) { return rule == SizingStretch || rule == SizingRelative; };
   if (scales(mHorizSizing) && oldParentExtent.x != 0)
   {
      const F32 k = newParentExtent.x / oldParentExtent.x;
      mDirection.x *= k;
      mSpecificPoint0.x *= k;
      mSpecificMidPoint.x *= k;
      mSpecificPoint1.x *= k;
   }
   if (scales(mVertSizing) && oldParentExtent.y != 0)
   {
      const F32 k = newParentExtent.y / oldParentExtent.y;
      mDirection.y *= k;
      mSpecificPoint0.y *= k;
      mSpecificMidPoint.y *= k;
      mSpecificPoint1.y *= k;
   }
}

ConsoleMethod(GuiMovementZoneCtrl, startAutoSlideTo, void, 4, 4, "")
{
   object->startAutoSlideTo(U32(dAtoi(argv[2])), F32(dAtof(argv[3])));
}
ConsoleMethod(GuiMovementZoneCtrl, setSlidePCT, void, 3, 3, "") { object->setAlpha(F32(dAtof(argv[2]))); }
