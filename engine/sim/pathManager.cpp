#include "sim/pathManager.h"

#include <cmath>

#include "console/console.h"
#include "math/mMathFn.h"

PathManager* gPathManager = nullptr;

namespace
{
U32 bitLength(U32 value)
{
   U32 bits = 1;
   while (bits < 32 && (value >> bits) != 0)
      bits++;
   return bits;
}

Point3F lerp(const Point3F& a, const Point3F& b, F32 f) { return a * (1 - f) + b * f; }
} // namespace

void PathManager::createGlobal()
{
   if (!gPathManager)
      gPathManager = new PathManager;
}

void PathManager::destroyGlobal()
{
   if (gPathManager)
      gPathManager->clearPaths();
   delete gPathManager;
   gPathManager = nullptr;
}

U32 PathManager::allocatePathId()
{
   mPaths.push_back(new PathEntry);
   return U32(mPaths.size() - 1);
}

const PathManager::PathEntry* PathManager::find(U32 id) const { return id < mPaths.size() ? mPaths[id] : nullptr; }

void PathManager::updatePath(U32 id, const std::vector<Point3F>& positions, const std::vector<QuaternionF>& rotations,
                             const std::vector<U32>& msToNext, const std::vector<U32>& smoothing,
                             const std::vector<U32>& delays, const std::vector<StringTableEntry>& animationNames,
                             bool looping)
{
   if (id >= mPaths.size())
      return;
   PathEntry& entry = *mPaths[id];
   entry.looping = looping;
   entry.positions = positions;
   entry.rotations = rotations;
   entry.msToNext = msToNext;
   entry.smoothing = smoothing;
   entry.delays = delays;
   entry.animationNames = animationNames;
   // Every array has one entry per marker; a shorter one would be read past.
   const size_t count = positions.size();
   entry.rotations.resize(count);
   entry.msToNext.resize(count);
   entry.smoothing.resize(count, Linear);
   entry.delays.resize(count);
   entry.animationNames.resize(count, nullptr);
   entry.totalTime = 0;
   for (size_t i = 0; i < count; i++)
      entry.totalTime += entry.delays[i] + entry.msToNext[i];
}

void PathManager::clearPaths()
{
   for (PathEntry* entry : mPaths)
      delete entry;
   mPaths.clear();
}

void PathManager::clearPathTime(U32 id)
{
   if (id < mPaths.size())
      mPaths[id]->totalTime = 0;
}

U32 PathManager::getPathTotalTime(U32 id) const
{
   const PathEntry* entry = find(id);
   return entry ? entry->totalTime : 0;
}

U32 PathManager::getPathNumWaypoints(U32 id) const
{
   const PathEntry* entry = find(id);
   return entry ? U32(entry->positions.size()) : 0;
}

U32 PathManager::getWaypointTime(U32 id, U32 n) const
{
   const PathEntry* entry = find(id);
   U32 time = 0;
   for (U32 i = 0; entry && i < n && i < entry->positions.size(); i++)
      time += entry->msToNext[i] + entry->delays[i];
   return time;
}

U32 PathManager::getPathTimeBits(U32 id) const { return bitLength(getPathTotalTime(id)); }

U32 PathManager::getPathWaypointBits(U32 id) const { return bitLength(getPathNumWaypoints(id)); }

void PathManager::getPathPosition(U32 id, F64 time, Point3F& position, QuaternionF& rotation) const
{
   const PathEntry* entry = find(id);
   if (!entry || entry->positions.empty())
      return;
   const U32 count = U32(entry->positions.size());
   const std::vector<Point3F>& p = entry->positions;
   if (time > entry->totalTime && !entry->looping)
   {
      position = p[count - 1];
      rotation = entry->rotations[count - 1];
      return;
   }
   F64 t = time < entry->totalTime ? time : entry->totalTime;
   U32 i = 0;
   while (i + 1 < count && t > F64(entry->delays[i]) + entry->msToNext[i])
   {
      t -= F64(entry->delays[i]) + entry->msToNext[i];
      i++;
   }
   const U32 u = (i + 1) % count;
   // A segment without travel time is already at its end once the wait is over.
   const F64 travel = t <= entry->delays[i] ? 0 : t - entry->delays[i];
   F32 f = entry->msToNext[i] ? F32(travel / entry->msToNext[i]) : (travel > 0 ? 1.0f : 0.0f);
   f = f < 0 ? 0 : (f > 1 ? 1 : f);
   F32 rotationFraction = f;
   switch (entry->smoothing[i])
   {
   case Linear:
      position = lerp(p[i], p[u], f);
      break;
   case Eased:
      rotationFraction = F32(std::sin(f * M_PI - M_PI / 2) * 0.5 + 0.5);
      position = lerp(p[i], p[u], rotationFraction);
      break;
   case Spline:
   {
      U32 q = u + 1;
      if (q >= count)
         q = entry->looping ? 0 : u;
      const U32 before = i == 0 ? (entry->looping ? count - 1 : i) : i - 1;
      for (U32 axis = 0; axis < 3; axis++)
         position[axis] = MathRoutines::catmullRom(f, p[before][axis], p[i][axis], p[u][axis], p[q][axis]);
      break;
   }
   default:
      break;
   }
   rotation.slerp(entry->rotations[i], entry->rotations[u], rotationFraction);
}

StringTableEntry PathManager::getPathAnimationName(U32 id, F64 time) const
{
   const PathEntry* entry = find(id);
   if (!entry || entry->positions.empty())
      return nullptr;
   F64 t = time < entry->totalTime ? time : entry->totalTime;
   for (size_t i = 0; i < entry->positions.size(); i++)
   {
      const F64 length = F64(entry->delays[i]) + entry->msToNext[i];
      if (t <= length)
         return t <= entry->delays[i] ? entry->animationNames[i] : nullptr;
      t -= length;
   }
   return nullptr;
}

ConsoleFunction(clearServerPaths, void, 1, 1, "")
{
   if (gPathManager)
      gPathManager->clearPaths();
}
