/*
 * Turns the markers grouped under a path into parallel arrays of positions, rotations, times and
 * animation names, and hands these to the path manager. A rebuild starts from an applied marker
 * edit, from a marker joining or leaving a path that already has an id, or from the console
 * function that walks the mission's groups. Each rebuild sorts the group's own member list in
 * place and draws the random waits anew, so the waits can differ from one rebuild to the next.
 */
#include "game/simPath.h"

#include <vector>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "platform/platform.h"
#include "sim/pathManager.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(Path);
IMPLEMENT_CO_NETOBJECT_V1(Marker);

namespace
{
EnumTable::Enums smoothingEnums[] = {{Marker::SmoothingTypeSpline, "Spline"}, {Marker::SmoothingTypeLinear, "Linear"}};
EnumTable gSmoothingTypeTable(2, smoothingEnums);
EnumTable::Enums knotEnums[] = {
   {Marker::KnotTypeNormal, "Normal"}, {Marker::KnotTypePositionOnly, "Position Only"}, {Marker::KnotTypeKink, "Kink"}};
EnumTable gKnotTypeTable(3, knotEnums);

// A negative result puts a first: a non-marker gives 0 - 1 = -1 against a marker, and 0 against
// another non-marker. Sequence numbers are compared rather than subtracted, since the difference
// of two distant S32 values can overflow.
int compareMarkers(const void* a, const void* b)
{
   const Marker* ma = dynamic_cast<const Marker*>(*static_cast<SimObject* const*>(a));
   const Marker* mb = dynamic_cast<const Marker*>(*static_cast<SimObject* const*>(b));
   if (!ma || !mb)
      return (ma ? 1 : 0) - (mb ? 1 : 0);
   return ma->mSeqNum < mb->mSeqNum ? -1 : (ma->mSeqNum > mb->mSeqNum ? 1 : 0);
}

/// DelayTimeMS with its random variance, not below 0.
U32 drawDelay(const Marker* marker)
{
   S32 delay = marker->mDelayTimeMS;
   const S32 variance = marker->mDelayTimeVarianceMS;
   if (variance > 0)
   {
      // Unsigned arithmetic keeps 2 * variance + 1 from overflowing even for the largest S32. A
      // variance of 250 gives a span of 501, so the remainder 0 .. 500 less 250 shifts the delay
      // by -250 .. 250. With a delay of 100 and a remainder of 50 the sum is -100, which is
      // returned as 0.
      const U32 span = 2 * U32(variance) + 1;
      delay += S32(U32(globalRandom.nextInt()) % span) - variance;
   }
   return delay < 0 ? 0 : U32(delay);
}
} // namespace

// ---- Marker ----------------------------------------------------------------------------------------

Marker::Marker() : mAnimationName(StringTable::EmptyString) {}

void Marker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("seqNum", TypeS32, Offset(mSeqNum, Marker));
   addField("type", TypeEnum, Offset(mKnotType, Marker), 1, &gKnotTypeTable);
   addField("msToNext", TypeS32, Offset(mMSToNext, Marker));
   addField("smoothingType", TypeEnum, Offset(mSmoothingType, Marker), 1, &gSmoothingTypeTable);
   endGroup("Misc");
   addGroup("QUORL");
   addField("MeleeAttackProtected", TypeBool, Offset(mMeleeAttackProtected, Marker));
   addField("RangedAttackProtected", TypeBool, Offset(mRangedAttackProtected, Marker));
   addField("DelayTimeMS", TypeS32, Offset(mDelayTimeMS, Marker));
   addField("DelayTimeVarianceMS", TypeS32, Offset(mDelayTimeVarianceMS, Marker));
   addField("AnimationName", TypeString, Offset(mAnimationName, Marker));
   endGroup("QUORL");
}

void Marker::onGroupAdd()
{
   Parent::onGroupAdd();
   if (SimGroup* group = getGroup())
      mSeqNum = S32(group->size());
}

void Marker::inspectPostApply()
{
   Parent::inspectPostApply();
   if (Path* path = dynamic_cast<Path*>(getGroup()))
      path->updatePath();
}

// ---- Path --------------------------------------------------------------------------------------------

void Path::initPersistFields()
{
   Parent::initPersistFields();
   addField("isLooping", TypeBool, Offset(mIsLooping, Path));
}

void Path::addObject(SimObject* object)
{
   Parent::addObject(object);
   // Without an id nothing is rebuilt, so filling a new path does not cost one rebuild per marker.
   if (mPathId != NoPathId && dynamic_cast<Marker*>(object))
      updatePath();
}

void Path::removeObject(SimObject* object)
{
   // The type is read before the parent takes the object out, so the test afterwards does not
   // touch the object.
   const bool wasMarker = dynamic_cast<Marker*>(object) != nullptr;
   Parent::removeObject(object);
   if (mPathId != NoPathId && wasMarker)
      updatePath();
}

void Path::updatePath()
{
   if (!gPathManager)
      return;
   if (mPathId == NoPathId)
      mPathId = S32(gPathManager->allocatePathId());
   if (!mObjectList.empty())
      dQsort(mObjectList.address(), mObjectList.size(), sizeof(SimObject*), compareMarkers);

   // Entry i of each array belongs to the same marker, so every array must grow by exactly one per
   // marker; other members are skipped before the first push.
   std::vector<Point3F> positions;
   std::vector<QuaternionF> rotations;
   std::vector<U32> msToNext, delays, smoothing;
   std::vector<StringTableEntry> animations;
   for (SimObject* member : *this)
   {
      const Marker* marker = dynamic_cast<const Marker*>(member);
      if (!marker)
         continue;
      positions.push_back(marker->getPosition());
      QuaternionF rotation;
      rotation.fromMatrix(marker->getTransform());
      rotations.push_back(rotation);
      msToNext.push_back(U32(marker->mMSToNext < 0 ? 0 : marker->mMSToNext));
      delays.push_back(drawDelay(marker));
      smoothing.push_back(U32(marker->mSmoothingType));
      animations.push_back(marker->mAnimationName);
   }
   gPathManager->updatePath(U32(mPathId), positions, rotations, msToNext, smoothing, delays, animations, mIsLooping);
}

ConsoleMethod(Path, getPathId, S32, 2, 2, "") { return object->getPathId(); }

ConsoleFunction(pathOnMissionLoadDone, void, 1, 1, "")
{
   SimGroup* mission = dynamic_cast<SimGroup*>(Sim::findObject("MissionGroup"));
   if (!mission)
      return;
   // The list grows while the outer loop runs, hence an index and not an iterator, which push_back
   // could invalidate. A Path is itself a SimGroup, so the walk collects it too.
   std::vector<SimGroup*> groups{mission};
   for (size_t i = 0; i < groups.size(); i++)
      for (SimObject* member : *groups[i])
         if (SimGroup* group = dynamic_cast<SimGroup*>(member))
            groups.push_back(group);
   // Updating waits until the walk is done, so no member list is re-sorted while it is being
   // iterated.
   for (SimGroup* group : groups)
      if (Path* path = dynamic_cast<Path*>(group))
         path->updatePath();
}
