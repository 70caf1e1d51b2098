/*
 * Leads a group of characters along a path by keeping a path time for each and sending it to the
 * position at that time. clearGroupMembers and addGroupMember collect the path, the players and
 * the spawn markers, and finishGroupScan adds the spawned characters and sets the starting times.
 * processTick finishes the scan first and leads the characters on later ticks, asking for a new
 * scan when one of them is gone.
 */
#include "game/combat/pathfinder.h"

#include "console/console.h"
#include "game/missionMarker.h"
#include "game/player.h"
#include "game/simPath.h"
#include "sim/pathManager.h"

IMPLEMENT_CO_NETOBJECT_V1(Pathfinder);

namespace
{
/// Farther than this (squared) from its character, a path position is worth walking to.
constexpr F32 LeadDistanceSq = 1.0f;
} // namespace

Path* Pathfinder::getPath() const { return mPath; }

Player* Pathfinder::getPlayer(U32 index) const { return index < mPlayerCount ? mPlayers[index] : nullptr; }

void Pathfinder::clearGroupMembers()
{
   mPath = nullptr;
   for (U32 i = 0; i < MaxPlayers; i++)
   {
      mPlayers[i] = nullptr;
      mPathTimes[i] = 0;
   }
   for (SimObjectPtr<NPCSpawnMarker>& spawn : mSpawnMarkers)
      spawn = nullptr;
   mPlayerCount = mSpawnMarkerCount = 0;
}

void Pathfinder::addGroupMember(SimObject* object)
{
   // A later path replaces an earlier one, while players and spawn markers past their limits are
   // ignored.
   if (Path* path = dynamic_cast<Path*>(object))
      mPath = path;
   if (Player* player = dynamic_cast<Player*>(object); player && mPlayerCount < MaxPlayers)
      mPlayers[mPlayerCount++] = player;
   if (NPCSpawnMarker* spawn = dynamic_cast<NPCSpawnMarker*>(object); spawn && mSpawnMarkerCount < MaxSpawnMarkers)
      mSpawnMarkers[mSpawnMarkerCount++] = spawn;
}

void Pathfinder::finishGroupScan()
{
   Path* path = mPath;
   if (!path || !gPathManager)
      return;
   for (U32 i = 0; i < mSpawnMarkerCount; i++)
      if (NPCSpawnMarker* spawn = mSpawnMarkers[i])
         if (Player* npc = spawn->getSpawnedNPC(); npc && mPlayerCount < MaxPlayers)
            mPlayers[mPlayerCount++] = npc;
   const S32 id = path->getPathId();
   if (id == Path::NoPathId)
      return;
   const U32 points = gPathManager->getPathNumWaypoints(U32(id));
   // Each character starts at a waypoint of its own, so those without one are dropped from the
   // end: with 5 characters and 3 waypoints, indices 4 and 3 go.
   while (mPlayerCount > points)
      mPlayers[--mPlayerCount] = nullptr;
   for (U32 i = 0; i < mPlayerCount; i++)
      mPathTimes[i] = gPathManager->getWaypointTime(U32(id), i);
   mReady = true;
}

void Pathfinder::disable()
{
   for (U32 i = 0; i < mPlayerCount; i++)
      if (Player* player = mPlayers[i])
         player->stopMoving();
   mEnabled = false;
}

// Callers have to make sure that gPathManager exists and the path has an id. The rotation is read
// only because the call supplies it.
Point3F Pathfinder::positionAt(S32 pathId, U32 time)
{
   Point3F position;
   QuaternionF rotation;
   gPathManager->getPathPosition(U32(pathId), F64(time), position, rotation);
   return position;
}

void Pathfinder::processTick(const Move* move)
{
   Parent::processTick(move);
   Path* path = mPath;
   if (!mEnabled || !path || !mPlayerCount || !gPathManager)
      return;
   // The path needs its id before the scan below, which cannot finish without one.
   if (path->getPathId() == Path::NoPathId)
      path->updatePath();
   if (!mReady)
   {
      finishGroupScan();
      return;
   }
   const S32 id = path->getPathId();
   const U32 total = id == Path::NoPathId ? 0 : gPathManager->getPathTotalTime(U32(id));
   if (total == 0)
   {
      // The times could not advance (nor wrap) along a path that takes no time.
      if (!mWarnedNoTime)
         Con::warnf("Pathfinder: path %s takes no time; nobody is led along it.",
                    path->getName() ? path->getName() : "(unnamed)");
      // Keeps the warning from being repeated on every tick.
      mWarnedNoTime = true;
      return;
   }
   bool emptied = false;
   // The |= evaluates the call every time, so one missing character does not stop the others from
   // being led. The rescan waits until the loop over the slots is done.
   for (U32 i = 0; i < mPlayerCount; i++)
      emptied |= !leadCharacter(i, id, total, path->mIsLooping);
   if (emptied)
      rescanGroup();
}

bool Pathfinder::leadCharacter(U32 index, S32 pathId, U32 total, bool looping)
{
   Player* character = mPlayers[index];
   if (!character)
      return false;
   const Point3F current = character->getPosition();
   Point3F last = positionAt(pathId, mPathTimes[index]);
   U32 time = mPathTimes[index];
   for (U32 step = 1; step <= MaxSteps; step++)
   {
      // The stride grows with each step: after three steps the time is 1, then 3, then 6 times
      // StepMs past the start, so a character near its path position quickly gets a target farther
      // ahead.
      time += step * StepMs;
      // With a total of 1000, a time of 1200 becomes 200 on a looping path and 1000 on any other.
      if (time >= total)
         time = looping ? time % total : total;
      mPathTimes[index] = time;
      const Point3F next = positionAt(pathId, time);
      // An unchanged position, as at the end of a path that does not loop, ends the search, since
      // more steps may lead nowhere.
      const bool ended = next == last;
      last = next;
      if ((next - current).lenSquared() > LeadDistanceSq || ended)
         break;
   }
   character->setMoveDestination(last, false, true);
   return true;
}

ConsoleMethod(Pathfinder, disable, void, 2, 2, "") { object->disable(); }
