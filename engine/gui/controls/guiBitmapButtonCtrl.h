// GuiBitmapButtonCtrl (a button drawn from four state images found by the
// suffixes of one name) and GuiBitmapButtonTextCtrl (the same with a caption
// in a colour per state). See guiControls.h.
#pragma once

#include "gui/controls/guiBitmapBlit.h"
#include "gui/controls/guiButtonCtrl.h"

class GuiBitmapButtonCtrl : public GuiButtonCtrl
{
   typedef GuiButtonCtrl Parent;

public:
   /// The four images, in the order of their suffixes "_n", "_h", "_d", "_i".
   enum ButtonState : S32
   {
      StateNormal = 0,
      StateHighlighted = 1,
      StatePressed = 2,
      StateInactive = 3,
      StateCount = 4,
   };

   StringTableEntry mBitmapName; ///< "bitmap": the base name of the four images
   TextureRef mTextures[StateCount];
   bool mLockTextures = false;   ///< "lockTextures": kept over sleep and wake
   GuiBlitOptions mBlit;         ///< flip, subImage, color, effect, blend, factors

   GuiBitmapButtonCtrl();

   /// Stores the name; an awake control loads the four images (each missing
   /// one falls back: normal to "_n", highlighted to normal, pressed to
   /// highlighted, inactive to normal). A name too long for its suffix is refused.
   void setBitmap(const char* name);
   /// Which image the button shows now.
   ButtonState getState() const;

   /// Draws the button with the state's image; without one, the text button's body.
   virtual void renderButton(const TextureRef& texture, Point2F offset, const RectF& updateRect);

   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiBitmapButtonCtrl);

protected:
   /// The state's texture, with the normal one for a missing highlighted or inactive image.
   const TextureRef& stateTexture(ButtonState state) const;
};

class GuiBitmapButtonTextCtrl : public GuiBitmapButtonCtrl
{
   typedef GuiBitmapButtonCtrl Parent;

public:
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiBitmapButtonTextCtrl);
};
