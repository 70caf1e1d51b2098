// GuiButtonCtrl (a text button, plain or skinned from its profile's bitmap
// array) and GuiBorderButtonCtrl (outline frames only). See guiControls.h.
#pragma once

#include "gui/controls/guiButtonBaseCtrl.h"

class GuiButtonCtrl : public GuiButtonBaseCtrl
{
   typedef GuiButtonBaseCtrl Parent;

public:
   /// A skin of at least this many pieces draws the nine-piece frames.
   static constexpr S32 ThemePieceCount = 36;

   bool mHasTheme = false;

   GuiButtonCtrl();

   bool onWake() override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiButtonCtrl);

protected:
   /// The frame (or theme) and the caption, without the children.
   void renderButtonBody(Point2F offset);
};

class GuiBorderButtonCtrl : public GuiButtonBaseCtrl
{
   typedef GuiButtonBaseCtrl Parent;

public:
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiBorderButtonCtrl);
};
