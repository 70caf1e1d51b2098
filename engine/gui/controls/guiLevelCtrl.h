// GuiLevelCtrl: a level meter, also a volume setter. See guiControls.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiLevelCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   Point2F mRange{0, 1};     ///< "range": min, max
   F32 mValue = 0.5f;        ///< "value"
   bool mHorizontal = true;  ///< "horizontal": the bar runs left to right, else top to bottom
   bool mInteractive = true; ///< "interactive": the mouse may change the value
   bool mDepressed = false;
   bool mMouseOver = false;

   GuiLevelCtrl();

   /// value limited to the range.
   void setLevel(F32 value);
   F32 getLevel() const { return mValue; }
   /// The filled share of the bar: (value - min) / (max - min), 0 for a range of no length.
   F32 filledFraction() const;
   /// The value under a point in control coordinates; within 1% of an end it
   /// is that end (vertical: the top is the minimum, as the bar fills from the top).
   F32 valueAt(const Point2F& local) const;

   void onRender(Point2F offset, const RectF& updateRect) override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override { setLevel(dAtof(value)); }
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   /// Plays soundButtonDown at the value's volume (limited to 0..1).
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiLevelCtrl);

private:
   /// Active, awake, visible and interactive.
   bool takesMouse() const;
   void setFromPointer(const GuiEvent& event);
};
