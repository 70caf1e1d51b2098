// GuiTextEditSliderCtrl: a text edit holding a number within a range, shown
// through a printf format, with up and down arrows at its right edge that
// step it (faster the longer they are held) and a drag above or below the
// control that changes it continuously. See guiControls.h.
#pragma once

#include "gui/controls/guiTextEditCtrl.h"

class GuiTextEditSliderCtrl : public GuiTextEditCtrl
{
   typedef GuiTextEditCtrl Parent;

public:
   /// The arrow column's width at the right edge.
   static constexpr F32 ArrowsWidth = 14;
   /// The format used when `format` is not one a number can safely go through.
   static constexpr const char* DefaultFormat = "%3.2f";
   /// The shown text is cut to this many characters.
   static constexpr U32 ShownCharacters = 19;
   /// Held arrows step faster every this many milliseconds.
   static constexpr U32 ArrowRampMs = 750;
   static constexpr F32 ArrowSpeed = 0.15f;

   /// What the mouse went down on.
   enum HitArea : S32
   {
      HitNone = 0,
      HitTextDragged = 1, ///< the text area, dragged outside the control
      HitUpArrow = 2,
      HitDownArrow = 3,
   };

   StringTableEntry mFormat; ///< "format"
   Point2F mRange{0, 1};     ///< "range"
   F32 mIncAmount = 1;       ///< "increment"

   GuiTextEditSliderCtrl();

   /// The text read as a number, limited to the range and shown through the format.
   void setText(const char* text) override;
   F32 getValue() const { return mValue; }
   F32 getSpeed() const { return mMulInc; }
   S32 getHitArea() const { return mTextAreaHit; }
   /// The value moved by one increment up or down, limited and shown.
   void step(bool up);
   /// True for literal text with exactly one float conversion (flags, width,
   /// precision): the only formats a value is printed through.
   static bool isSafeFormat(const char* format);

   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTextEditSliderCtrl);

private:
   void showValue();
   /// One frame of a held arrow or a drag outside: the speed accumulates into steps.
   void advanceHeld();
   void renderArrows(const Point2F& offset);

   F32 mValue = 0;
   F32 mIncCounter = 0;
   F32 mMulInc = 0;
   U32 mMouseDownTime = 0;
   S32 mTextAreaHit = HitNone;
   /// The last refused format, warned about once.
   StringTableEntry mRefusedFormat = nullptr;
};
