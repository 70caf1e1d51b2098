// GuiFilterCtrl: a response curve on [0, 1] edited by dragging its points.
#pragma once

#include <string>

#include "console/consoleTypes.h"
#include "gui/core/guiControl.h"

/// Evenly spaced points (point i of n at x = i / (n - 1)) with heights in
/// [0, 1], joined by a Catmull-Rom spline clamped to [0, 1]. "controlPoints"
/// stays in [2, MaxPoints]; when the curve's count differs from it, the next
/// wake or frame resets the curve to the identity ramp of that count.
class GuiFilterCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 MinPoints = 2;
   static constexpr S32 MaxPoints = 256;

   S32 mControlPointRequest = 7; ///< "controlPoints"
   F32Vector mFilter;            ///< "filter"

   GuiFilterCtrl();

   /// The curve at x (clamped to [0, 1]); 0 with fewer than two points.
   F32 evaluateCurve(F32 x) const;
   /// Point i of n becomes i / (n - 1).
   void identity();
   /// Each value as "%1.5f ".
   std::string getValueText() const;
   /// The values become the curve (and its count); refused outside [2, MaxPoints] values.
   bool setValues(const F32* values, U32 count);
   S32 getCurrentPoint() const { return mCurrentPoint; }

   bool onWake() override;
   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFilterCtrl);

private:
   /// Resizes and resets the curve when "controlPoints" asks for another count.
   bool resetIfResized();
   /// The current point's value from a control-local y.
   void setCurrentFromY(F32 y);

   S32 mCurrentPoint = -1;
};
