// GuiFrameSetCtrl: a grid of frames, one child per frame, separated by
// dividers the mouse can drag. See guiContainers.h.
#pragma once

#include <memory>
#include <vector>

#include "gui/core/guiControl.h"

class GuiFrameSetCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// Values of borderEnable, borderMovable and the per-frame settings.
   enum FrameState : S32
   {
      FrameStateOn = 0,   ///< "alwaysOn"
      FrameStateOff = 1,  ///< "alwaysOff"
      FrameStateAuto = 2, ///< "dynamic"
   };
   /// What a point hits.
   enum Region : S32
   {
      VerticalDivider = 0,
      HorizontalDivider = 1,
      DividerCrossing = 2,
      NoDivider = 3,
   };

   /// One frame's settings, kept with its child.
   struct FrameDetail
   {
      S32 border = FrameStateAuto;
      S32 movable = FrameStateAuto;
      Point2F minFrameExtent;
   };

   // ---- fields ----
   S32Vector mColumns;
   S32Vector mRows;
   GuiCursor* mMoveCursor = nullptr;
   GuiCursor* mUpDownCursor = nullptr;
   GuiCursor* mLeftRightCursor = nullptr;
   GuiCursor* mDefaultCursor = nullptr;
   S32 mBorderWidth = 4;
   ColorI mBorderColor;
   S32 mBorderEnable = FrameStateAuto;
   S32 mBorderMovable = FrameStateAuto;
   /// One entry per child, in child order (null for a child that is not a control).
   std::vector<std::unique_ptr<FrameDetail>> mFrameDetails;
   bool mAutoBalance = false;
   S32 mFudgeFactor = 0;
   // ---- the grab ----
   S32 mHitRegion = NoDivider;
   Point2F mGrabOffset;
   S32 mHitColumn = -1;
   S32 mHitRow = -1;
   /// Set once a script gives borderColor; until then the profile's border colour is used.
   bool mBorderColorSet = false;

   GuiFrameSetCtrl();

   // ---- script operations ----
   void addColumn();
   void addRow();
   void removeColumn();
   void removeRow();
   /// Error and 0 outside the columns.
   S32 getColumnOffset(S32 index) const;
   S32 getRowOffset(S32 index) const;
   /// Refuses an index outside the columns or an offset out of order (an error each).
   void setColumnOffset(S32 index, S32 offset);
   void setRowOffset(S32 index, S32 offset);
   /// Nothing outside the child list.
   FrameDetail* frameDetail(S32 childIndex);

   /// Places every child in its frame; balance first re-divides evenly,
   /// otherwise offsets give way to the frames' minimum extents.
   void layoutFrames(bool balance);
   /// The region a frame-set point hits; store also records the grab.
   S32 hitTestDividers(const Point2F& point, bool store = false);
   bool initCursors();

   bool onWake() override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFrameSetCtrl);

private:
   void drawDividers(Point2F offset);
   /// False when a fixed frame next to the grabbed dividers cancels the drag
   /// (a crossing may turn into one divider).
   bool findDraggableDividers();
   /// The range one grabbed divider may move in.
   void dividerLimits(bool column, S32 index, S32& low, S32& high) const;
   void endGrab();
   bool draggingOff() const { return mBorderEnable == FrameStateOff || mBorderMovable == FrameStateOff; }
   /// Calls visit(child index, column, row) for every control child inside the grid.
   template <class F>
   void forEachFrame(F visit) const;
   /// Evenly spread offsets of n frames over length.
   void divide(S32Vector& offsets, F32 length) const;
   void fitToMinimum(S32Vector& offsets, F32 length, bool columns);
};
