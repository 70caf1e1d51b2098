// GuiStateBitmapCtrl: one of up to three images, chosen by `state`; the
// images are numbered files of one base name ("<bitmap>0", "<bitmap>1", ...).
// See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiStateBitmapCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 MaxStates = 3;

   StringTableEntry mBitmapName; ///< "bitmap": assigning it runs setBitmap
   TextureRef mStateTextures[MaxStates];
   S32 mNumStates = 0; ///< "numStates": at most MaxStates
   S32 mState = 0;     ///< "state": a state outside the slots draws the outline only

   GuiStateBitmapCtrl();

   /// Loads "<name><i>" for the first numStates slots (at most three); an empty name clears them all.
   void setBitmap(const char* name);
   /// The texture of a state; none outside the slots.
   const TextureRef* stateTexture(S32 state) const;

   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiStateBitmapCtrl);

private:
   void releaseTextures();
};
