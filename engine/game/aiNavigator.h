// AINavigator: the follow AI that drives a character: the player character's
// leader navigator and the comrades' follow navigators. What exists so far
// is the interface the character calls; the navigators come with the battle
// staging and followers, and until then no character has one.
//
// Rules: main thread only.
#pragma once

#include "math/mPoint.h"

class Player;

class AINavigator
{
public:
   virtual ~AINavigator() = default;
   /// The point the character should walk to next.
   virtual Point3F getNextDestination(Player* player) = 0;
   /// Whether the last destination given is worth a move.
   virtual bool shouldMove() const = 0;
   /// The character reached its destination.
   virtual void onArrival(Player* player) = 0;
   /// Forgets the way, aiming at goal (none: the character's position).
   virtual void reset(const Point3F* goal) = 0;
};
