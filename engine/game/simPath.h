// Paths and markers: a Path is a group of Marker waypoints that turns them,
// in the order of their sequence numbers, into one record of the path
// manager (sim/pathManager.h).
//
// Concepts:
// - A path has no record until its first updatePath (pathOnMissionLoadDone,
//   an edited marker, or the game's presentations); from then on adding or
//   removing a marker rebuilds it. Deleting a path leaves its record.
// - Markers number themselves in the order they join a group (seqNum).
// - A marker's wait is DelayTimeMS plus a uniform draw within
//   +-DelayTimeVarianceMS (at least 0), drawn again at every rebuild.
//
// Rules: main thread only.
#pragma once

#include "game/missionMarker.h"
#include "sim/simSet.h"

class Marker : public BaseMarker
{
   typedef BaseMarker Parent;

public:
   enum SmoothingType : S32
   {
      SmoothingTypeLinear = 0,
      SmoothingTypeSpline = 1,
   };
   enum KnotType : S32
   {
      KnotTypeNormal = 0,
      KnotTypePositionOnly = 1,
      KnotTypeKink = 2,
   };

   Marker();

   /// seqNum becomes the new group's member count.
   void onGroupAdd() override;
   /// Rebuilds the path the marker belongs to.
   void inspectPostApply() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(Marker);

   S32 mSeqNum = 0;
   S32 mSmoothingType = SmoothingTypeSpline;
   S32 mKnotType = KnotTypeNormal;
   S32 mMSToNext = 1000;
   bool mMeleeAttackProtected = false;
   bool mRangedAttackProtected = false;
   S32 mDelayTimeMS = 0;
   S32 mDelayTimeVarianceMS = 0;
   StringTableEntry mAnimationName;
};

class Path : public SimGroup
{
   typedef SimGroup Parent;

public:
   static constexpr S32 NoPathId = -1;

   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   /// Sorts the members by seqNum (non-markers first) and hands the markers
   /// to the path manager (a record is made on the first call).
   void updatePath();
   S32 getPathId() const { return mPathId; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Path);

   bool mIsLooping = true;

private:
   S32 mPathId = NoPathId;
};
