// GuiPulsingScalingBitmapButtonCtrl: a scaling bitmap button whose image
// pulses in alpha while it is idle (down to minAlpha and back once per
// pulseRateMS) and jumps to its full zoom while the pointer is over it.
// See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/game/guiScalingBitmapButtonCtrl.h"

class GuiPulsingScalingBitmapButtonCtrl : public GuiScalingBitmapButtonCtrl
{
   typedef GuiScalingBitmapButtonCtrl Parent;

public:
   S32 mMinAlpha = 153;     ///< "minAlpha": lowest alpha of the pulse
   S32 mPulseAlpha = 255;   ///< the alpha now
   S32 mPulseRateMS = 1000; ///< "pulseRateMS": one pulse, down and up; 0 or less means no pulse
   U32 mPulseStart = 0;     ///< game ms at the current pulse's start

   /// The pulse's alpha ms into it.
   S32 pulseAlphaAt(U32 ms) const;

   /// The image at full zoom while hovered and active, in the pulse's alpha.
   void renderButton(const TextureRef& texture, Point2F offset, const RectF& updateRect) override;
   /// The pulse; hovered or inactive it restarts, at full alpha.
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPulsingScalingBitmapButtonCtrl);
};
