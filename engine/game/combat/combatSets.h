// The named sets of the combat rules: the level rows ("LevelStatObjects")
// and the timer banks ("InitiativeTimerGroup"). Scripts make them and may
// nest sets inside them; every walk goes depth first into member sets.
#pragma once

#include "sim/simBase.h"
#include "sim/simSet.h"

namespace CombatSets
{
constexpr const char* LevelStatObjects = "LevelStatObjects";
constexpr const char* InitiativeTimerGroup = "InitiativeTimerGroup";
/// Sets nested inside sets are walked at most this deep (a set may hold its own parent).
constexpr U32 MaxSetDepth = 32;

/// The set of that name, or none.
inline SimSet* find(const char* name) { return dynamic_cast<SimSet*>(Sim::findObject(name)); }

/// Calls visit for each member of type T of set and of the sets inside it,
/// depth first, until visit answers true; answers whether it did.
template <class T, class Visit> bool visitMembers(SimSet* set, Visit& visit, U32 depth = 0)
{
   if (!set || depth > MaxSetDepth)
      return false;
   for (SimObject* member : *set)
   {
      if (T* found = dynamic_cast<T*>(member))
      {
         if (visit(found))
            return true;
      }
      else if (SimSet* inner = dynamic_cast<SimSet*>(member))
      {
         if (visitMembers<T>(inner, visit, depth + 1))
            return true;
      }
   }
   return false;
}
} // namespace CombatSets
