// CameraSpline: an ordered chain of knots (position, rotation, speed)
// evaluated at a real knot parameter t: t = 0 is the first knot, t = 1 the
// second, t = size - 1 the last. Used by PathCamera as its path and by the
// combat jump mover for its arc.
//
// Concepts:
// - Positions: the segment that starts at a knot is a uniform Catmull-Rom
//   curve (path Spline) or a straight line (Linear). A Spline segment looks
//   one knot past each of its ends, except past a Kink or past the ends of
//   the chain.
// - Rotations and speeds sweep by arc length over each run of PositionOnly
//   knots, from the last rotating knot before the run to the first after it.
// - The time map: (t, arc length) samples every 0.05 in t, kept where the
//   curve bends (the straight distance from the last kept sample is less
//   than $CameraSpline::epsilon, 0.9 by default, of the whole length so
//   far), at every knot and at the end. It turns speeds (metres per second)
//   and distances into steps of t; it is rebuilt only after the knots
//   change.
// - The chain is circular in memory (the last knot's next is the front) but
//   evaluation never wraps.
//
// Rules: main thread only. The spline owns its knots; removeKnot hands one
// back to the caller, who deletes it. Evaluation clamps t into
// [0, size - 1] and needs at least one knot. Evaluating and moving on an
// unchanged chain allocates nothing.
#pragma once

#include <vector>

#include "math/mPoint.h"
#include "math/mQuat.h"

class CameraSpline
{
public:
   struct Knot
   {
      enum Type : S32
      {
         Normal = 0,
         PositionOnly = 1,
         Kink = 2,
      };
      enum Path : S32
      {
         Linear = 0,
         Spline = 1,
      };

      Knot() = default;
      Knot(const Point3F& position, const QuaternionF& rotation, F32 speed, Type type = Normal, Path path = Spline)
          : position(position), rotation(rotation), speed(speed), type(type), path(path)
      {
      }

      Point3F position;
      QuaternionF rotation;
      F32 speed = 0;
      Type type = Normal;
      /// Governs the segment that starts at this knot.
      Path path = Spline;
      Knot* prev = nullptr;
      Knot* next = nullptr;
   };

   struct TimeMapEntry
   {
      F32 t = 0;
      F32 distance = 0;
   };

   /// The time map's default bend ratio.
   static constexpr F32 DefaultEpsilon = 0.9f;
   /// The time map's sampling step in t.
   static constexpr F32 SampleStep = 0.05f;

   CameraSpline() = default;
   ~CameraSpline() { removeAll(); }
   CameraSpline(const CameraSpline&) = delete;
   CameraSpline& operator=(const CameraSpline&) = delete;

   /// Takes ownership; appends after the last knot.
   void pushBack(Knot* knot);
   /// Takes ownership; the knot becomes the front.
   void pushFront(Knot* knot);
   /// Unlinks the knot; the caller deletes it.
   Knot* removeKnot(Knot* knot);
   void removeAll();
   /// The chain becomes copies of knots[0 .. count - 1] (their links ignored),
   /// reusing the knot records it holds.
   void setKnots(const Knot* knots, S32 count);
   /// Follows next i times from the front; none when i is outside the chain.
   Knot* getKnot(S32 i) const;
   Knot* front() const { return mFront; }
   Knot* back() const { return mFront ? mFront->prev : nullptr; }
   S32 size() const { return mSize; }
   bool isEmpty() const { return mSize == 0; }

   /// The knot at t (clamped into the chain). With skipRotation only the
   /// position is written. Needs at least one knot.
   void value(F32 t, Knot* result, bool skipRotation = false);
   /// Arc length at t / t at an arc length, from the current time map
   /// (extrapolated past its ends); 0 with fewer than 2 knots.
   F32 getDistance(F32 t) const;
   F32 getTime(F32 distance) const;
   /// t moved along the arc by milliseconds at the speed of the knot at t
   /// (negative milliseconds move back).
   F32 advanceTime(F32 t, S32 milliseconds);
   /// t moved along the arc by distance.
   F32 advanceDist(F32 t, F32 distance);
   /// Rebuilds the time map when the knots changed since the last build.
   void buildTimeMap();
   bool isDirty() const { return mDirty; }
   const std::vector<TimeMapEntry>& getTimeMap() const { return mTimeMap; }
   /// Debug drawing: a line strip through the time map's samples.
   void renderTimeMap();

private:
   void link(Knot* knot);
   /// The time map read from one column (from) to the other (to), linear
   /// between entries and past the ends.
   F32 lookUp(F32 key, F32 TimeMapEntry::*from, F32 TimeMapEntry::*to) const;
   void evaluatePosition(F32 f, Knot* a, Knot* b, Knot* result) const;
   void evaluateRotation(F32 t, S32 i, Knot* a, Knot* b, Knot* result);

   Knot* mFront = nullptr;
   S32 mSize = 0;
   bool mDirty = true;
   std::vector<TimeMapEntry> mTimeMap;
};
