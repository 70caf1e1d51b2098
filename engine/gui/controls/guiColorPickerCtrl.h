// GuiColorPickerCtrl: colour fields (swatch, hue ramps, brightness ramps, a
// saturation and value box, alpha ramps, a dropper) with a selector whose
// colour is read back from the frame buffer after drawing. See guiControls.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiColorPickerCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// `DisplayMode`.
   enum DisplayMode : S32
   {
      Pallet = 0,
      HorizColor = 1,
      VertColor = 2,
      HorizBrightnessColor = 3,
      VertBrightnessColor = 4,
      BlendColor = 5,
      HorizAlpha = 6,
      VertAlpha = 7,
      Dropper = 8,
   };

   ColorF mPickColor{0, 0, 0, 1};  ///< "PickColor": read under the selector
   ColorF mBaseColor{1, 0, 1, 1};  ///< "BaseColor": the swatch, the blend box's corner
   S32 mDisplayMode = Pallet;      ///< "DisplayMode"
   F32 mColorScale = 1;            ///< "ColorScale": multiplies red, green and blue of drawn colours
   Point2F mSelectorPos;
   bool mPositionChanged = false;  ///< read the colour at the next draw
   bool mMouseOver = false;
   bool mMouseDown = false;
   bool mActionOnMove = false;     ///< "ActionOnMove"
   S32 mSelectorGap = 1;           ///< "SelectorGap"

   GuiColorPickerCtrl();

   /// Each coordinate kept inside 0..extent - 1; the colour is read at the next draw.
   void setSelectorPos(const Point2F& point);
   const Point2F& getSelectorPos() const { return mSelectorPos; }
   void updateColor() { mPositionChanged = true; }
   /// Places the selector from `PickColor` by the mode; the colour the place stands for.
   ColorF calculateSelectorPos();

   void onRender(Point2F offset, const RectF& updateRect) override;
   /// `BaseColor` in mode "Pallet", otherwise `PickColor`.
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override { mMouseOver = true; }
   void onMouseLeave(const GuiEvent& event) override { mMouseOver = false; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiColorPickerCtrl);

private:
   void drawField(const RectF& bounds);
   void drawSelectorLines(const RectF& bounds, const Point2F& selector, bool horizontal, bool vertical) const;
   /// Reads the pixel under the selector into `PickColor` and reports it.
   void readPickedColor(const Point2F& selector);
   void moveSelectorTo(const GuiEvent& event);
   void runAltCommand();
};

/// ColorIScale: red, green and blue times factor, each kept to its low 8
/// bits (in 64-bit arithmetic, never an out-of-range conversion); alpha as given.
ColorI scaleColorI(S32 red, S32 green, S32 blue, S32 alpha, F64 factor);
