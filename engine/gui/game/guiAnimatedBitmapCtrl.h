// GuiAnimatedBitmapCtrl: a flip-book animation from one image cut into a
// grid of frames (a sheet) or from numbered files ("<bitmap>0",
// "<bitmap>1", ...), in order or at random, at a frame rate, turned by a
// fixed spin and drawn with a chosen destination blend. See
// engine/game/game.h (the HUD and menu controls).
//
// - The animation holds MaxFrames frames: xFrames x yFrames outside 1..32
//   is refused with an error and set back to 1 x 1.
// - In order, a sheet shows frame elapsed x frameRate / 1000, numbered files
//   elapsed x frameRate / 100 (ten times as fast); a frameRate of 0 or less
//   stands on frame 0.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiAnimatedBitmapCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 MaxFrames = 32;

   S32 mXFrames = 1;             ///< "xFrames": frame columns
   S32 mYFrames = 1;             ///< "yFrames": frame rows
   StringTableEntry mBitmapName; ///< "bitmap": the sheet, or the files' base name
   S32 mFlip = 0;                ///< "flip"
   S32 mFrameRate = 24;          ///< "frameRate"
   F32 mSpin = 0;                ///< "spin": degrees
   S32 mAlpha = 0x303;           ///< "alpha": the draw's destination blend factor
   bool mMultipleFiles = false;  ///< "multipleFiles"
   bool mRandomize = false;      ///< "randomize"
   Point2F mFrameCoords[MaxFrames]; ///< top-left texture coordinate of each sheet cell
   TextureRef mFrameTextures[MaxFrames]; ///< slot 0 the sheet; with multipleFiles one file a slot
   U32 mAnimStart = 0;           ///< game ms at wake, or at the last random pick
   S32 mRandomFrame = 0;

   GuiAnimatedBitmapCtrl();

   /// Loads the sheet, or the numbered files; an empty name releases them all.
   void setBitmap(const char* name);
   /// The frame to show now (game ms since animStart; the random pick may restart it).
   S32 currentFrame();
   /// The sheet cell's source rectangle in texels: one-pixel gutter at its top and left.
   RectF sheetSource(S32 frame) const;
   S32 frameCount() const { return mXFrames * mYFrames; }

   void onStaticModified(const char* slotName) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiAnimatedBitmapCtrl);

private:
   /// The grid into frameCoords, row by row; a grid outside the frames held is refused first.
   void fillFrameCoords();
   void releaseTextures();
};
