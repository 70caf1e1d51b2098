// CombatStatePropInstance: a destructible cover prop of a battle, which a
// character can attack instead of another character (Player::setOpponent).
// What exists so far is the class that characters name as their target
// prop; its states, damage and drawing come with the cover props' own work.
//
// Rules: main thread only.
#pragma once

#include "sim/sceneObject.h"

class CombatStatePropInstance : public SceneObject
{
   typedef SceneObject Parent;

public:
   DECLARE_CONOBJECT(CombatStatePropInstance);
};
