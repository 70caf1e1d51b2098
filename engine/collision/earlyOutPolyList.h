// EarlyOutPolyList: does any geometry reach inside the clip planes? It clips
// exactly as ClippedPolyList does and stops all work at the first thing
// found inside: a point inside every plane, or a polygon that survives.
#pragma once

#include "collision/clippedPolyList.h"

class EarlyOutPolyList : public ClippedPolyList
{
 public:
   /// Empties the geometry and clears the early-out flag; planes and normal stay.
   void clear();

   /// False once something inside the clip planes was seen.
   bool isEmpty() const override { return !mEarlyOut; }
   /// Answers 0 and adds nothing once stopped.
   U32 addPoint(const Point3F& point) override;
   // Every polygon operation does nothing once stopped; addPlane always works.
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override;
   void end() override;

   bool mEarlyOut = false;
};
