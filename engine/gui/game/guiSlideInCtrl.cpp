/*
 * Moves a control between its home position and a spot outside its parent. slideIn and slideOut
 * set up the target and the offset, with placeAtEdge working out the outside spot; advanceTime
 * then interpolates, and finishSlide settles position and visibility before calling script.
 * mSliding guards the whole run: while it is set, new slides and direction changes are refused and
 * the home position is frozen.
 */
#include "gui/game/guiSlideInCtrl.h"

#include <cmath>

#include "console/consoleTypes.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"

IMPLEMENT_CONOBJECT(GuiSlideInCtrl);

namespace
{
/// What a direction does to one coordinate of the edge position: keep it,
/// put the control just before the parent's near edge (-w), or at its far edge (W).
enum class EdgeSide : U8
{
   Keep,
   Before,
   After,
};

struct EdgeRule
{
   EdgeSide x;
   EdgeSide y;
};

/// The edge position of every direction but Manual, in SlideFrom order; the
/// labels are the field's and, in any letter case, setSlideFrom's keywords.
const EdgeRule EdgeRules[] = {
   {EdgeSide::Keep, EdgeSide::Before},  {EdgeSide::Before, EdgeSide::Keep},  {EdgeSide::After, EdgeSide::Keep},
   {EdgeSide::Keep, EdgeSide::After},   {EdgeSide::Before, EdgeSide::Before}, {EdgeSide::After, EdgeSide::Before},
   {EdgeSide::Before, EdgeSide::After}, {EdgeSide::After, EdgeSide::After},
};
// Manual has no entry here, so slideFromKeyword tests for it separately.
const EnumTable::Enums SlideFromEnums[] = {
   {GuiSlideInCtrl::FromTop, "Top"},
   {GuiSlideInCtrl::FromLeft, "Left"},
   {GuiSlideInCtrl::FromRight, "Right"},
   {GuiSlideInCtrl::FromBottom, "Bottom"},
   {GuiSlideInCtrl::FromTopLeft, "TopLeft"},
   {GuiSlideInCtrl::FromTopRight, "TopRight"},
   {GuiSlideInCtrl::FromBottomLeft, "BottomLeft"},
   {GuiSlideInCtrl::FromBottomRight, "BottomRight"},
};
EnumTable gSlideFromTable(S32(std::size(SlideFromEnums)), SlideFromEnums);

// Keep has no branch of its own and would yield the parent's size, so callers must skip the
// coordinate for it.
F32 edgeCoordinate(EdgeSide side, F32 own, F32 parent) { return side == EdgeSide::Before ? -own : parent; }
} // namespace

void GuiSlideInCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("slideInFrom", TypeEnum, Offset(mSlideInFrom, GuiSlideInCtrl), 1, &gSlideFromTable);
   addField("manualStartAngle", TypeF32, Offset(mManualStartAngle, GuiSlideInCtrl));
}

S32 GuiSlideInCtrl::slideFromKeyword(const char* keyword)
{
   for (const EnumTable::Enums& entry : SlideFromEnums)
      if (!dStrcasecmp(keyword, entry.label))
         return entry.index;
   return !dStrcasecmp(keyword, "manual") ? FromManual : FromLeft;
}

void GuiSlideInCtrl::setSlideFrom(S32 from)
{
   if (mSliding)
   {
      Con::errorf(ConsoleLogType(3), "Can not set the slide from direction while transitioning.");
      return;
   }
   mSlideInFrom = from;
}

bool GuiSlideInCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Takes the position loaded from the object's fields as home.
   if (!mSliding)
      mHomePosition = mPosition;
   return true;
}

void GuiSlideInCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // Positions passed through during a slide must not become the home, or the control would lose
   // the place it returns to.
   if (!mSliding)
      mHomePosition = mPosition;
}

void GuiSlideInCtrl::placeAtEdge(bool intoTarget)
{
   Point2F parentSize;
   if (GuiControl* parent = getParent())
      parentSize = parent->getExtent();
   else if (GuiCanvas* root = getRoot())
      parentSize = root->getExtent();
   // Whole pixels only: all sizes are truncated before the edge is worked out. With neither a
   // parent nor a root, the parent size keeps its default value.
   const F32 W = std::trunc(parentSize.x), H = std::trunc(parentSize.y);
   const F32 w = std::trunc(mExtent.x), h = std::trunc(mExtent.y);
   // A coordinate the direction keeps comes from here: the current position for a slide-in, the
   // previous target for a slide-out.
   Point2F edge = intoTarget ? mTargetPosition : mPosition;
   bool setX = true, setY = true;
   if (mSlideInFrom == FromManual)
   {
      // The larger component picks the edge, with 0.707 close to the cosine of 45 degrees. In an
      // 800 by 600 parent, angle 0 gives c 1 and s 0, so the control starts at x 800, y 0; near
      // half pi it starts at y -h, above the top.
      const F32 c = std::cos(mManualStartAngle), s = std::sin(mManualStartAngle);
      if (c > 0.707f || c < -0.707f)
      {
         edge.x = c > 0.707f ? W : -w;
         edge.y = H * s;
      }
      else
      {
         edge.x = W * c;
         edge.y = s > 0.707f ? -h : H;
      }
   }
   else
   {
      // The index can be out of range, since setSlideFrom stores whatever number it is given; such
      // a value acts as Left.
      const bool known = mSlideInFrom >= 0 && mSlideInFrom < S32(std::size(EdgeRules));
      const EdgeRule rule = known ? EdgeRules[mSlideInFrom] : EdgeRules[FromLeft];
      setX = rule.x != EdgeSide::Keep;
      setY = rule.y != EdgeSide::Keep;
      if (setX)
         edge.x = edgeCoordinate(rule.x, w, W);
      if (setY)
         edge.y = edgeCoordinate(rule.y, h, H);
   }
   if (intoTarget)
   {
      mTargetPosition = edge;
      return;
   }
   if (setX)
      setLeft(edge.x);
   if (setY)
      setTop(edge.y);
}

