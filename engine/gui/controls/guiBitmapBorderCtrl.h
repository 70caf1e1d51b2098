// GuiBackgroundCtrl (an invisible container) and GuiBitmapBorderCtrl (an
// eight-piece bitmap frame drawn over its children). See guiControls.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiBackgroundCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// Only the children, whatever the profile says.
   void onRender(Point2F offset, const RectF& updateRect) override { renderChildControls(offset, updateRect); }

   DECLARE_CONOBJECT(GuiBackgroundCtrl);
};

class GuiBitmapBorderCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The frame's pieces in the profile's bitmap array.
   enum BorderPiece : U32
   {
      TopLeft = 0,
      TopRight = 1,
      Top = 2,
      Left = 3,
      Right = 4,
      BottomLeft = 5,
      Bottom = 6,
      BottomRight = 7,
      PieceCount = 8,
   };

   TextureRef mTexture;
   /// The profile's pieces, while awake.
   const DynamicArray<RectF>* mPieces = nullptr;

   /// Fails without eight pieces in the profile's bitmap array.
   bool onWake() override;
   void onSleep() override;
   /// The children, then the frame over them (and the fill of an opaque profile).
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiBitmapBorderCtrl);

private:
   const RectF& piece(BorderPiece index) const { return (*mPieces)[index]; }
   void drawEdge(const RectF& destination, BorderPiece index, bool acrossX) const;
};
