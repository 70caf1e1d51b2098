/*
 * Resizes the control step by step from mCurrentScale to mTargetScale, always as a multiple of the
 * base extent, so rounding does not build up in the size. Nothing moves until startScaling has
 * been called, and a new target set later resumes the motion.
 */
#include "gui/game/guiScalingCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiScalingCtrl);

void GuiScalingCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("targetScale", TypeF32, Offset(mTargetScale, GuiScalingCtrl));
   addField("scalingRate", TypeF32, Offset(mScalingRate, GuiScalingCtrl));
   addField("currentScale", TypeF32, Offset(mCurrentScale, GuiScalingCtrl));
   addField("baseExtent_x", TypeF32, Offset(mBaseExtentX, GuiScalingCtrl));
   addField("baseExtent_y", TypeF32, Offset(mBaseExtentY, GuiScalingCtrl));
}

void GuiScalingCtrl::initialize()
{
   // Call this at scale 1: during scaling it would take the already scaled size as the new base.
   mBaseExtentX = mExtent.x;
   mBaseExtentY = mExtent.y;
}

void GuiScalingCtrl::processTick()
{
   if (!mScalingStarted || mCurrentScale == mTargetScale)
      return;
   const F32 step = F32(ITickable::TickMs) * 0.001f * mScalingRate;
   // At the default rate a 32 ms tick moves the scale by 0.0032. The min and max stop an
   // overshoot, which lets the exact equality test above end the motion.
   mCurrentScale = mTargetScale > mCurrentScale ? std::min(mTargetScale, mCurrentScale + step)
                                                : std::max(mTargetScale, mCurrentScale - step);
   setExtent({mCurrentScale * mBaseExtentX, mCurrentScale * mBaseExtentY});
}

ConsoleMethod(GuiScalingCtrl, initialize, void, 2, 2, "") { object->initialize(); }
ConsoleMethod(GuiScalingCtrl, startScaling, void, 2, 2, "") { object->startScaling(); }
