/*
 * Carries an attacker through two phases, out to a point near the target and back home, with one
 * shared record of both ends and the phase's duration. A begin call fills the record and opens the
 * approach, and ticks then watch for arrival. fireCallbacks reports the arrival once, after which
 * the move stays active and waits for beginReturn; the second arrival closes it. The walk leaves
 * the travelling to the owner's movement code, while the slide counts down its time and writes the
 * owner's transform itself.
 */
#include "game/playerAttackMove.h"

#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/combat/attack.h"
#include "game/player.h"
#include "math/mMathFn.h"

IMPLEMENT_CONOBJECT(PlayerAttackMove);
IMPLEMENT_CONOBJECT(PlayerAttackWalk);
IMPLEMENT_CONOBJECT(PlayerAttackSlide);

namespace
{
Point3F lerp(const Point3F& a, const Point3F& b, F32 t) { return a + (b - a) * t; }

/// The yaw, in [0, 2 pi), that looks along the ground-plane direction.
F32 yawOf(const Point3F& direction)
{
   // The arguments are x then y, so yaw 0 looks along +y and +x gives pi/2. The direction -x gives
   // -pi/2, which the step below turns into 3 pi/2.
   F32 yaw = std::atan2(direction.x, direction.y);
   if (yaw < 0.0f)
      yaw += 2.0f * F32(M_PI);
   return yaw;
}

bool finitePoint(const Point3F& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
} // namespace

// ---- the record ----

Point3F PlayerAttackMove::getAttackPosition(F32 distance, const Point3F& target) const
{
   if (!mOwner)
      return target;
   const Point3F position = mOwner->getPosition();
   // Written as a negated test so that a distance that is not a number also ends here.
   if (!(distance > 0.0f))
      return position;
   Point3F toward = position - target;
   // An owner on the target gives no direction: it strikes from where it stands.
   if (toward.len() < 1e-6f)
      return position;
   toward = toward * (1.0f / toward.len());
   // With the target at the origin, the owner at (10, 0, 0) and a distance of 2, the result is (2,
   // 0, 0). An owner nearer than the distance gets a point further out than it stands.
   return target + toward * distance;
}

bool PlayerAttackMove::mayBegin() const { return mOwner && !mOwner->isGhost() && !mActive; }

void PlayerAttackMove::startPhase(F32 durationMs, const Point3F& from, const Point3F& to)
{
   mDuration = durationMs;
   // Milliseconds become seconds here: 10 units in 2000 ms give a speed of 5. A duration of zero
   // would divide by zero, so the whole offset is stored instead.
   mVelocity = durationMs > 0.0f ? (to - from) * (1.0f / (durationMs * 0.001f)) : to - from;
}

void PlayerAttackMove::begin(F32 durationMs, F32 distance, bool, const Point3F& target)
{
   if (!mayBegin())
      return;
   // The cast gives null both for a missing marker and for one that is no SceneObject, and either
   // way the owner's own place becomes home.
   SceneObject* marker = dynamic_cast<SceneObject*>(mOwner->getReturnMarker());
   if (marker)
   {
      mStart = marker->getPosition();
      mHomeFacing = marker->getTransform().getColumn3(1);
   }
   else
   {
      mStart = mOwner->getPosition();
      mHomeFacing = mOwner->getForwardVector();
   }
   mEnd = getAttackPosition(distance, target);
   startPhase(durationMs, mStart, mEnd);
   mActive = mApproaching = true;
   mAnticipated = false;
}

void PlayerAttackMove::beginAt(const Point3F& position, const Point3F&, F32 durationMs, bool)
{
   if (!mayBegin())
      return;
   mStart = mOwner->getPosition();
   mHomeFacing = mOwner->getForwardVector();
   mEnd = position;
   startPhase(durationMs, mStart, mEnd);
   mActive = mApproaching = true;
   mAnticipated = false;
}

void PlayerAttackMove::beginReturn(F32 durationMs)
{
   if (!mOwner || !mActive)
      return;
   // The ends keep their meaning on the way back; only the direction of travel turns, so mStart is
   // still home.
   startPhase(durationMs, mEnd, mStart);
   mApproaching = false;
}

void PlayerAttackMove::fireCallbacks()
{
   if (!mOwner)
      return;
   if (mApproaching)
   {
      if (mAnticipated)
         return;
      // Set before the script runs, so later ticks at the attack point stay silent, even when
      // there was no attack to call.
      mAnticipated = true;
      // Without a current attack there is no one to tell.
      if (Attack* attack = mOwner->getCurrentAttack())
         Con::executef(attack, 2, "onAnticipateStart", mOwner->getIdString());
      return;
   }
   // Cleared before the script call, so an onAttackComplete handler can begin the next move at
   // once; mayBegin would refuse it otherwise.
   mActive = false;
   if (SimObject* data = mOwner->getDataBlock())
      Con::executef(data, 2, "onAttackComplete", mOwner->getIdString());
}

void PlayerAttackMove::getTransform(Matrix4F& transform, Point3F& velocity) const
{
   if (!mOwner)
      return;
   transform = mOwner->getTransform();
   velocity = mOwner->getVelocity();
}

void PlayerAttackMove::writePacket(BitStream* stream)
{
   stream->write(mDuration);
   // The reader must use the same order and the same 0.01 scale, or the points come out wrong.
   stream->writeCompressedPoint(mStart, 0.01f);
   stream->writeCompressedPoint(mEnd, 0.01f);
}

bool PlayerAttackMove::readPacket(BitStream* stream)
{
   F32 duration = 0;
   Point3F start, end;
   stream->read(&duration);
   stream->readCompressedPoint(&start, 0.01f);
   stream->readCompressedPoint(&end, 0.01f);
   if (stream->getErrorFlag() || !std::isfinite(duration) || !finitePoint(start) || !finitePoint(end))
      return false;
   mDuration = duration;
   mStart = start;
   mEnd = end;
   return true;
}

// ---- the walk ----

void PlayerAttackWalk::walkTo(const Point3F& destination, const Point3F& facing, bool faceWhenArrived)
{
   // When the destination is refused there is no walk at whose end to turn, so the owner turns on
   // the spot if asked. The facing is a direction; adding the position makes it a point to look
   // at.
   if (mOwner->setMoveDestination(destination, true, true))
      mOwner->setDestinationFacing(facing);
   else if (faceWhenArrived)
      mOwner->faceTarget(mOwner->getPosition() + facing);
}

void PlayerAttackWalk::begin(F32 durationMs, F32 distance, bool faceWhenArrived, const Point3F& target)
{
   // Tested here as well because the base returns silently: without this, a refused begin would
   // still send the owner walking. It must come first, since the base call sets mActive and
   // mayBegin is false from then on.
   if (!mayBegin())
      return;
   PlayerAttackMove::begin(durationMs, distance, faceWhenArrived, target);
   walkTo(mEnd, target - mEnd, faceWhenArrived);
}

void PlayerAttackWalk::beginAt(const Point3F& position, const Point3F& facing, F32 durationMs, bool faceWhenArrived)
{
   if (!mayBegin())
      return;
   PlayerAttackMove::beginAt(position, facing, durationMs, faceWhenArrived);
   walkTo(position, facing, faceWhenArrived);
}

void PlayerAttackWalk::beginReturn(F32 durationMs)
{
   if (!mOwner || !mActive)
      return;
   PlayerAttackMove::beginReturn(durationMs);
   walkTo(mStart, mHomeFacing, true);
}

void PlayerAttackWalk::tick()
{
   // Arrival means no longer moving, so a walk that never started counts as arrived at the next
   // tick.
   if (mActive && !mOwner->isInMoveState())
      fireCallbacks();
}

// ---- the slide ----

void PlayerAttackSlide::begin(F32 durationMs, F32 distance, bool faceWhenArrived, const Point3F& target)
{
   if (!mayBegin())
      return;
   PlayerAttackMove::begin(durationMs, distance, faceWhenArrived, target);
   mRemaining = durationMs;
   mEndRotation = {0, 0, yawOf(target - mEnd)};
}

void PlayerAttackSlide::beginAt(const Point3F& position, const Point3F& facing, F32 durationMs, bool faceWhenArrived)
{
   if (!mayBegin())
      return;
   PlayerAttackMove::beginAt(position, facing, durationMs, faceWhenArrived);
   mRemaining = durationMs;
   mEndRotation = facing;
}

void PlayerAttackSlide::beginReturn(F32 durationMs)
{
   if (!mOwner || !mActive)
      return;
   PlayerAttackMove::beginReturn(durationMs);
   mRemaining = durationMs;
}

void PlayerAttackSlide::getTransform(Matrix4F& transform, Point3F& velocity) const
{
   // The home facing is a direction: its yaw is what the rotation blends toward.
   const Point3F home{0, 0, yawOf(mHomeFacing)};
   Point3F position, rotation;
   if (mRemaining > 0.0f && mDuration > 0.0f)
   {
      // The fraction left runs from 1 down to 0, so each lerp starts from the phase's goal. With
      // 80 of 320 ms left, t is 0.25 and the approach is three quarters of the way to mEnd.
      const F32 t = mRemaining / mDuration;
      position = mApproaching ? lerp(mEnd, mStart, t) : lerp(mStart, mEnd, t);
      rotation = mApproaching ? lerp(mEndRotation, home, t) : lerp(home, mEndRotation, t);
      velocity = mVelocity;
   }
   else
   {
      position = mApproaching ? mEnd : mStart;
      rotation = mApproaching ? mEndRotation : home;
      velocity = {0, 0, 0};
   }
   MathRoutines::eulerPointToMatrix(Point3F{0, 0, rotation.z}, position, transform);
}

void PlayerAttackSlide::tick()
{
   if (!mActive)
      return;
   // Held at zero so a duration that is no multiple of the tick still ends exactly: 100 ms runs
   // 68, 36, 4, 0. The owner is placed before the callback fires, so the script finds it at the
   // phase's end.
   mRemaining = std::fmax(0.0f, mRemaining - TickMs);
   Matrix4F transform;
   Point3F velocity;
   getTransform(transform, velocity);
   mOwner->setTransform(transform);
   mOwner->setVelocity(velocity);
   if (mRemaining <= 0.0f)
      fireCallbacks();
}

void PlayerAttackSlide::writePacket(BitStream* stream)
{
   PlayerAttackMove::writePacket(stream);
   stream->write(mRemaining);
   stream->writeCompressedPoint(mEndRotation, 0.01f);
}

bool PlayerAttackSlide::readPacket(BitStream* stream)
{
   // The base reader stores its three fields before the slide's own part is read, so the old
   // values are kept to put back if that part fails.
   const F32 duration = mDuration;
   const Point3F start = mStart, end = mEnd;
   if (!PlayerAttackMove::readPacket(stream))
      return false;
   F32 remaining = 0;
   Point3F rotation;
   stream->read(&remaining);
   stream->readCompressedPoint(&rotation, 0.01f);
   if (stream->getErrorFlag() || !std::isfinite(remaining) || !finitePoint(rotation))
   {
      // Nothing of a refused record stays.
      mDuration = duration;
      mStart = start;
      mEnd = end;
      return false;
   }
   mRemaining = remaining;
   mEndRotation = rotation;
   return true;
}
