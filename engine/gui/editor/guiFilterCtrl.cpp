// GuiFilterCtrl: the curve, its points under the mouse, drawing and the script methods.
#include "gui/editor/guiFilterCtrl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/stringStack.h"
#include "dgl/glDispatch.h"
#include "dgl/gSurface.h"
#include "math/mMathFn.h"

// Edits a curve over 0 to 1 held as evenly spaced control points, and lets scripts read and write
// it as a list of numbers. A press picks the nearest point, drags change its height, and the
// release runs the control's command. The points live in mFilter, while mControlPointRequest holds
// the wanted count; when the two differ, on waking or before a frame, the curve is resized and
// goes back to a straight line.
IMPLEMENT_CONOBJECT(GuiFilterCtrl);

GuiFilterCtrl::GuiFilterCtrl()
{
   mFilter.setSize(U32(mControlPointRequest));
   identity();
}

void GuiFilterCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("controlPoints", TypeS32, Offset(mControlPointRequest, GuiFilterCtrl));
   addField("filter", TypeF32Vector, Offset(mFilter, GuiFilterCtrl));
}

void GuiFilterCtrl::identity()
{
   const U32 n = mFilter.size();
   // Five points become 0, 0.25, 0.5, 0.75 and 1. A single point would divide by zero, so it gets
   // 0.
   for (U32 i = 0; i < n; i++)
      mFilter[i] = n > 1 ? F32(i) / F32(n - 1) : 0.0f;
}

F32 GuiFilterCtrl::evaluateCurve(F32 x) const
{
   const S32 n = S32(mFilter.size());
   if (n < 2)
      return 0;
   x = std::clamp(x, 0.0f, 1.0f);
   const F32 b = x * F32(n - 1);
   // At x = 1 the last segment ends: its far point is the last one.
   const S32 i = std::min(S32(std::floor(b)), n - 2);
   const F32 t = b - F32(i);
   const F32 p1 = mFilter[U32(i)], p2 = mFilter[U32(i + 1)];
   // The spline needs a neighbour on each side, so at the ends one is made by extending the
   // segment in a straight line: p1 = 0.2 and p2 = 0.5 give p0 = -0.1.
   const F32 p0 = i > 0 ? mFilter[U32(i - 1)] : p1 + (p1 - p2);
   const F32 p3 = i + 2 < n ? mFilter[U32(i + 2)] : p2 + (p2 - p1);
   // A Catmull-Rom curve can overshoot its control points, so the result is clamped back to the
   // range.
   return std::clamp(MathRoutines::catmullRom(t, p0, p1, p2, p3), 0.0f, 1.0f);
}

std::string GuiFilterCtrl::getValueText() const
{
   std::string text;
   char value[32];
   for (F32 f : mFilter)
   {
      dSprintf(value, sizeof(value), "%1.5f ", f);
      text += value;
   }
   return text;
}

bool GuiFilterCtrl::setValues(const F32* values, U32 count)
{
   // A count out of range is refused before anything is touched, so the old curve survives.
   if (count < U32(MinPoints) || count > U32(MaxPoints))
   {
      Con::warnf("GuiFilterCtrl::setValue - %u values: a curve has %d to %d points", count, MinPoints, MaxPoints);
      return false;
   }
   mFilter.setSize(count);
   for (U32 i = 0; i < count; i++)
      mFilter[i] = values[i];
   // Without this the next resetIfResized would see a count that differs from the request and
   // replace the new values with the straight line.
   mControlPointRequest = S32(count);
   return true;
}

bool GuiFilterCtrl::resetIfResized()
{
   // The request is a script field that can be written directly with any number, so it is checked
   // here and written back clamped, which also keeps the warning from repeating every frame.
   const S32 wanted = std::clamp(mControlPointRequest, MinPoints, MaxPoints);
   if (wanted != mControlPointRequest)
   {
      Con::warnf("GuiFilterCtrl: controlPoints %d is outside %d to %d; %d it is", mControlPointRequest, MinPoints,
                 MaxPoints, wanted);
      mControlPointRequest = wanted;
   }
   if (S32(mFilter.size()) == wanted)
      return false;
   mFilter.setSize(U32(wanted));
   identity();
   return true;
}

bool GuiFilterCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   resetIfResized();
   return true;
}

void GuiFilterCtrl::preRender()
{
   if (resetIfResized())
      setUpdate();
}

