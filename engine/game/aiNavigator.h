// The follow AI: the navigators that move the characters the user does not
// steer. The player character ("setAsPC") owns an AILeaderNavigator, which
// walks it to the goal of the last mouse action and past obstacles; each
// comrade ("setAsComrade") owns an AIFollowNavigator, which keeps it at a
// place near the player character.
//
// Concepts:
// - Behaviours (AIFollowBehaviour): each is one state of the navigator's
//   state machine with a fixed id (StateId). Asked for the next destination,
//   a behaviour answers a point and names the state it wants next; the
//   navigator then switches once to that state's behaviour, activates it
//   with the point and asks it again in the same query.
// - Follow (AIAngleFollowBehaviour): a place at a distance and an angle
//   about the leader, each drawn with a jitter, entered once the leader is
//   farther away than a trigger distance (also jittered) and moving.
// - Avoidance (AIFollowerAvoidanceFollowBehaviour,
//   AILeaderAvoidanceFollowBehaviour): a detour found once per activation by
//   probing sideways of the obstacle's hit point, kept until arrival or
//   DetourTimeoutMs; then the fallback state.
// - Mouse (AIMouseUpFollowBehaviour, AIMouseDownFollowBehaviour): while the
//   left button is held the leader reports its own move destination; on
//   release that destination becomes the goal.
// - Every ray here is followRayCast: the physics bridge's ray with the
//   follow AI's collide mask; a hit with TerrainCategory is ground.
//
// Rules: main thread only, on the server object of a character. A navigator
// owns its behaviours; a query allocates nothing.
#pragma once

#include "math/mPoint.h"

class Player;
struct RayInfo;

class AIFollowBehaviour
{
public:
   enum StateId : S32
   {
      AngleFollowState = 0,
      AvoidanceState = 1,
      MouseUpState = 3,
      MouseDownState = 4,
   };

   virtual ~AIFollowBehaviour() = default;
   /// The navigator switched to this behaviour (or was reset); goal may be null.
   virtual void activate(const Point3F* goal) {}
   virtual void setFollowAngle(F32 angle) {}
   /// The point to walk to; may request another state (getNextStateId).
   virtual Point3F getNextDestination(Player* character) = 0;
   /// The character arrived at its destination.
   virtual void onReachDestination(Player* character) {}
   virtual void onCombatStart(Player* character) {}
   S32 getNextStateId() const { return mNextStateId; }
   virtual S32 getStateId() const = 0;
   /// Whether the destination answered is worth a move.
   virtual bool shouldMove() const { return true; }

protected:
   S32 mNextStateId = AngleFollowState;
};

/// Keeps a comrade at its place near the player character.
class AIAngleFollowBehaviour : public AIFollowBehaviour
{
public:
   AIAngleFollowBehaviour();
   void activate(const Point3F* goal) override;
   void setFollowAngle(F32 angle) override { mFollowAngle = angle; }
   Point3F getNextDestination(Player* character) override;
   void onReachDestination(Player* character) override { mFollowing = false; }
   S32 getStateId() const override { return AngleFollowState; }

   /// Draws distance, angle and trigger distance, in that order.
   void drawValues();
   F32 getFollowAngle() const { return mFollowAngle; }
   bool isFollowing() const { return mFollowing; }
   bool hasTarget() const { return mHasTarget; }
   F32 getDistance() const { return mDistance; }
   F32 getAngle() const { return mAngle; }
   F32 getTriggerDistanceSq() const { return mTriggerDistanceSq; }

   static constexpr F32 DistanceBase = 3.0f;
   static constexpr F32 DistanceJitter = 0.5f;
   static constexpr F32 AngleJitter = 0.2f;
   static constexpr F32 TriggerBase = 5.0f;
   static constexpr F32 TriggerJitter = 1.0f;

private:
   /// The place near leader, stopped short of a non-ground obstacle.
   Point3F placeNear(Player* character, Player* leader);

   bool mHasTarget = false;
   bool mFollowing = false;
   F32 mDistance = 0;
   F32 mFollowAngle = 0;
   F32 mAngle = 0;
   F32 mTriggerDistanceSq = 0;
};

/// Walks past an obstacle on the way to a goal, then falls back.
class AIAvoidanceFollowBehaviour : public AIFollowBehaviour
{
public:
   /// After this long since its activation a found detour is given up.
   static constexpr U32 DetourTimeoutMs = 2000;
   /// Probes on each side of the hit point, 1 to this many units out.
   static constexpr S32 ProbeSteps = 4;

   void activate(const Point3F* goal) override;
   void onReachDestination(Player* character) override;
   Point3F getNextDestination(Player* character) override;
   S32 getStateId() const override { return AvoidanceState; }
   /// The state to go back to once the obstacle is passed.
   virtual S32 getFallbackStateId() const = 0;

