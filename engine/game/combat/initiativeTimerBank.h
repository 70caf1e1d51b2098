// InitiativeTimerBank: one combatant's initiative timers. Scripts create
// banks and put them into the set "InitiativeTimerGroup"; what the shape base
// reads of a bank so far is whose it is (the character's object id).
#pragma once

#include "net/netObject.h"

class InitiativeTimerBank : public NetObject
{
   typedef NetObject Parent;

public:
   /// The id of the character whose bank this is; 0 for none.
   U32 getCharacterId() const { return mCharacterId; }
   void setCharacterId(U32 id) { mCharacterId = id; }

   DECLARE_CONOBJECT(InitiativeTimerBank);

private:
   U32 mCharacterId = 0;
};
