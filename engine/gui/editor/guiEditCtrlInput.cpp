// GuiEditCtrl: handle hits, the mouse and keys in edit mode, cursors and drawing.
#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiEditCtrl.h"
#include "platform/platformInput.h"
#include "sim/simBase.h"

namespace
{
/// Whether p lies within 3 pixels of v (the difference truncated toward zero).
bool near(F32 p, S32 v)
{
   S32 d = S32(p - F32(v));
   return d >= -3 && d <= 3;
}

/// The handle coordinates of a box: left/right/centre and top/bottom/centre.
struct HandleLines
{
   // The far edges are inclusive, hence the minus 1: a box at x 10 with width 21 gives lx 10, rx
   // 30 and cx 20. With width 20 the centre rounds down, (10 + 29) >> 1 = 19.
   S32 lx, rx, cx, ty, by, cy;
   explicit HandleLines(const RectF& b)
       : lx(S32(b.point.x)), rx(S32(b.point.x + b.extent.x - 1)), cx((lx + rx) >> 1), ty(S32(b.point.y)),
         by(S32(b.point.y + b.extent.y - 1)), cy((ty + by) >> 1)
   {
   }
};

bool shiftHeld(const GuiEvent& event) { return (event.modifier & GuiKeys::ShiftMask) != 0; }
} // namespace

S32 GuiEditCtrl::hitTestHandles(const Point2F& p, const RectF& b)
{
   // The first match wins, so corners listed before the edge handles take overlaps. On a 5 by 5
   // box at the origin nearly all handles lie within reach of (2, 2), and the result is SizeLeft |
   // SizeTop.
   const HandleLines h(b);
   // In this order; there is no centre handle.
   const struct
   {
      S32 x, y, edges;
   } handles[] = {
      {h.lx, h.ty, SizeLeft | SizeTop},   {h.cx, h.ty, SizeTop},    {h.rx, h.ty, SizeRight | SizeTop},
      {h.lx, h.by, SizeLeft | SizeBottom}, {h.cx, h.by, SizeBottom}, {h.rx, h.by, SizeRight | SizeBottom},
      {h.lx, h.cy, SizeLeft},             {h.rx, h.cy, SizeRight},
   };
   for (const auto& handle : handles)
      if (near(p.x, handle.x) && near(p.y, handle.y))
         return handle.edges;
   return 0;
}

RectF GuiEditCtrl::editorBox(GuiControl* control) const
{
   // Goes through global coordinates because the control may sit any number of parents deep; only
   // the position is converted, the extent is taken as it is.
   return RectF{globalToLocalCoord(control->localToGlobalCoord({0, 0})), control->getExtent()};
}

RectF GuiEditCtrl::getRubberBandRect() const
{
   // The drag may run in any direction, so the corners are sorted first. Both end pixels count: an
   // anchor at x 10 and a pointer at x 4 give x 4 with width 7.
   const Point2F low{std::min(mSelectionAnchor.x, mLastMousePos.x), std::min(mSelectionAnchor.y, mLastMousePos.y)};
   const Point2F high{std::max(mSelectionAnchor.x, mLastMousePos.x), std::max(mSelectionAnchor.y, mLastMousePos.y)};
   return RectF{low, Point2F{high.x - low.x + 1, high.y - low.y + 1}};
}

GuiControl* GuiEditCtrl::hitControl(const Point2F& point, S32 layer)
{
   // Needs a content control; the mouse handlers return early without one before they come here.
   return mContentControl->findHitControl(point, layer);
}

// ---- the mouse ----------------------------------------------------------------------------

void GuiEditCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onMouseDown(event);
      return;
   }
   if (!mContentControl)
      return;
   setFirstResponder();
   mouseLock();
   mLastMousePos = globalToLocalCoord(event.mousePoint);
   // Handles are tried before the hit test because they reach up to 3 pixels outside the control,
   // where the hit would be something else. They count only for a single selection.
   const std::vector<GuiControl*> selected = selection();
   if (selected.size() == 1)
   {
      if (S32 edges = hitTestHandles(mLastMousePos, editorBox(selected[0])))
      {
         mSizingEdges = edges;
         mMouseMode = Sizing;
         return;
      }
   }
   // The add set is a notify reference and turns null when its control is deleted, so editing
   // falls back to the content control.
   if (!mCurrentAddSet)
      mCurrentAddSet = mContentControl;
   GuiControl* hit = hitControl(mLastMousePos, mCurrentAddSet->mLayer);
   // The hit control may take the press for itself by returning true. Its hook can also change the
   // editor, so both references are tested again before use.
   if (hit->onMouseDownEditor(event, getScreenPosition()) || !mContentControl || !mCurrentAddSet)
      return;
   if (isSelected(hit))
   {
      // Pressing a selected control starts a move of the whole selection, while Shift takes that
      // one control out. The start positions and the global press point are what moveWithAxisLock
      // later measures from and restores to.
      if (!shiftHeld(event))
      {
         mDragBeginPoint = event.mousePoint;
         mDragBeginPoints.clear();
         for (GuiControl* control : selection())
            mDragBeginPoints.push_back(DragStart{control, control->getPosition()});
         mMouseMode = Moving;
         return;
      }
      // The callback runs before the removal, so the script still finds the control in the
      // selection.
      callback("onRemoveSelected", hit);
      removeSelection(hit);
      mMouseMode = Idle;
      return;
   }
   // A press on the add set itself, between its children, opens a rubber band. With Shift the old
   // selection stays and the band adds to it.
   if (hit == mCurrentAddSet)
   {
      if (!shiftHeld(event))
         clearWithCallback();
      mSelectionAnchor = mLastMousePos;
      mMouseMode = RubberBand;
      return;
   }
   GuiControl* parent = hit->getParent();
   // Shift extends the selection only among children of the current add set. A control with
   // another parent makes that parent the add set and starts the selection over, even with Shift,
   // so positions in the selection share one coordinate system.
   if (shiftHeld(event) && parent == mCurrentAddSet)
      appendUnlessLocked(hit, true);
   else if (hit != mContentControl)
   {
      mCurrentAddSet = parent;
      clearWithCallback();
      appendUnlessLocked(hit, true);
   }
   // Picking a control doesn't start a move; dragging it takes a second press, which then finds it
   // selected.
   mMouseMode = Idle;
}

void GuiEditCtrl::sizeControl(GuiControl* control, const GuiEvent& event)
{
   // Control positions are relative to their parent, so the pointer is brought into the add set's
   // coordinates before the two are compared.
   const Point2F q = mCurrentAddSet->globalToLocalCoord(event.mousePoint);
   const Point2F c = control->getPosition(), size = control->getExtent(), minimum = control->getMinExtent();
   Point2F position = c, extent = size;
   if (mSizingEdges & SizeLeft)
   {
      position.x = q.x;
      extent.x = c.x + size.x - q.x;
      // At the minimum the opposite edge must stay put, so the position is pulled back too. For x
      // 50, width 40, minimum 20 and the pointer at 80, the width would be 10; position becomes 70
      // and width 20, leaving the right edge at 90.
      if (extent.x < minimum.x)
      {
         position.x -= minimum.x - extent.x;
         extent.x = minimum.x;
      }
   }
   else if (mSizingEdges & SizeRight)
      extent.x = std::max(q.x - c.x, minimum.x);
   // The vertical edges are handled apart from the horizontal ones, so a corner handle, which
   // carries one bit of each, sizes both ways in one step.
   if (mSizingEdges & SizeTop)
   {
      position.y = q.y;
      extent.y = c.y + size.y - q.y;
      if (extent.y < minimum.y)
      {
         position.y -= minimum.y - extent.y;
         extent.y = minimum.y;
      }
   }
   else if (mSizingEdges & SizeBottom)
      extent.y = std::max(q.y - c.y, minimum.y);
   // Held as a notify reference so that the add set isn't told about a control that was deleted in
   // the course of its resize.
   SimObjectPtr<GuiControl> sized = control;
   control->resize(position, extent);
   if (sized && mCurrentAddSet)
      mCurrentAddSet->childResized(sized);
   // Reported on each drag step, which lets scripts follow the size while it changes.
   if (!selection().empty())
      callback("onSelect", selection()[0]);
}