   bool isDetourFound() const { return mDetourFound; }
   const Point3F& getDetour() const { return mDetour; }
   const Point3F& getGoal() const { return mGoal; }

protected:
   bool mDetourFound = false;
   U32 mStartTime = 0;
   Point3F mDetour;
   Point3F mGoal;

private:
   /// The probes' point, or the goal (and the fallback) when all are blocked.
   Point3F findDetour(const Point3F& position);
};

class AIFollowerAvoidanceFollowBehaviour : public AIAvoidanceFollowBehaviour
{
public:
   S32 getFallbackStateId() const override { return AngleFollowState; }
};

class AILeaderAvoidanceFollowBehaviour : public AIAvoidanceFollowBehaviour
{
public:
   S32 getFallbackStateId() const override { return MouseUpState; }
   /// Hands over to mouse-down at once while the button is held.
   Point3F getNextDestination(Player* character) override;
};

/// Walks the leader to the goal the last mouse action left.
class AIMouseUpFollowBehaviour : public AIFollowBehaviour
{
public:
   /// Horizontal squared distance from the goal below which no move is made.
   static constexpr F32 MinMoveDistanceSq = 0.55f;
   /// Squared distance from the obstacle at which avoidance starts.
   static constexpr F32 ObstacleNearSq = 9.0f;

   void activate(const Point3F* goal) override;
   Point3F getNextDestination(Player* character) override;
   S32 getStateId() const override { return MouseUpState; }
   bool shouldMove() const override { return mShouldMove; }

   bool hasGoal() const { return mHasGoal; }
   const Point3F& getGoal() const { return mGoal; }

private:
   Point3F mGoal;
   Point3F mObstaclePoint;
   bool mHasGoal = false;
   bool mShouldMove = false;
   bool mRayTested = false;
   bool mBlocked = true;
};

/// Reports the leader's own move destination while the button is held.
class AIMouseDownFollowBehaviour : public AIFollowBehaviour
{
public:
   void activate(const Point3F* goal) override { mNextStateId = MouseDownState; }
   Point3F getNextDestination(Player* character) override;
   S32 getStateId() const override { return MouseDownState; }
};

class AINavigator
{
public:
   virtual ~AINavigator() = default;
   /// Reactivates the current behaviour with goal (may be null).
   virtual void reset(const Point3F* goal);
   /// The angle (radians) of the character's place about the player character.
   virtual void setFollowAngle(F32 angle) = 0;
   /// The point the character should walk to next (at most one state switch).
   Point3F getNextDestination(Player* character);
   /// The character reached its destination.
   void onReachDestination(Player* character);
   void onCombatStart(Player* character);
   /// Whether the last destination is worth a move (false without a behaviour).
   bool shouldMove() const;
   AIFollowBehaviour* getCurrent() const { return mCurrent; }

protected:
   /// The navigator's behaviour for a state id.
   virtual AIFollowBehaviour* behaviourFor(S32 stateId) = 0;
   /// Makes behaviour current and activates it without a goal.
   void start(AIFollowBehaviour* behaviour);

   AIFollowBehaviour* mCurrent = nullptr;
};

/// A comrade's navigator: angle follow, and avoidance on the way.
class AIFollowNavigator : public AINavigator
{
public:
   AIFollowNavigator() { start(&mAngleFollow); }
   void setFollowAngle(F32 angle) override { mAngleFollow.setFollowAngle(angle); }
   AIAngleFollowBehaviour& getAngleFollow() { return mAngleFollow; }
   AIFollowerAvoidanceFollowBehaviour& getAvoidance() { return mAvoidance; }

protected:
   AIFollowBehaviour* behaviourFor(S32 stateId) override;

private:
   AIAngleFollowBehaviour mAngleFollow;
   AIFollowerAvoidanceFollowBehaviour mAvoidance;
};

/// The player character's navigator; its follow angle has no effect.
class AILeaderNavigator : public AINavigator
{
public:
   AILeaderNavigator() { start(&mMouseUp); }
   /// Goes back to mouse-up, activated with goal.
   void reset(const Point3F* goal) override;
   void setFollowAngle(F32 angle) override {}
   AIMouseUpFollowBehaviour& getMouseUp() { return mMouseUp; }
   AIMouseDownFollowBehaviour& getMouseDown() { return mMouseDown; }
   AILeaderAvoidanceFollowBehaviour& getAvoidance() { return mAvoidance; }

protected:
   AIFollowBehaviour* behaviourFor(S32 stateId) override;

private:
   AILeaderAvoidanceFollowBehaviour mAvoidance;
   AIMouseUpFollowBehaviour mMouseUp;
   AIMouseDownFollowBehaviour mMouseDown;
};

/// The follow AI's collide mask and the category bit of ground.
constexpr U32 FollowRayMask = 0x62FF;
constexpr U32 TerrainCategory = 0x200;
/// The physics ray from start to end with FollowRayMask; true on a hit.
bool followRayCast(const Point3F& start, const Point3F& end, RayInfo* hit);
/// Whether the canvas's left mouse button is held (false without a canvas).
bool isLeftMouseHeld();
