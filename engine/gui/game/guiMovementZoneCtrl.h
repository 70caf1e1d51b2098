// GuiMovementZoneCtrl: a window in which its children drift: freely, in a
// direction at a speed, bouncing or wrapping inside the zone; or placed
// along a three-point path (start, middle, end) by a percentage that can
// glide to a target; optionally shaken by random turbulence. The offset is
// worked out as the children are drawn, on the game clock. See
// engine/game/game.h (the HUD and menu controls).
//
// - The movement is free when the path's start equals its end.
// - A child or a zone of no size never takes a remainder by zero.
#pragma once

#include "gui/core/guiControl.h"

class GuiMovementZoneCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   enum Constrain : S32
   {
      ConstrainNone = 0, ///< "None"
      ConstrainX = 1,    ///< "X": free movement along x only
      ConstrainY = 2,    ///< "Y"
   };

   S32 mConstrain = ConstrainNone;   ///< "constrain"
   Point2F mDirection;               ///< "direction": pixels a second
   bool mWrap = false;               ///< "wrap": children leaving one side come back on the other
   bool mTurbulence = false;         ///< "turbulence"
   S32 mTurbulenceFreq = 0;          ///< "turbulenceFreq": ms between jitter decisions
   F32 mTurbulenceProb = 0;          ///< "turbulenceProb": chance of keeping the jitter at a decision
   Point2F mTurbulenceFactor;        ///< "turbulenceFactor": the largest jitter
   Point2F mJitter;
   Point2F mSpecificPoint0;          ///< "specificPoint0": the path's start
   Point2F mSpecificMidPoint;        ///< "specificMidPoint"
   Point2F mSpecificPoint1;          ///< "specificPoint1": the path's end
   F32 mSpecificPointPCT = 0;        ///< "specificPointPCT": 0..1 along the path
   U32 mAutoSlideTime = 0;           ///< ms of a glide of the percentage; 0 = none
   F32 mAutoSlideTarget = 1.0f;
   F32 mAutoSlideFrom = 0;
   Point2F mZoneOffset;              ///< this frame's offset of the children (whole pixels)
   U32 mMoveStart = 0;               ///< game ms the movement counts from
   U32 mLastJitterTime = 0;

   bool isFreeMovement() const { return mSpecificPoint0 == mSpecificPoint1; }
   /// Glides the percentage from where it is to target over ms.
   void startAutoSlideTo(U32 ms, F32 target);
   /// Works out zoneOffset for now (the glide, the movement, the jitter).
   void updateOffset();
   /// The offset of a child of width (height) childSize from the running offset (one axis).
   F32 childOffset(F32 running, F32 childSize, F32 zoneSize) const;

   /// Stops a glide and puts the percentage at the value, within 0..1.
   void setAlpha(F32 alpha) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void renderChildControls(Point2F offset, const RectF& updateRect) override;
   void onChildRemoved(GuiControl* child) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMovementZoneCtrl);

private:
   /// The movement starts again from now at no offset.
   void restartMovement();
   /// The position along the path for the percentage.
   Point2F pathPoint() const;
   void updateJitter(U32 now);
};
