// AINavigator: the follow AI that drives a character: the player character's
// leader navigator (AILeaderNavigator, made by "setAsPC") and the comrades'
// follow navigators (AIFollowNavigator, made by "setAsComrade"). What exists
// so far is the interface the character calls and the two navigators as
// places that hold a follow angle and keep their character where it stands;
// the behaviours that walk the characters come with the followers' own work.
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
   /// The angle (radians) behind the player character the character keeps.
   virtual void setFollowAngle(F32 angle) = 0;
   /// The character enters combat.
   virtual void onCombatStart(Player* player) {}
};

/// The shared stand-in of the two navigators: no move is ever worth it.
class AIStandingNavigator : public AINavigator
{
public:
   Point3F getNextDestination(Player* player) override;
   bool shouldMove() const override { return false; }
   void onArrival(Player* player) override {}
   void reset(const Point3F* goal) override {}
   void setFollowAngle(F32 angle) override { mFollowAngle = angle; }
   F32 getFollowAngle() const { return mFollowAngle; }

private:
   F32 mFollowAngle = 0;
};

/// The player character's navigator; its follow angle has no effect.
class AILeaderNavigator : public AIStandingNavigator
{
public:
   void setFollowAngle(F32 angle) override {}
};

/// A comrade's navigator.
class AIFollowNavigator : public AIStandingNavigator
{
};