void GuiEditCtrl::moveWithAxisLock(const GuiEvent& event, Point2F& delta)
{
   // Measured from the press, not from the previous event, and each axis is judged alone. After 25
   // pixels right and 6 down, the tops return to their start values and delta.y becomes 0 while x
   // moves on; a travel of exactly 10 is already free.
   const Point2F travel = event.mousePoint - mDragBeginPoint;
   if (travel.y > -10 && travel.y < 10)
   {
      for (DragStart& start : mDragBeginPoints)
         if (start.control && start.control->getTop() != start.position.y)
            start.control->resize({start.control->getLeft(), start.position.y}, start.control->getExtent());
      delta.y = 0;
   }
   if (travel.x > -10 && travel.x < 10)
   {
      for (DragStart& start : mDragBeginPoints)
         if (start.control && start.control->getLeft() != start.position.x)
            start.control->resize({start.position.x, start.control->getTop()}, start.control->getExtent());
      delta.x = 0;
   }
}

void GuiEditCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onMouseDragged(event);
      return;
   }
   if (!mContentControl)
      return;
   if (!mCurrentAddSet)
      mCurrentAddSet = mContentControl;
   const Point2F local = globalToLocalCoord(event.mousePoint);
   GuiControl* hit = hitControl(local, mCurrentAddSet->mLayer);
   if (hit->onMouseDraggedEditor(event, getScreenPosition()) || !mContentControl || !mCurrentAddSet)
      return;
   if (mMouseMode == Sizing)
   {
      // Sizing works from the pointer's absolute position, so mLastMousePos is left alone and
      // stays at the press point.
      if (!selection().empty())
         sizeControl(selection()[0], event);
      return;
   }
   if (mMouseMode == Moving && !selection().empty())
   {
      Point2F delta = local - mLastMousePos;
      if (shiftHeld(event))
         moveWithAxisLock(event, delta);
      moveSelection(delta);
      // Advances by the delta applied, not to the pointer, so travel held back by the axis lock
      // stays pending. If 9 pixels were withheld from the start and the pointer reaches 10, the
      // next delta is the full 10.
      mLastMousePos = mLastMousePos + delta;
      return;
   }
   // Supplies the moving corner of the rubber band that getRubberBandRect reads.
   mLastMousePos = local;
}

void GuiEditCtrl::onMouseUp(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onMouseUp(event);
      return;
   }
   if (!mContentControl)
      return;
   if (!mCurrentAddSet)
      mCurrentAddSet = mContentControl;
   GuiControl* hit = hitControl(mLastMousePos, mCurrentAddSet->mLayer);
   if (hit->onMouseUpEditor(event, getScreenPosition()))
      return;
   mouseUnlock();
   mDragBeginPoints.clear();
   mDragBeginPoint = {-1, -1};
   // Must come before the band is computed, as the release point is its final corner.
   mLastMousePos = globalToLocalCoord(event.mousePoint);
   if (mMouseMode == RubberBand && mCurrentAddSet)
   {
      const RectF band = getRubberBandRect();
      auto inside = [&band](const Point2F& p) {
         // The band is half-open: x 4 with width 7 takes in 4 to 10 and leaves out 11.
         return p.x >= band.point.x && p.x < band.point.x + band.extent.x && p.y >= band.point.y &&
                p.y < band.point.y + band.extent.y;
      };
      // The children are copied as notify references because "onAddSelected" runs script inside
      // the loop, which may delete or reorder them.
      std::vector<SimObjectPtr<GuiControl>> children;
      for (U32 i = 0; i < mCurrentAddSet->size(); i++)
         children.emplace_back(mCurrentAddSet->childAt(i));
      for (SimObjectPtr<GuiControl>& child : children)
      {
         if (!child)
            continue;
         const RectF box = editorBox(child);
         // The last pixel inside the box. Testing it along with the upper left corner means a
         // child must lie wholly within the band; touching it isn't enough.
         const Point2F lowerRight{box.point.x + box.extent.x - 1, box.point.y + box.extent.y - 1};
         if (inside(box.point) && inside(lowerRight) && !isSelected(child))
            appendUnlessLocked(child, true);
      }
   }
   // Runs after moves and sizings as well as after picks, so "onSelect" follows any release that
   // leaves exactly one control selected.
   reportSingle();
   setFirstResponder();
   mMouseMode = Idle;
}

void GuiEditCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onRightMouseDown(event);
      return;
   }
   if (!mContentControl)
      return;
   setFirstResponder();
   GuiControl* hit = hitControl(globalToLocalCoord(event.mousePoint), mLayer - 1);
   // A right press elsewhere makes the control under the pointer the add set. The callback goes
   // out first, while the old add set and selection are still in place.
   if (hit != mCurrentAddSet)
   {
      callback("onClearSelected");
      mCurrentAddSet = hit;
      clearSelection();
   }
   GuiEvent copy = event;
   copy.mousePoint = mLastMousePos;
   hit->onRightMouseDownEditor(copy, getScreenPosition());
}

bool GuiEditCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mActive)
      return Parent::onKeyDown(event);
   if ((event.modifier & GuiKeys::CtrlMask) == 0 && (event.keyCode == KEY_BACKSPACE || event.keyCode == KEY_DELETE))
   {
      // Scripts hear of the deletion while the selected controls still exist.
      callback("onDelete");
      deleteSelection();
      return true;
   }
   return false;
}

// ---- cursors ------------------------------------------------------------------------------

bool GuiEditCtrl::findCursors()
{
   // The order must match CursorSlot, since the index of a name is also its slot in mCursors.
   static const char* const names[CursorCount] = {"DefaultCursor", "LeftRightCursor", "UpDownCursor",
                                                  "NWSECursor",    "NESWCursor",      "MoveCursor"};
   bool all = true;
   // The cached cursors are notify references. If one has been deleted, all the names are looked
   // up again.
   for (const SimObjectPtr<GuiCursor>& cursor : mCursors)
      all = all && !cursor.isNull();
   if (all)
      return true;
   all = true;
   for (U32 i = 0; i < CursorCount; i++)
   {
      GuiCursor* cursor = nullptr;
      Sim::findObject(names[i], cursor);
      mCursors[i] = cursor;
      all = all && cursor;
   }
   return all;
}

void GuiEditCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   showCursor = true;
   const std::vector<GuiControl*> selected = selection();
   if (selected.size() == 1 && findCursors())
   {
      // During a sizing drag the edges from the press decide, so the cursor holds even when the
      // pointer runs off the handle, as it does once the minimum size is reached.
      const S32 edges =
         mMouseMode == Sizing ? mSizingEdges : hitTestHandles(globalToLocalCoord(event.mousePoint), editorBox(selected[0]));
      switch (edges)
      {
      case SizeLeft | SizeTop:
      case SizeRight | SizeBottom: cursor = mCursors[NWSECursorSlot]; break;
      case SizeRight | SizeTop:
      case SizeLeft | SizeBottom: cursor = mCursors[NESWCursorSlot]; break;
      case SizeLeft:
      case SizeRight: cursor = mCursors[LeftRightCursorSlot]; break;
      case SizeTop:
      case SizeBottom: cursor = mCursors[UpDownCursorSlot]; break;
      // Off the handles the caller's cursor is left unchanged.
      default: break;
      }
   }
   if (mMouseMode == Moving && !cursor)
      cursor = mCursors[MoveCursorSlot];
}

// ---- drawing ------------------------------------------------------------------------------

