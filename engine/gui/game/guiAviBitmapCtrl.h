// GuiAviBitmapCtrl: a video control that plays nothing: it draws as a plain
// control and reads as done from the start. See engine/game/game.h (the
// HUD and menu controls).
#pragma once

#include "gui/core/guiControl.h"

class GuiAviBitmapCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   bool mDone = true; ///< "done"

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiAviBitmapCtrl);
};
