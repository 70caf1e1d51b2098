// Pathfinder: the behaviour object (behaviourBase.h) that leads up to
// MaxPlayers characters along a mission Path. It does not search: the path
// is the route. A mission places it in a group with the Path, the
// characters and optionally NPC spawn markers whose spawned characters join.
//
// Concepts:
// - Path times: character i starts at the time the path reaches its point
//   i (the sum of the earlier points' travel and wait times), so the
//   characters set out one point apart. Characters beyond the path's point
//   count are dropped.
// - Each tick every character's time is stepped ahead by 32, 64, 96 ... ms
//   until the path's position there lies more than a unit from the
//   character (or the path has ended, or MaxSteps steps were made), and the
//   character is sent toward that position. A looping path wraps the times
//   round; any other stops them at the path's total time.
// - "disable" stops the characters; the times stay, so enabling again
//   ("Enabled") goes on from there.
//
// Rules: main thread only, on the server (a ghost never scans its group).
// A path of no time is refused with a warning.
#pragma once

#include "game/combat/behaviourBase.h"

class NPCSpawnMarker;
class Path;
class Player;

class Pathfinder : public BehaviourBase
{
   typedef BehaviourBase Parent;

public:
   static constexpr U32 MaxPlayers = 8;
   static constexpr U32 MaxSpawnMarkers = 8;
   /// The first step of a tick's stepping, and how much each further step adds.
   static constexpr U32 StepMs = 32;
   static constexpr U32 MaxSteps = 31;

   void processTick(const Move* move) override;
   /// "disable": every character stops, then the pathfinder is disabled.
   void disable();

   Path* getPath() const;
   U32 getPlayerCount() const { return mPlayerCount; }
   Player* getPlayer(U32 index) const;
   /// The character's time along the path, in ms.
   U32 getPathTime(U32 index) const { return index < MaxPlayers ? mPathTimes[index] : 0; }
   bool isReady() const { return mReady; }

   DECLARE_CONOBJECT(Pathfinder);

protected:
   void addGroupMember(SimObject* object) override;
   void clearGroupMembers() override;
   void finishGroupScan() override;

private:
   /// Steps character index's time ahead and sends it on; false for an empty position.
   bool leadCharacter(U32 index, S32 pathId, U32 total, bool looping);
   /// The path's position at time.
   static Point3F positionAt(S32 pathId, U32 time);

   SimObjectPtr<Path> mPath;
   SimObjectPtr<Player> mPlayers[MaxPlayers];
   U32 mPlayerCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[MaxSpawnMarkers];
   U32 mSpawnMarkerCount = 0;
   U32 mPathTimes[MaxPlayers] = {};
   bool mReady = false;
   /// The path of no time was warned about.
   bool mWarnedNoTime = false;
};
