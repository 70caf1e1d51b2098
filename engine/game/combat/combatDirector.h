// CombatDirector: the director of the running battle. What the shape base
// and the characters read of it so far: whether a battle runs, whether the
// initiative clock runs (buffs count down only then), whether a character
// has an item queued and who shares a character's party. The queue and the
// parties come with the combat code; until then nothing is queued and no
// party is found.
#pragma once

#include "platform/types.h"

class SceneObject;

class CombatDirector
{
public:
   /// The most party members a party holds.
   static constexpr U32 MaxPartyMembers = 12;

   /// The one director, or none outside the combat code.
   static CombatDirector* current;

   /// A battle runs, or the transition into one.
   bool combatActive = false;
   bool initiativeRunning = false;
   /// The initiative clock stands while this is above 0.
   S32 initiativePauseCount = 0;

   /// Whether timed effects of the combatants count down now.
   bool isInitiativeTicking() const { return initiativeRunning && initiativePauseCount == 0; }
   /// Whether the character of that id stands in a queue entry that has not started.
   bool hasQueuedItem(U32 characterId) const { return false; }
   /// The members of the party holding member, at most MaxPartyMembers of
   /// them into out; their count (0 without such a party).
   U32 getPartyMembers(const SceneObject* member, SceneObject** out) const { return 0; }
};
