// Encounter: a group of enemies the player character can walk into, which
// starts a battle. What exists so far is the class that characters name in
// their "encounter" field; its activity, script object and transition come
// with the game state and adventure data.
//
// Rules: main thread only.
#pragma once

#include "sim/simObject.h"

class Encounter : public SimObject
{
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(Encounter);
};
