// GuiCircleBitmapCtrl: an image mapped onto the ellipse inscribed in the
// control, drawn only inside an arc (a pie slice): a circular gauge. Its
// alpha operation sweeps the arc (alpha 0 shows the whole arc, 1 none), so
// the boss health display (game/bossHealth.h) drives it. See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiCircleBitmapCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 MinSegments = 3;
   static constexpr S32 MaxSegments = 1000;

   StringTableEntry mBitmapName; ///< "bitmap": assigning it runs setBitmap
   TextureRef mTexture;
   F32 mArcStart = 0;            ///< "arcStart": turns
   F32 mArcEnd = 1.0f;           ///< "arcEnd": turns
   F32 mArcPCT = 1.0f;           ///< "arcPCT": the share of the arc drawn
   S32 mNumSegmentsInCircle = 10; ///< "numSegmentsInCircle": fan segments a turn
   F32 mSpin = 0;                ///< "spin": degrees added to the angles
   bool mReflect = false;        ///< "reflect": the drawn part centred in the arc
   ColorI mColorOverride{255, 255, 255, 255}; ///< "colorOverride"
   S32 mEffect = 0;              ///< "effect"
   S32 mBlend = 0x8006;          ///< "blend": GL_FUNC_ADD
   S32 mSrcFactor = 0x302;       ///< "srcFactor": GL_SRC_ALPHA
   S32 mDstFactor = 0x303;       ///< "dstFactor": GL_ONE_MINUS_SRC_ALPHA

   GuiCircleBitmapCtrl();

   /// Loads the texture (unclamped); an empty name or one that does not load leaves it empty.
   void setBitmap(const char* name);
   /// The arc drawn, in turns: its start and end.
   Point2F drawnArc() const;

   /// arcPCT = 1 - alpha.
   void setAlpha(F32 alpha) override { mArcPCT = 1.0f - alpha; }
   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiCircleBitmapCtrl);
};
