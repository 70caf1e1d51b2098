// GuiLetterboxCtrl: keeps a fixed aspect ratio (width / height) while its
// parent changes size: its width leads, its height leads, or whichever
// fits ("either"), and it centres itself, so a screen made for one shape is
// letterboxed on another. It starts in mode "either" at 4:3; an aspect of 0
// or less passes every request through. See engine/game/game.h (the HUD and
// menu controls).
#pragma once

#include "gui/core/guiControl.h"

class GuiLetterboxCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   enum Mode : S32
   {
      WidthLeads = 0,  ///< "width"
      HeightLeads = 1, ///< "height"
      EitherFits = 2,  ///< "either"
   };

   S32 mMode = EitherFits;   ///< "mode"
   F32 mAspect = 1.3333f;    ///< "aspect": width / height

   /// The request fitted to the aspect (centred in it for "either").
   RectF fitRequest(const Point2F& position, const Point2F& extent) const;

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiLetterboxCtrl);
};
