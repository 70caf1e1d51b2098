// PathManager: the sampled form of every path (marker positions, rotations,
// travel and wait times, smoothing kinds, animation names), asked for the
// position and rotation along a path at a time in milliseconds.
//
// Concepts:
// - A path id is an index into the manager's records; ids stay valid until
//   clearPaths, after which paths rebuild their records and get new ids.
// - Time along a path: segment i lasts delay[i] + msToNext[i]; for its first
//   delay[i] ms the mover waits at marker i, then it travels to marker
//   (i + 1) modulo the count, so a looping path's last segment leads back to
//   marker 0. A path that does not loop stays at its last marker once its
//   total time has passed.
// - Smoothing of a segment: 0 linear, 1 Catmull-Rom spline, 2 eased (a sine
//   ramp); any other kind leaves the position output untouched.
//
// Rules: main thread only. gPathManager lives from start-up to shutdown.
// A path without markers, or an id outside the records, answers without
// touching its outputs (0 for counts and times).
#pragma once

#include <vector>

#include "core/stringTable.h"
#include "math/mPoint.h"
#include "math/mQuat.h"

class PathManager
{
public:
   enum Smoothing : U32
   {
      Linear = 0,
      Spline = 1,
      Eased = 2,
   };

   struct PathEntry
   {
      U32 totalTime = 0;
      std::vector<Point3F> positions;
      std::vector<QuaternionF> rotations;
      std::vector<U32> smoothing;
      std::vector<U32> msToNext;
      std::vector<U32> delays;
      std::vector<StringTableEntry> animationNames;
      bool looping = false;
   };

   static void createGlobal();
   static void destroyGlobal();

   /// Appends an empty record; its index.
   U32 allocatePathId();
   /// Replaces the record's arrays; total = sum of delay + msToNext.
   void updatePath(U32 id, const std::vector<Point3F>& positions, const std::vector<QuaternionF>& rotations,
                   const std::vector<U32>& msToNext, const std::vector<U32>& smoothing, const std::vector<U32>& delays,
                   const std::vector<StringTableEntry>& animationNames, bool looping);
   /// Deletes every record (ids restart at 0).
   void clearPaths();
   void clearPathTime(U32 id);
   U32 getPathTotalTime(U32 id) const;
   U32 getPathNumWaypoints(U32 id) const;
   /// When the mover reaches marker n and starts waiting there.
   U32 getWaypointTime(U32 id, U32 n) const;
   /// Bit lengths (at least 1) of the total time and of the marker count.
   U32 getPathTimeBits(U32 id) const;
   U32 getPathWaypointBits(U32 id) const;
   /// Position and rotation at time ms along the path.
   void getPathPosition(U32 id, F64 time, Point3F& position, QuaternionF& rotation) const;
   /// The animation of the marker whose wait covers time; none while moving.
   StringTableEntry getPathAnimationName(U32 id, F64 time) const;
   U32 getPathCount() const { return U32(mPaths.size()); }

private:
   const PathEntry* find(U32 id) const;
   std::vector<PathEntry*> mPaths;
};

extern PathManager* gPathManager;
