// GuiControlArrayControl (a table of children) and GuiRadialArrayCtrl (a
// ring of children), both laid out when they are resized.
#pragma once

#include "console/consoleTypes.h"
#include "gui/core/guiControl.h"

/// Child i goes to column i mod colCount, row i div colCount. A width of
/// -1 takes the rest of the control and ends the columns; columns without
/// a width (missing from `colSizes` or after a -1) are 0 wide.
class GuiControlArrayControl : public GuiControl
{
   typedef GuiControl Parent;

public:
   S32 mCols = 0;
   S32Vector mColumnSizes;
   /// -1: each child keeps its own height.
   S32 mRowSize = 30;
   S32 mRowSpacing = 2;
   S32 mColSpacing = 0;

   /// The offsets and widths of the first `count` columns (at most colCount)
   /// in a control of that width.
   void computeColumns(F32 width, S32 count, std::vector<S32>& offsets, std::vector<S32>& widths) const;

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void inspectPostApply() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiControlArrayControl);
};

/// Children on a circle of radius `scale` x the GUI scale around the
/// centre, `angle` degrees apart and spread evenly around straight up;
/// positive angles turn clockwise. Children keep their sizes.
class GuiRadialArrayCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   F32 mAngle = 0;
   S32 mScale = 10;

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void addObject(SimObject* object) override;
   void inspectPostApply() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiRadialArrayCtrl);
};