void GuiEditCtrl::drawHandles(const RectF& box, const ColorI& outline, const ColorI& handle)
{
   const HandleLines h(box);
   // The editor's lower right corner in global coordinates, where the guide lines to the right and
   // downward end. Those to the left and top start at 0 and are drawn stronger, with alpha 153
   // against 77.
   const Point2F e = localToGlobalCoord(mExtent);
   const S32 ex = S32(e.x), ey = S32(e.y);
   const ColorI green{0, 255, 0, U8(0.6f * 255 + 0.5f)}, lightGreen{0, 255, 0, U8(0.3f * 255 + 0.5f)};
   if (h.lx > 0 && h.ty > 0)
   {
      GSurface::drawLineXY(0, h.ty, h.lx, h.ty, green);
      GSurface::drawLineXY(h.lx, 0, h.lx, h.ty, green);
   }
   if (h.lx > 0 && h.by > 0)
      GSurface::drawLineXY(0, h.by, h.lx, h.by, green);
   if (h.rx > 0 && h.ty > 0)
      GSurface::drawLineXY(h.rx, 0, h.rx, h.ty, green);
   if (h.lx < ex && h.by < ey)
      GSurface::drawLineXY(h.lx, h.by, h.lx, ey, lightGreen);
   if (h.rx < ex)
   {
      if (h.by < ey)
      {
         GSurface::drawLineXY(h.rx, h.by, h.rx, ey, lightGreen);
         GSurface::drawLineXY(h.rx, h.by, ex, h.by, lightGreen);
      }
      if (h.ty < ey)
         GSurface::drawLineXY(h.rx, h.ty, ex, h.ty, lightGreen);
   }
   // The same eight points that hitTestHandles tests. Each square with its outline spans 3 pixels
   // either side of its point, about the reach of a hit, so a change to one belongs in the other.
   const S32 points[8][2] = {{h.lx, h.ty}, {h.lx, h.cy}, {h.lx, h.by}, {h.rx, h.ty},
                             {h.rx, h.cy}, {h.rx, h.by}, {h.cx, h.ty}, {h.cx, h.by}};
   for (const auto& p : points)
   {
      GSurface::fillRect(RectF{{F32(p[0] - 2), F32(p[1] - 2)}, {5, 5}}, handle);
      GSurface::drawRectOutline(RectF{{F32(p[0] - 3), F32(p[1] - 3)}, {7, 7}}, outline);
   }
}

void GuiEditCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mActive && mCurrentAddSet)
   {
      static const ColorI frames[5] = {
         {0, 0, 128, 140}, {0, 0, 128, 140}, {0, 255, 0, 140}, {255, 255, 0, 140}, {255, 255, 0, 140}};
      RectF box{mCurrentAddSet->localToGlobalCoord({0, 0}), mCurrentAddSet->getExtent()};
      // Five nested frames, each one pixel further in, start 2 pixels outside the add set. The
      // third, green, falls exactly on its edge and the last lies 2 pixels inside.
      box.point = box.point - Point2F{2, 2};
      box.extent = box.extent + Point2F{4, 4};
      for (const ColorI& color : frames)
      {
         GSurface::drawRectOutline(box, color);
         box.point = box.point + Point2F{1, 1};
         box.extent = box.extent - Point2F{2, 2};
      }
   }
   if (mActive)
   {
      const std::vector<GuiControl*> selected = selection();
      const ColorI black{0, 0, 0, 255}, white{255, 255, 255, 255}, grey{128, 128, 128, 255};
      const bool several = selected.size() > 1;
      // The colours tell whether handles can be used: black with a white outline for a single
      // control, which can be sized, the reverse for several, and grey fill while the editor lacks
      // the keyboard focus.
      ColorI handle = several ? white : black;
      if (!isFirstResponder())
         handle = grey;
      for (GuiControl* control : selected)
         drawHandles(RectF{control->localToGlobalCoord({0, 0}), control->getExtent()}, several ? black : white, handle);
      if (mMouseMode == RubberBand)
      {
         RectF band = getRubberBandRect();
         // The band is kept editor-local, so the render offset carries it to the screen.
         band.point = band.point + offset;
         GSurface::drawRectOutline(band, white);
      }
   }
   renderChildControls(offset, updateRect);
}
