/*
 * Moves along a chain of knots, giving position, rotation and speed at a parameter t whose whole
 * part is a knot index. The knots form a ring owned by the spline, and changing it through these
 * methods marks the time map dirty. The map pairs t with distance travelled; buildTimeMap fills it
 * by sampling positions through value, and value in turn reads it to blend rotation and speed.
 * advanceTime and advanceDist turn t into distance, add to it and turn the sum back into t.
 */
#include "game/cameraSpline.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "platform/platform.h"

namespace
{
/// The bend ratio of the time map: $CameraSpline::epsilon, unless unset or empty.
F32 timeMapEpsilon()
{
   // Read when the map is rebuilt, so a new value takes effect after the next change of the chain.
   const char* text = Con::getVariable("$CameraSpline::epsilon");
   return text && text[0] ? F32(dAtof(text)) : CameraSpline::DefaultEpsilon;
}

/// The linear interpolation of y between two samples at x; y1 when they coincide in x.
F32 interpolate(F32 x, F32 x0, F32 y0, F32 x1, F32 y1)
{
   return x1 == x0 ? y1 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}
} // namespace

// ---- the chain ---------------------------------------------------------------------------------

void CameraSpline::link(Knot* knot)
{
   if (!mFront)
   {
      mFront = knot;
      knot->next = knot->prev = knot;
   }
   else
   {
      // The last knot is the one before the front, so appending needs no walk. In a ring that
      // place is also just ahead of the front, which is why pushFront links the same way and then
      // moves mFront.
      Knot* last = mFront->prev;
      knot->prev = last;
      knot->next = mFront;
      last->next = knot;
      mFront->prev = knot;
   }
   mSize++;
   mDirty = true;
}

void CameraSpline::pushBack(Knot* knot) { link(knot); }

void CameraSpline::pushFront(Knot* knot)
{
   link(knot);
   mFront = knot;
}

// The knot must belong to this chain. It goes back unlinked and the caller owns it; removeAll and
// setKnots delete it.
CameraSpline::Knot* CameraSpline::removeKnot(Knot* knot)
{
   if (knot->next == knot)
      mFront = nullptr;
   else
   {
      if (knot == mFront)
         mFront = knot->next;
      knot->prev->next = knot->next;
      knot->next->prev = knot->prev;
   }
   knot->next = knot->prev = nullptr;
   mSize--;
   mDirty = true;
   return knot;
}

void CameraSpline::removeAll()
{
   while (mFront)
      delete removeKnot(mFront);
   mSize = 0;
   mDirty = true;
}

// Existing knots are reused and the chain is trimmed or grown at its back. The count must be 0 or
// more, and the source must not be this chain's own knots, which trimming may delete.
void CameraSpline::setKnots(const Knot* knots, S32 count)
{
   while (mSize > count)
      delete removeKnot(back());
   while (mSize < count)
      pushBack(new Knot);
   Knot* knot = mFront;
   for (S32 i = 0; i < count; i++, knot = knot->next)
   {
      // Field by field, because copying a whole knot would overwrite the links of the ring.
      knot->position = knots[i].position;
      knot->rotation = knots[i].rotation;
      knot->speed = knots[i].speed;
      knot->type = knots[i].type;
      knot->path = knots[i].path;
   }
   // Needed when the count is unchanged, as no link or removal has then marked the map.
   mDirty = true;
}

CameraSpline::Knot* CameraSpline::getKnot(S32 i) const
{
   if (i < 0 || i >= mSize)
      return nullptr;
   Knot* knot = mFront;
   while (i-- > 0)
      knot = knot->next;
   return knot;
}

// ---- evaluation --------------------------------------------------------------------------------

void CameraSpline::value(F32 t, Knot* result, bool skipRotation)
{
   if (!mFront)
      return;
   // NaN and values outside the chain land on its ends.
   const F32 last = F32(mSize - 1);
   if (!(t > 0))
      t = 0;
   if (t > last)
      t = last;
   const S32 i = S32(std::floor(t));
   const F32 f = t - F32(i);
   Knot* a = getKnot(i);
   Knot* b = a->next == mFront ? a : a->next;
   evaluatePosition(f, a, b, result);
   // Speed is left out along with rotation. buildTimeMap samples this way because both depend on
   // the map it is still filling.
   if (skipRotation)
      return;
   buildTimeMap();
   evaluateRotation(t, i, a, b, result);
}

void CameraSpline::evaluatePosition(F32 f, Knot* a, Knot* b, Knot* result) const
{
   if (a->path == Knot::Linear)
   {
      result->position = a->position * (1 - f) + b->position * f;
      return;
   }
   // A kink or an end of the chain stands in for its own outer neighbour. This gives a kink its
   // corner and keeps the curve from reaching round the ring to the other end.
   const Knot* p0 = a->type == Knot::Kink || a == mFront ? a : a->prev;
   const Knot* p3 = b->type == Knot::Kink || b == mFront->prev ? b : b->next;
   for (U32 axis = 0; axis < 3; axis++)
      result->position[axis] =
         MathRoutines::catmullRom(f, p0->position[axis], a->position[axis], b->position[axis], p3->position[axis]);
}

