// GuiStackControl: lines its children up and sizes itself to the line.
#pragma once

#include "gui/core/guiControl.h"

enum GuiStackingType : S32
{
   StackingVertical = 4,
   StackingHorizontal = 5,
   /// Vertical when the control is at least as high as it is wide.
   StackingDynamic = 6,
};
enum GuiHorizStacking : S32
{
   StackLeftToRight = 0,
   StackRightToLeft = 1,
};
enum GuiVertStacking : S32
{
   StackTopToBottom = 2,
   StackBottomToTop = 3,
};

/// Children are placed in child order from the left (top) edge, each
/// followed by `Padding`; along the stacking direction the control becomes
/// as long as the line, across it it keeps the size it is given. The growth
/// order only decides which edge stays put.
class GuiStackControl : public GuiControl
{
   typedef GuiControl Parent;

public:
   S32 mStackingType = StackingVertical;
   S32 mHorizStacking = StackLeftToRight;
   S32 mVertStacking = StackTopToBottom;
   F32 mPadding = 0;
   bool mScaleChildren = false;

   GuiStackControl();

   /// The stacking step from the extent oldExtent to newExtent; never nested.
   /// Both are taken by value: callers pass the control's own extent, which
   /// the step rewrites before it reads newExtent for the growth shift.
   void updateStack(Point2F oldExtent, Point2F newExtent);

   bool onWake() override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   bool reorderObject(SimObject* object, SimObject* before = nullptr) override;
   void childResized(GuiControl* child) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiStackControl);

private:
   bool mStackingInProgress = false;
};
