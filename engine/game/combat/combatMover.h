// Combat movers: each brings one combatant to one battle position for the
// combat choreographer (combatChoreographer.h), which owns them, one per
// mover slot. They are plain objects, not simulation objects; their start
// data and running state travel in the choreographer's ghost update.
//
// Concepts:
// - The kinds (MovementType, the values of "defaultMovementType"):
//   CombatTeleportMover puts the combatant on the ground under its marker at
//   once; CombatWalkMover walks it there (moving while the combatant is in
//   the Move state); CombatJumpMover carries it along a three-knot arc from
//   its place up and down to the marker over jumpTime seconds.
// - The common start: the marker's protections and the return marker go to
//   the combatant, which takes the CombatAnticipate state. A mover given no
//   combatant or no marker does nothing and never moves.
// - The jump: only a combatant smaller than full size travels the arc
//   (growing to full size on the way); a full-size one stands on the
//   ground-snapped marker from the first tick and waits out the jump time.
//   When the time is up the data block's "startPostJumpAnimation" says
//   whether a post-jump animation holds the mover until the combatant's
//   state changes. The client's mover replays the arc between ticks.
//
// Rules: main thread only; the server's movers decide, the client's only
// replay. Readers check what they read (net/net.h).
#pragma once

#include "core/bitStream.h"
#include "game/cameraSpline.h"
#include "sim/simObject.h"

class NetConnection;
class Player;
class SceneObject;

/// The mover kinds; the names of MovementTypeTable.
enum CombatMovementType : S32
{
   JumpMovement = 0,
   TeleportMovement = 1,
   WalkMovement = 2,
};

class CombatMover
{
public:
   /// The seconds of one tick.
   static constexpr F32 TickSeconds = 0.032f;
   /// The ground is looked for this far above (from half a unit up) and below a point.
   static constexpr F32 GroundReach = 6.0f;
   static constexpr F32 GroundLift = 0.5f;
   static constexpr U32 GroundRayMask = 0xFF;

   virtual ~CombatMover();
   /// Releases the combatant and the marker.
   virtual void reset();
   /// Starts moving player to target (jumpTime: the jump's seconds).
   virtual void start(Player* player, SceneObject* target, F32 jumpTime);
   virtual bool isMoving() const = 0;
   virtual void processTick() {}
   /// Client frames: delta is the fraction of a tick still to come.
   virtual void interpolateTick(F32 delta) {}
   virtual void writeState(BitStream* stream) {}
   virtual void readState(BitStream* stream) {}
   /// The start data: the combatant's ghost and the marker's transform.
   virtual void packUpdate(NetConnection* connection, BitStream* stream);
   /// False (with the connection's error) for a bad update.
   virtual bool unpackUpdate(NetConnection* connection, BitStream* stream);
   /// Client: the marker's transform, as the update gives it.
   virtual void setTargetTransform(const Matrix4F& transform) {}
   virtual CombatMovementType getType() const = 0;

   Player* getPlayer() const;
   SceneObject* getTarget() const;

   /// The ground under (or over) point within GroundReach; point itself without one.
   static Point3F snapToGround(const Point3F& point);
   /// A new unstarted mover: 0 jump, 2 walk, any other value teleport.
   static CombatMover* create(S32 type);
   /// Whether a peer's type is one of the kinds.
   static bool isKnownType(S32 type) { return type >= JumpMovement && type <= WalkMovement; }

protected:
   /// Whether both references are set (the start took).
   bool isStarted() const { return !mPlayer.isNull() && !mTarget.isNull(); }

   SimObjectPtr<Player> mPlayer;
   SimObjectPtr<SceneObject> mTarget;
};

class CombatTeleportMover : public CombatMover
{
public:
   void start(Player* player, SceneObject* target, F32 jumpTime) override;
   bool isMoving() const override { return false; }
   CombatMovementType getType() const override { return TeleportMovement; }
};

class CombatWalkMover : public CombatMover
{
public:
   void start(Player* player, SceneObject* target, F32 jumpTime) override;
   bool isMoving() const override;
   CombatMovementType getType() const override { return WalkMovement; }
};

class CombatJumpMover : public CombatMover
{
public:
   /// How high the arc's middle rises, per unit of the distance jumped.
   static constexpr F32 ArcHeight = 0.6f;
   /// The state of "no post-jump animation yet".
   static constexpr S32 NoPostJumpState = 16;

   void reset() override;
   void start(Player* player, SceneObject* target, F32 jumpTime) override;
   bool isMoving() const override { return mRemaining > 0 || mPostJumpRunning; }
   void processTick() override;
   void interpolateTick(F32 delta) override;
   void writeState(BitStream* stream) override;
   void readState(BitStream* stream) override;
   void packUpdate(NetConnection* connection, BitStream* stream) override;
   bool unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTargetTransform(const Matrix4F& transform) override { buildPath(transform); }
   CombatMovementType getType() const override { return JumpMovement; }

   /// The arc from the combatant's place (t = 2) over the middle to transform (t = 0).
   void buildPath(const Matrix4F& transform);
   /// Places (and scales) the combatant for the remaining time.
   void applyPathPose();

   F32 getRemaining() const { return mRemaining; }
   F32 getTotal() const { return mTotal; }
   bool isScaling() const { return mScaling; }
   bool isPostJumpRunning() const { return mPostJumpRunning; }
   const CameraSpline& getPath() const { return mPath; }

private:
   /// The jump's end: the script's post-jump animation and the physics back.
   void finishJump();
   /// 0 at the start of the jump, 1 at its end (1 for a jump of no time).
   F32 progress() const;

   F32 mRemaining = 0;
   F32 mTotal = 0;
   CameraSpline mPath;
   F32 mRemainingAtLastTick = 0;
   bool mScaling = false;
   bool mPostJumpRunning = false;
   S32 mPostJumpState = NoPostJumpState;
   Point3F mStartScale;
};
