#include "gui/game/guiUnveilChildCtrl.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiUnveilChildCtrl);

namespace
{
/// A step of a growing wipe speeds the wipe up by this factor, once a frame.
constexpr F32 WipeAcceleration = 1.3f;
} // namespace

void GuiUnveilChildCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("timeToUnveil", TypeF32, Offset(mTimeToUnveil, GuiUnveilChildCtrl));
   addField("wipeTime", TypeF32, Offset(mWipeTime, GuiUnveilChildCtrl));
   addField("wipeScale", TypeF32, Offset(mWipeScale, GuiUnveilChildCtrl));
}

void GuiUnveilChildCtrl::prepareToUnveil()
{
   mVeiled = true;
   mUnveiling = false;
   // A time of 0 or less has no rate: the unveil ends on its first step.
   mUnveilAtOnce = !(mTimeToUnveil > 0);
   mUnveilRate = mUnveilAtOnce ? 0 : mNaturalExtent.x / mTimeToUnveil;
   mUnveiledWidth = 0;
   resize(mNaturalPosition, {0, mNaturalExtent.y});
}

void GuiUnveilChildCtrl::unveil()
{
   mUnveiling = true;
   mVeiled = false;
}

void GuiUnveilChildCtrl::doWipe()
{
   if (mVeiled || mUnveiling)
      return;
   mWiping = true;
   mWipeTargetExtent = {mNaturalExtent.x * mWipeScale, mNaturalExtent.y * mWipeScale};
   const Point2F d = mWipeTargetExtent - mNaturalExtent;
   mWipeTargetPosition = {mNaturalPosition.x - d.x * 0.5f, mNaturalPosition.y - d.y * 0.5f};
   if (!(mWipeTime > 0))
   {
      // No time to take: no velocities to divide out, the wipe ends now.
      endWipe();
      return;
   }
   const F32 m = 1.0f / mWipeTime;
   mWipeVelocity[0] = -d.x * 0.5f * m;
   mWipeVelocity[1] = -d.y * 0.5f * m;
   mWipeVelocity[2] = d.x * m;
   mWipeVelocity[3] = d.y * m;
}

void GuiUnveilChildCtrl::resetAfterWipe()
{
   resize(mNaturalPosition, mNaturalExtent);
   mWiping = false;
   mWipeDone = false;
}

void GuiUnveilChildCtrl::endWipe()
{
   resize(mWipeTargetPosition, mWipeTargetExtent);
   mWipeDone = true;
   mWiping = false;
}

void GuiUnveilChildCtrl::advanceWipe(F32 seconds)
{
   const Point2F position{mPosition.x + seconds * mWipeVelocity[0], mPosition.y + seconds * mWipeVelocity[1]};
   const Point2F extent{mExtent.x + seconds * mWipeVelocity[2], mExtent.y + seconds * mWipeVelocity[3]};
   // Only a growing wipe animates: one that shrinks (or keeps its size)
   // ends on its first step, however long that step was.
   const bool growing = mWipeTargetExtent.x > mNaturalExtent.x;
   if (growing && mWipeTargetExtent.x > extent.x)
   {
      resize(position, extent);
      for (F32& velocity : mWipeVelocity)
         velocity *= WipeAcceleration;
      return;
   }
   endWipe();
}

void GuiUnveilChildCtrl::advanceTime(F32 seconds)
{
   if (mUnveiling)
   {
      mUnveiledWidth += seconds * mUnveilRate;
      if (!mUnveilAtOnce && mUnveiledWidth < mNaturalExtent.x)
         resize(mNaturalPosition, {mUnveiledWidth, mNaturalExtent.y});
      else
      {
         resize(mNaturalPosition, mNaturalExtent);
         mUnveiling = false;
      }
   }
   else if (mVeiled || mWipeDone)
      return;
   else if (mWiping)
      advanceWipe(seconds);
   else
   {
      mNaturalExtent = mExtent;
      mNaturalPosition = mPosition;
   }
}

void GuiUnveilChildCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   if (!mVeiled && !mUnveiling)
   {
      Parent::resize(newPosition, newExtent);
      return;
   }
   setUpdate();
   mPosition = newPosition;
   mExtent = newExtent;
   setUpdate();
}

ConsoleMethod(GuiUnveilChildCtrl, prepareToUnveil, void, 2, 2, "") { object->prepareToUnveil(); }
ConsoleMethod(GuiUnveilChildCtrl, unveil, void, 2, 2, "") { object->unveil(); }
ConsoleMethod(GuiUnveilChildCtrl, doWipe, void, 2, 2, "") { object->doWipe(); }
ConsoleMethod(GuiUnveilChildCtrl, resetAfterWipe, void, 2, 2, "") { object->resetAfterWipe(); }
