// GuiBitmapCtrl: one texture drawn into the control, tiled, cut, flipped,
// tinted, blended and turned by its spin drivers. See guiControls.h.
#pragma once

#include "gui/controls/guiBitmapBlit.h"
#include "gui/core/guiControl.h"

class GuiBitmapCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   StringTableEntry mBitmapName; ///< "bitmap": assigning it loads the texture
   TextureRef mTexture;
   Point2F mTileOffset;          ///< scroll of the tiled drawing (setValue)
   bool mWrap = false;           ///< "wrap": tile the texture
   F32 mRotationRate = 0;        ///< "rotationRate": degrees a second
   U32 mStartTime = 0;           ///< game milliseconds at the spin's start
   F32 mDefaultSpin = 0;         ///< "defaultSpin": added by every driver
   F32 mCurrentSpin = 0;         ///< "currentSpin": the angle drawn
   bool mAutoRotate = false;     ///< "autoRotate": continuous or ranged spin
   bool mProceduralRotate = false;
   F32 mSpinPosMin = 0;
   F32 mSpinPosMax = 0;
   F32 mSpinFraction = 0;        ///< position between the limits, 0..1
   F32 mAutoSpinTarget = 0;      ///< the auto spin's target fraction
   bool mAutoSpinning = false;
   GuiBlitOptions mBlit;         ///< flip, subImage, colorOverride, effect, blend, factors
   bool mScreenshotLock = false; ///< the texture is a screenshot: bitmap changes are ignored

   GuiBitmapCtrl();

   /// Loads the named texture (else name + "_n"); with resize the control
   /// takes its size. Ignored after a screenshot; a name too long for its
   /// suffix is refused.
   void setBitmap(const char* name, bool resize = false);
   /// Ignored after a screenshot; no redraw.
   void setTexture(const TextureRef& texture, bool resize = false);
   /// The tile offsets from integers, shifted by half the texture and brought into 0..255.
   void setValue(S32 x, S32 y);
   /// Each channel (1 - t) c1 + t c2, rounded and clamped to a byte.
   void setInterpolatedColor(const ColorI& from, const ColorI& to, F32 t);
   void setSpinFraction(F32 fraction);
   void doAutoSpin(F32 rate, F32 target);
   void resetSpin();
   /// Game milliseconds since the spin's start.
   S32 getStartTimeDiff() const;
   void setStartTimeDiff(S32 ms);
   void resetStartTime();
   /// The canvas under the control becomes its texture ("screenshot") and locks it.
   void takeScreenShot();
   /// Runs the spin drivers for the time since the spin's start (drawing does it first).
   void updateSpin();

   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   /// The value-link slot: the spin fraction, limited to 0..1.
   void setAlpha(F32 alpha) override { setSpinFraction(alpha); }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiBitmapCtrl);

private:
   /// The new extent: the texture's size, then the parent's sizing rules.
   void takeTextureSize();
   void updateRangedSpin(F32 t);
   void updateAutoSpin(F32 t);
   void drawTiled(Point2F offset, const ColorI& tint);
};