void GuiSlideInCtrl::slideIn(F32 milliseconds)
{
   if (mSliding || mSlidIn)
      return;
   mSlidIn = true;
   mElapsedTime = 0;
   mSlideTime = milliseconds * 0.001f;
   setVisible(true);
   // Must be set before placeAtEdge moves the control, because resize records a new home whenever
   // no slide is running.
   mSliding = true;
   mTargetPosition = mHomePosition;
   placeAtEdge(false);
   // Taken after the move to the edge, so it spans the whole path. With a width of 200, home x 50
   // and Left, the start is -200 and the offset 250.
   mSlideOffset = mTargetPosition - mPosition;
   if (milliseconds > 0)
      return;
   finishSlide();
   setVisible(true);
}

void GuiSlideInCtrl::slideOut(F32 milliseconds)
{
   // mSlidIn starts out false, so a control that has never slid in ignores this call.
   if (mSliding || !mSlidIn)
      return;
   mSlidIn = false;
   mElapsedTime = 0;
   mSlideTime = milliseconds * 0.001f;
   setVisible(true);
   mSliding = true;
   // Only the target is written here; the control itself stays put until time advances.
   placeAtEdge(true);
   mSlideOffset = mTargetPosition - mPosition;
   if (!(milliseconds > 0))
      finishSlide();
}

void GuiSlideInCtrl::abortSlide()
{
   // The normal ending runs, so script gets its onDoneSlide call for an aborted slide too.
   if (mSliding)
      finishSlide();
}

void GuiSlideInCtrl::advanceTime(F32 seconds)
{
   // A pause freezes the elapsed time, so the slide resumes where it stopped. It does not hold
   // back slideIn, slideOut or abortSlide.
   if (!mSliding || mPaused)
      return;
   mElapsedTime += seconds;
   // Ending here on equality as well keeps a zero slide time out of the division below.
   if (!(mElapsedTime < mSlideTime))
   {
      finishSlide();
      return;
   }
   // Linear in time, landing on whole pixels from the target.
   const F32 k = 1.0f - mElapsedTime / mSlideTime;
   // k falls from 1 to 0, so the remaining offset shrinks: halfway through the slide from -200 to
   // 50, x is 50 - 125, or -75.
   setPosition({mTargetPosition.x - std::trunc(k * mSlideOffset.x),
                mTargetPosition.y - std::trunc(k * mSlideOffset.y)});
}

void GuiSlideInCtrl::finishSlide()
{
   // Placed while mSliding is still set, so the outside spot of a slide-out is not recorded as
   // home.
   setPosition(mTargetPosition);
   mSliding = false;
   if (!mSlidIn)
   {
      // Hidden before it moves, so the jump back home is not seen.
      setVisible(false);
      setPosition(mHomePosition);
   }
   // Called last, with mSliding already cleared, so a script handler can start the next slide from
   // inside the callback.
   guiWidget::callIfDefined(this, "onDoneSlide", mSlidIn ? "1" : "0");
}

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiSlideInCtrl, setSlideFrom, void, 3, 3, "")
{
   object->setSlideFrom(GuiSlideInCtrl::slideFromKeyword(argv[2]));
}
ConsoleMethod(GuiSlideInCtrl, slideIn, void, 3, 3, "") { object->slideIn(F32(dAtof(argv[2]))); }
ConsoleMethod(GuiSlideInCtrl, slideOut, void, 3, 3, "") { object->slideOut(F32(dAtof(argv[2]))); }
ConsoleMethod(GuiSlideInCtrl, abortSlide, void, 2, 2, "") { object->abortSlide(); }
ConsoleMethod(GuiSlideInCtrl, isSlidIn, bool, 2, 2, "") { return object->isSlidIn(); }
ConsoleMethod(GuiSlideInCtrl, pause, void, 2, 2, "") { object->pause(); }
ConsoleMethod(GuiSlideInCtrl, unpause, void, 2, 2, "") { object->unpause(); }
