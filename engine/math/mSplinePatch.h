// SplinePatch: a curve segment evaluated by a parameter from 0 to 1.
//
// Only the interface the drawing aids need (dgl/splineBeam.h): concrete
// patches (linear, quadratic, cubic) derive from it and give the position
// at t. Nothing here is stored or drawn.
#pragma once

#include "math/mPoint.h"

class SplinePatch
{
public:
   virtual ~SplinePatch() = default;
   /// The position on the curve at t (0 start, 1 end).
   virtual void evaluate(F32 t, Point3F& result) const = 0;
};
