// GuiScalingBitmapButtonCtrl: a bitmap button whose image zooms about its
// centre while the pointer is over it and shrinks back when it leaves; the
// zoomed image may draw outside its parent's clip. See engine/game/game.h
// (the HUD and menu controls).
#pragma once

#include "core/iTickable.h"
#include "gui/controls/guiBitmapButtonCtrl.h"

class GuiScalingBitmapButtonCtrl : public GuiBitmapButtonCtrl, public virtual ITickable
{
   typedef GuiBitmapButtonCtrl Parent;

public:
   F32 mScaleTime = 100.0f;   ///< "scaleTime": ms from scale 1 to scaleFactor; 0 or less zooms at once
   F32 mScaleElapsed = 0;     ///< ms along the zoom ramp, 0 to scaleTime
   F32 mScaleFactor = 1.1f;   ///< "scaleFactor": the full zoom
   F32 mZoomScale = 1.0f;     ///< the zoom now
   bool mAlwaysOverrideClip = false; ///< "alwaysOverrideClip": zoomed and unclipped even when not hovered

   /// Draws the whole texture stretched over destination, clipped to it
   /// alone when widen is set, in colour (the modulation colour when none).
   void drawScaled(const TextureRef& texture, Point2F offset, F32 zoom, bool widen, const ColorI* color);

   /// Only the image: nothing at all without a texture.
   void renderButton(const TextureRef& texture, Point2F offset, const RectF& updateRect) override;

   void interpolateTick(F32 delta) override {}
   void processTick() override {}
   /// The zoom ramp: up while hovered, down otherwise.
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiScalingBitmapButtonCtrl);
};
