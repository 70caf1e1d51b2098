#include "math/mBox.h"

namespace
{
/// Narrows [entry, exit] to the part of the segment inside one slab; false
/// when the segment misses the slab or the interval becomes empty.
bool clipSlab(F32 s, F32 e, F32 min, F32 max, F32& entry, F32& exit)
{
   F32 axisEntry = 0, axisExit = 1;
   if (e > s)
   {
      if (s > max || e < min)
         return false;
      if (s < min)
         axisEntry = (min - s) / (e - s);
      if (e > max)
         axisExit = (max - s) / (e - s);
   }
   else
   {
      if (e > max || s < min)
         return false;
      if (s > max)
         axisEntry = (max - s) / (e - s);
      if (e < min)
         axisExit = (min - s) / (e - s);
   }
   if (axisEntry > entry)
      entry = axisEntry;
   if (axisExit < exit)
      exit = axisExit;
   return entry <= exit;
}
} // namespace

bool Box3F::collideLine(const Point3F& start, const Point3F& end) const
{
   F32 entry = 0, exit = 1;
   for (U32 axis = 0; axis < 3; axis++)
      if (!clipSlab(start[axis], end[axis], min[axis], max[axis], entry, exit))
         return false;
   return true;
}
