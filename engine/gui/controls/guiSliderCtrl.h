// GuiSliderCtrl: a slider with a track, tick marks and a thumb. See
// guiControls.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiSliderCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The profile images by index.
   enum Image : S32
   {
      BarLeft = 0,
      BarMiddle = 1,
      BarRight = 2,
      Thumb = 3,
      ThumbHovered = 4,
      ImageCount = 5,
   };

   Point2F mRange{0, 1};        ///< "range": min, max
   S32 mTicks = 10;             ///< "ticks": inner tick marks (below 0 counts as 0)
   F32 mValue = 0.5f;           ///< "value"
   RectF mThumb;                ///< relative to the track origin
   Point2F mThumbSize{8, 20};
   S32 mTrackInset = 5;         ///< the track's left inset and half a tick mark's length
   S32 mTrackShortening = 10;   ///< how much shorter the track is than the control
   bool mDisplayValue = false;  ///< the value is drawn under the thumb
   bool mDepressed = false;
   bool mMouseOver = false;
   bool mHasBitmaps = false;
   bool mDisplayBar = true;       ///< "displayBar": the bar images behind the thumb
   bool mAlternateBitmap = false; ///< "alternateBitmap": the whole profile texture is the thumb

   GuiSliderCtrl();

   /// value limited to the range; places the thumb, writes the bound
   /// variable and, unless silent, runs `AltCommand`.
   void setValue(F32 value, bool silent = false);
   F32 getValue() const { return mValue; }
   /// Taller than wide.
   bool isVertical() const { return mExtent.x < mExtent.y; }
   /// The value under a point in control coordinates (not yet limited).
   F32 valueAt(const Point2F& local) const;
   /// With either Shift key held and more than 2 ticks: value to the nearest
   /// of the ticks + 2 marks; otherwise value unchanged.
   F32 snapped(F32 value, U8 modifiers) const;
   /// The inner tick marks, below 0 counted as 0.
   S32 innerTicks() const { return mTicks > 0 ? mTicks : 0; }

   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   const char* getScriptValue() override;
   /// The number, then setValue (not silent).
   void setScriptValue(const char* value) override { setValue(dAtof(value)); }
   /// `Command` once, at the release.
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiSliderCtrl);

private:
   /// The wake's measuring: value text room, images and thumb size, thumb placement.
   void measure();
   /// Source rectangle of an image (the profile's array or the whole texture).
   RectF image(S32 index) const;
   bool takesMouse() const { return mActive && isAwake() && isVisible(); }
   void renderLines(const Point2F& offset);
   void renderBitmaps(const Point2F& offset);
   void renderValueText(const Point2F& offset);

   /// alternateBitmap's five images: the whole texture each.
   RectF mWholeTexture;
};