void CameraSpline::evaluateRotation(F32 t, S32 i, Knot* a, Knot* b, Knot* result)
{
   // Position-only knots are stepped over on both sides, with i0 and i1 following. If knot 1 of 0,
   // 1, 2 is position-only, t = 0.5 blends from knot 0 to knot 2. The search stops at the chain's
   // ends, whose rotation counts whatever their type.
   S32 i0 = i;
   S32 i1 = b == a ? i : i + 1;
   if (a->type == Knot::PositionOnly && a != mFront)
      do
      {
         a = a->prev;
         i0--;
      } while (a->type == Knot::PositionOnly && a != mFront);
   Knot* const last = mFront->prev;
   while (b->type == Knot::PositionOnly && b != last)
   {
      b = b->next;
      i1++;
   }
   if (i0 == i1)
   {
      result->rotation = a->rotation;
      result->speed = a->speed;
      return;
   }
   const F32 d = getDistance(t);
   const F32 d0 = getDistance(F32(i0));
   const F32 d1 = getDistance(F32(i1));
   // Knots with no distance between them would divide by zero below, so the later one is taken.
   if (d1 == d0)
   {
      result->rotation = b->rotation;
      result->speed = b->speed;
      return;
   }
   // The blend follows distance, not t, so the turn keeps pace with the movement. Between
   // distances 0 and 20, a distance of 5 gives u = 0.25, and speeds 10 and 30 blend to 15.
   const F32 u = (d - d0) / (d1 - d0);
   result->rotation.slerp(a->rotation, b->rotation, u);
   result->speed = (1 - u) * a->speed + u * b->speed;
}

// ---- the time map ------------------------------------------------------------------------------

void CameraSpline::buildTimeMap()
{
   if (!mDirty)
      return;
   mTimeMap.clear();
   mTimeMap.reserve(size_t(3 * std::max(mSize, 1)));
   mTimeMap.push_back({0, 0});
   mDirty = false;
   if (!mFront)
      return;
   const F32 end = F32(mSize - 1);
   const F32 epsilon = timeMapEpsilon();
   Knot sample;
   value(0, &sample, true);
   Point3F last = sample.position;
   Point3F prev = sample.position;
   F32 length = 0;
   F32 t = 0;
   // t counted in whole steps, so the samples land on the knots exactly.
   for (U32 step = 1; t < end; step++)
   {
      const F32 next = std::min(F32(step) * SampleStep, end);
      value(next, &sample, true);
      const Point3F p = sample.position;
      length += (p - prev).len();
      // The straight way from the last kept sample against the whole way so far.
      if ((p - last).len() < epsilon * length || next == end || std::floor(t) != std::floor(next))
      {
         mTimeMap.push_back({next, length});
         last = p;
      }
      prev = p;
      t = next;
   }
   // One knot: the end is the start, sampled once more.
   if (mSize == 1)
      mTimeMap.push_back({0, 0});
}

// One search serves both directions, as the member pointers choose which column is the key. Keys
// outside the map are extrapolated from the nearest pair: after entries (2, 20) and (3, 30),
// distance 35 gives t = 3.5, which value later clamps to the last knot.
F32 CameraSpline::lookUp(F32 key, F32 TimeMapEntry::*from, F32 TimeMapEntry::*to) const
{
   const size_t k = mTimeMap.size();
   if (mSize < 2 || k < 2)
      return 0;
   // The first entry at or past the key (the last one past the end), and the one before.
   size_t j = 1;
   while (j < k - 1 && !(key <= mTimeMap[j].*from))
      j++;
   const TimeMapEntry& e0 = mTimeMap[j - 1];
   const TimeMapEntry& e1 = mTimeMap[j];
   return interpolate(key, e0.*from, e0.*to, e1.*from, e1.*to);
}

// Neither this nor getTime rebuilds the map, so buildTimeMap must have run since the last change
// of the chain.
F32 CameraSpline::getDistance(F32 t) const { return lookUp(t, &TimeMapEntry::t, &TimeMapEntry::distance); }

F32 CameraSpline::getTime(F32 distance) const
{
   return lookUp(distance, &TimeMapEntry::distance, &TimeMapEntry::t);
}

F32 CameraSpline::advanceTime(F32 t, S32 milliseconds)
{
   buildTimeMap();
   Knot here;
   value(t, &here);
   // Speed is distance per second, taken at t and held for the whole step: from distance 10 at
   // speed 20, 500 ms leads to distance 20. The returned t may lie past the last knot, and a chain
   // of fewer than two knots gives 0.
   return getTime(getDistance(t) + F32(milliseconds) * here.speed * 0.001f);
}

F32 CameraSpline::advanceDist(F32 t, F32 distance)
{
   buildTimeMap();
   return getTime(getDistance(t) + distance);
}

void CameraSpline::renderTimeMap()
{
   buildTimeMap();
   if (!mFront)
      return;
   // Its own generator: debug drawing must not move the game's random sequence.
   static MRandomLCG colours(1);
   GL::LineWidth(3);
   GL::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
   GL::Begin(GL_LINE_STRIP);
   // Draws straight lines between the kept samples, so it shows how closely the map follows the
   // curve. The generator runs on between calls, so an entry's colour can change from one drawing
   // to the next.
   for (const TimeMapEntry& entry : mTimeMap)
   {
      Knot sample;
      value(entry.t, &sample, true);
      GL::Color4f(F32(colours.nextInt() & 1), F32(colours.nextInt() & 1), F32(colours.nextInt() & 1), 1);
      GL::Vertex3f(sample.position.x, sample.position.y, sample.position.z);
   }
   GL::End();
   // Fill mode and width 1 are set outright; whatever was in force before the call is not
   // restored.
   GL::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   GL::LineWidth(1);
}
