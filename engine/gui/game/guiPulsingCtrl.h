// GuiPulsingCtrl: a container that, while `pulsing` is set, breathes its
// width and height between two factors of its initial extent, centred on
// its initial bounds; the state is worked out as it is drawn. Every resize
// from outside becomes the new initial bounds; the GUI editor's touch stops
// the pulse. See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/core/guiControl.h"

class GuiPulsingCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   F32 mMaxPlusePctX = 1.0f; ///< "maxPlusePctX": one end of the width factor
   F32 mMinPlusePctX = 1.0f; ///< "minPlusePctX": the other, where the pulse starts
   S32 mPulseFreqMSX = 500;  ///< "pulseFreqMSX": ms from one end to the other; 0 or less: no pulse
   F32 mMaxPlusePctY = 1.0f;
   F32 mMinPlusePctY = 1.0f;
   S32 mPulseFreqMSY = 500;
   U32 mPulseStart = 0;      ///< game ms at wake
   bool mPulsing = false;    ///< "pulsing"
   Point2F mInitialPos;      ///< "initialPos"
   Point2F mInitialExtents{64, 64}; ///< "initialExtents"

   /// The factor of one axis t ms into the pulse (a triangle wave from min).
   static F32 pulseFactor(U32 t, S32 periodMs, F32 minPct, F32 maxPct);

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   bool onMouseDownEditor(const GuiEvent& event, Point2F offset) override;
   bool onMouseDraggedEditor(const GuiEvent& event, Point2F offset) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPulsingCtrl);
};
