// The attack approach moves: how a melee attacker leaves its place, goes to
// a point next to its target, strikes and goes back. A character owns one
// PlayerAttackWalk from its construction and ticks it on the server while
// it is active.
//
// Concepts:
// - PlayerAttackMove: records the home position (start: the return marker
//   when the owner has one, else where it stands), the attack position
//   (end), the duration of the phase (ms) and the velocity over it; it
//   fires "onAnticipateStart" on the owner's current attack once the owner
//   has arrived, and "onAttackComplete" on the owner's data block once it
//   is home again, which ends the move. It moves nothing itself.
// - PlayerAttackWalk: walks the owner with its own movement (move
//   destinations) and tests arrival each tick.
// - PlayerAttackSlide: places the owner on the straight line every tick, in
//   the phase's time.
// - The packet record: the duration, start and end (compressed points); the
//   slide adds its time left and its end rotation. The reader refuses
//   values that are not finite and keeps the move as it was.
//
// Rules: server side of the main thread: a ghost owner is refused. A begin
// while active and a return while inactive do nothing.
#pragma once

#include "console/consoleObject.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class BitStream;
class Player;

class PlayerAttackMove : public ConsoleObject
{
   typedef ConsoleObject Parent;

public:
   /// The tick length the slide advances by, in ms.
   static constexpr F32 TickMs = 32.0f;

   ~PlayerAttackMove() override = default;

   void setOwner(Player* owner) { mOwner = owner; }
   Player* getOwner() const { return mOwner; }
   bool isActive() const { return mActive; }
   bool isApproaching() const { return mApproaching; }
   const Point3F& getStart() const { return mStart; }
   const Point3F& getEnd() const { return mEnd; }
   const Point3F& getVelocity() const { return mVelocity; }
   F32 getDuration() const { return mDuration; }

   /// The point distance from target towards the owner; the owner's position for a distance of 0 or less.
   Point3F getAttackPosition(F32 distance, const Point3F& target) const;

   /// Approaches the point distance from target over duration ms.
   virtual void begin(F32 durationMs, F32 distance, bool faceWhenArrived, const Point3F& target);
   /// Approaches a given attack position, facing facing there.
   virtual void beginAt(const Point3F& position, const Point3F& facing, F32 durationMs, bool faceWhenArrived);
   /// Goes home over duration ms.
   virtual void beginReturn(F32 durationMs);
   /// The server tick while active.
   virtual void tick() {}
   virtual void writePacket(BitStream* stream);
   /// False (nothing changed) for a record cut short or values that are not finite.
   virtual bool readPacket(BitStream* stream);
   /// The owner's transform and velocity (the slide's own on its line).
   virtual void getTransform(Matrix4F& transform, Point3F& velocity) const;
   /// Whether the move places the owner itself.
   virtual bool drivesTransform() const { return false; }

   /// Fires the arrival or the homecoming callback.
   void fireCallbacks();
   /// The per-tick step of the owner (the seam's name for tick).
   void update() { if (mActive) tick(); }

   DECLARE_CONOBJECT(PlayerAttackMove);

protected:
   /// Whether a begin may start: an owner on the server and no move under way.
   bool mayBegin() const;
   void startPhase(F32 durationMs, const Point3F& from, const Point3F& to);

   Player* mOwner = nullptr;
   bool mActive = false;
   bool mApproaching = false;
   bool mAnticipated = false;
   F32 mDuration = 0;
   Point3F mStart;
   Point3F mEnd;
   Point3F mVelocity;
   Point3F mHomeFacing{0, 1, 0};
};

class PlayerAttackWalk : public PlayerAttackMove
{
   typedef PlayerAttackMove Parent;

public:
   void begin(F32 durationMs, F32 distance, bool faceWhenArrived, const Point3F& target) override;
   void beginAt(const Point3F& position, const Point3F& facing, F32 durationMs, bool faceWhenArrived) override;
   void beginReturn(F32 durationMs) override;
   void tick() override;

   DECLARE_CONOBJECT(PlayerAttackWalk);

private:
   void walkTo(const Point3F& destination, const Point3F& facing, bool faceWhenArrived);
};

class PlayerAttackSlide : public PlayerAttackMove
{
   typedef PlayerAttackMove Parent;

public:
   void begin(F32 durationMs, F32 distance, bool faceWhenArrived, const Point3F& target) override;
   void beginAt(const Point3F& position, const Point3F& facing, F32 durationMs, bool faceWhenArrived) override;
   void beginReturn(F32 durationMs) override;
   void tick() override;
   void writePacket(BitStream* stream) override;
   bool readPacket(BitStream* stream) override;
   void getTransform(Matrix4F& transform, Point3F& velocity) const override;
   bool drivesTransform() const override { return mActive; }

   F32 getRemaining() const { return mRemaining; }
   const Point3F& getEndRotation() const { return mEndRotation; }

   DECLARE_CONOBJECT(PlayerAttackSlide);

private:
   F32 mRemaining = 0;
   Point3F mEndRotation;
};
