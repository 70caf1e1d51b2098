// GuiProgressCtrl: a text control with a bar behind its text, filled to a
// fraction 0..1 taken from its script value or its bound console variable.
// See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/controls/guiTextCtrl.h"

class GuiProgressCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   F32 mProgress = 0;

   /// The number in a text (0 for none) within 0..1.
   static F32 parseProgress(const char* text);

   /// The progress as "%g".
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   /// Follows the bound variable, if any.
   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiProgressCtrl);
};