void GuiFilterCtrl::setCurrentFromY(F32 y)
{
   if (mCurrentPoint < 0 || mCurrentPoint >= S32(mFilter.size()) || mExtent.y <= 0)
      return;
   // The top is 1 and the bottom 0: y 25 in a height of 100 gives 0.75. Pointers outside the
   // control are held to its edges.
   mFilter[U32(mCurrentPoint)] = 1 - std::min(std::max(y, 0.0f), mExtent.y) / mExtent.y;
   setUpdate();
}

void GuiFilterCtrl::onMouseDown(const GuiEvent& event)
{
   mouseLock();
   setFirstResponder();
   const S32 n = S32(mFilter.size());
   if (n < 2)
      return;
   const Point2F p = globalToLocalCoord(event.mousePoint);
   const F32 step = (mExtent.x - 4) / F32(n - 1);
   // A narrow control's spacing can put the press past the last point.
   const F32 index = step > 0 ? (step * 0.5f + p.x) / step : 0.0f;
   // Half a step is added so that truncation picks the nearest point. With width 104 and five
   // points the step is 25: a press at x 40 gives 2.1, point 2, and one at 35 gives 1.9, point 1.
   mCurrentPoint = std::clamp(S32(std::isfinite(index) ? index : 0.0f), 0, n - 1);
   setCurrentFromY(p.y);
}

void GuiFilterCtrl::onMouseDragged(const GuiEvent& event)
{
   mouseLock();
   setFirstResponder();
   // Only y is used; the point picked at the press stays current however far the pointer moves
   // sideways.
   setCurrentFromY(globalToLocalCoord(event.mousePoint).y);
}

void GuiFilterCtrl::onMouseUp(const GuiEvent& event)
{
   mouseUnlock();
   if (mConsoleCommand && *mConsoleCommand)
      runCommand(mConsoleCommand);
}

void GuiFilterCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF whole{offset, mExtent};
   GSurface::fillRect(whole, ColorI{255, 255, 255, 255});
   GSurface::drawRectOutline(whole, ColorI{0, 0, 0, 255});
   const F32 x0 = offset.x + 2, y0 = offset.y + 2, w = mExtent.x - 4, h = mExtent.y - 4;
   GSurface::drawLineXY(S32(x0), S32(y0 + h), S32(x0 + w), S32(y0), ColorI{230, 230, 230, 255});
   GL::Color4f(0.4f, 0.4f, 0.4f, 1);
   GL::Begin(GL_LINE_STRIP);
   // One vertex per pixel column, truncated to whole pixels. The loop doesn't run when the width
   // leaves nothing inside the border, so w is never zero in the division.
   for (S32 c = 0; F32(c) < w; c++)
   {
      const F32 value = evaluateCurve(F32(c) / w);
      GL::Vertex2f(F32(S32(x0 + F32(c))), F32(S32(y0 + F32(S32((1 - value) * h)))));
   }
   GL::End();
   const S32 n = S32(mFilter.size());
   for (S32 i = 0; i < n && n > 1; i++)
   {
      // The 2 subtracted centres the 5 by 5 square on its point of the curve.
      const F32 px = x0 - 2 + F32(S32(w / F32(n - 1) * F32(i)));
      const F32 py = y0 - 2 + F32(S32(h - h * mFilter[U32(i)]));
      GSurface::fillRect(RectF{{px, py}, {5, 5}}, ColorI{255, 0, 0, 255});
   }
   renderChildControls(offset, updateRect);
}

// ---- script methods -----------------------------------------------------------------------

ConsoleMethod(GuiFilterCtrl, getValue, const char*, 2, 2, "")
{
   const std::string text = object->getValueText();
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   dStrcpy(buffer, text.c_str());
   return buffer;
}

ConsoleMethod(GuiFilterCtrl, setValue, void, 3, 20, "")
{
   std::vector<F32> values;
   if (argc == 3)
   {
      // One argument: a list of values separated by spaces.
      const char* text = argv[2];
      while (*text)
      {
         while (*text == ' ')
            text++;
         if (!*text)
            break;
         values.push_back(F32(dAtof(text)));
         while (*text && *text != ' ')
            text++;
         // One value over the maximum is enough for setValues to refuse the list, so the rest
         // needn't be read.
         if (values.size() > size_t(GuiFilterCtrl::MaxPoints))
            break;
      }
   }
   else
      for (S32 i = 2; i < argc; i++)
         values.push_back(F32(dAtof(argv[i])));
   object->setValues(values.data(), U32(values.size()));
}

ConsoleMethod(GuiFilterCtrl, identity, void, 2, 2, "") { object->identity(); }
