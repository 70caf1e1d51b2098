/*
 * Brings a combatant to its marker by instant placement, by walking or along a timed arc, and
 * carries the running move over the network. The kinds share one start that stores both
 * references, and each continues only if isStarted() finds them set. For a jump, start() sets the
 * time and builds the path, processTick() counts down until finishJump() ends it, and
 * interpolateTick() recomputes the time between ticks; all three place the combatant through
 * applyPathPose(). Each pack function writes its flags and values in the order in which the
 * matching unpack function reads them, so the two must change together.
 */
#include "game/combat/combatMover.h"

#include <algorithm>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "game/simPath.h"
#include "net/netConnection.h"

namespace
{
/// Squared components of a jump's span up to this count as no distance.
constexpr F32 NoSpanSq = 0.0001f;
/// A jump of no time still ends through its first tick, at the marker.
constexpr F32 NoTimeRemaining = CombatMover::TickSeconds * 0.5f;

Matrix4F poseMatrix(const QuaternionF& rotation, const Point3F& position)
{
   Matrix4F matrix;
   rotation.toMatrix(matrix);
   matrix.setPosition(position);
   return matrix;
}

// Overwrites value even when it returns false, so callers that must keep their old state read into
// a local first.
bool readFloat(BitStream* stream, F32& value)
{
   stream->read(&value);
   return !stream->getErrorFlag() && mAllFinite(&value, 1);
}
} // namespace

// ---- the common part ---------------------------------------------------------------------------

CombatMover::~CombatMover() = default;

Player* CombatMover::getPlayer() const { return mPlayer; }

SceneObject* CombatMover::getTarget() const { return mTarget; }

CombatMover* CombatMover::create(S32 type)
{
   switch (type)
   {
   case JumpMovement:
      return new CombatJumpMover;
   case WalkMovement:
      return new CombatWalkMover;
   default:
      return new CombatTeleportMover;
   }
}

void CombatMover::reset()
{
   mTarget = nullptr;
   mPlayer = nullptr;
}

// A null argument leaves earlier references in place, so a mover used before needs reset() first;
// otherwise isStarted() would still answer for the previous move.
void CombatMover::start(Player* player, SceneObject* target, F32)
{
   if (!player || !target)
      return;
   mPlayer = player;
   mTarget = target;
   player->setProtectionsFromMarker(dynamic_cast<Marker*>(target));
   player->setReturnMarker(target);
   player->setAnimState(Player::CombatAnticipateState, -1.0f);
}

// Casts downward first, so a floor below wins over a surface overhead. For z 10 the first ray runs
// from 10.5 to 4, the second from 9.5 up to 16; the half unit of overlap finds ground lying just
// above or below the point.
Point3F CombatMover::snapToGround(const Point3F& point)
{
   RayInfo hit;
   const Point3F above{point.x, point.y, point.z + GroundLift};
   const Point3F below{point.x, point.y, point.z - GroundReach};
   if (odeRayCast(&hit, &above, &below, GroundRayMask))
      return hit.point;
   const Point3F under{point.x, point.y, point.z - GroundLift};
   const Point3F over{point.x, point.y, point.z + GroundReach};
   if (odeRayCast(&hit, &under, &over, GroundRayMask))
      return hit.point;
   return point;
}

void CombatMover::packUpdate(NetConnection* connection, BitStream* stream)
{
   if (!stream->writeFlag(isStarted()))
      return;
   const S32 index = connection->getGhostIndex(mPlayer);
   if (!stream->writeFlag(index != -1))
      return;
   stream->writeInt(index, NetConnection::GhostIdBitSize);
   // The marker travels as twelve floats of its transform, not as a ghost; the reader fills in the
   // constant last four elements.
   const Matrix4F& transform = mTarget->getTransform();
   for (U32 i = 0; i < 12; i++)
      stream->write(transform.m[i]);
}

bool CombatMover::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   if (!stream->readFlag() || !stream->readFlag())
      return !stream->getErrorFlag();
   const U32 index = U32(stream->readInt(NetConnection::GhostIdBitSize));
   Matrix4F transform;
   for (U32 i = 0; i < 12; i++)
      stream->read(&transform.m[i]);
   transform.m[12] = transform.m[13] = transform.m[14] = 0;
   transform.m[15] = 1;
   if (stream->getErrorFlag() || !mAllFinite(transform.m, 16))
   {
      NetConnection::setLastError("Invalid packet (combat mover).");
      return false;
   }
   // Set before setTargetTransform(), because the jump's buildPath() starts the arc at this
   // player's current place and leaves the path empty without one.
   mPlayer = dynamic_cast<Player*>(connection->resolveGhost(index));
   setTargetTransform(transform);
   return true;
}

// ---- teleport and walk -------------------------------------------------------------------------

void CombatTeleportMover::start(Player* player, SceneObject* target, F32 jumpTime)
{
   CombatMover::start(player, target, jumpTime);
   if (!isStarted())
      return;
   Matrix4F transform = target->getTransform();
   transform.setPosition(snapToGround(target->getPosition()));
   player->setTransform(transform);
}

void CombatWalkMover::start(Player* player, SceneObject* target, F32 jumpTime)
{
   CombatMover::start(player, target, jumpTime);
   if (!isStarted())
      return;
   player->setMoveDestination(target->getPosition(), false, true);
   // Heading 0 faces along +y, (0, 1, 0), and a quarter turn gives (1, 0, 0).
   const F32 heading = target->getZRotation();
   player->setDestinationFacing({std::sin(heading), std::cos(heading), 0});
}

bool CombatWalkMover::isMoving() const
{
   Player* player = mPlayer;
   return player && player->isInMoveState();
}

// ---- the jump ----------------------------------------------------------------------------------

void CombatJumpMover::reset()
{
   CombatMover::reset();
   mScaling = false;
   mRemaining = 0;
}

void CombatJumpMover::start(Player* player, SceneObject* target, F32 jumpTime)
{
   CombatMover::start(player, target, jumpTime);
   if (!isStarted())
      return;
   mTotal = std::max(jumpTime, 0.0f);
   // A time of zero or less leaves half a tick, 0.016 s, so isMoving() holds and the first
   // processTick() goes straight to finishJump().
   mRemaining = jumpTime > 0 ? jumpTime : NoTimeRemaining;
   mPostJumpRunning = false;
   buildPath(target->getTransform());
   player->setGravityEnabled(false);
   // One axis below 1 is enough for the jump to travel the arc.
   const Point3F& scale = player->getScale();
   if (scale.x < 1 || scale.y < 1 || scale.z < 1)
   {
      mScaling = true;
      mStartScale = scale;
   }
}

void CombatJumpMover::buildPath(const Matrix4F& transform)
{
   mPath.removeAll();
   Player* player = mPlayer;
   if (!player)
      return;
   const Point3F start = player->getPosition();
   const QuaternionF startRotation = player->getFacingQuaternion();
   const Point3F end = transform.getPosition();
   QuaternionF endRotation;
   endRotation.fromMatrix(transform);
   const Point3F span = end - start;
   // Each axis may differ by up to 0.01 units and still count as no distance, which leaves the
   // middle unraised. Otherwise a jump from (0, 0, 0) to (3, 4, 0) has length 5 and its middle at
   // (1.5, 2, 3).
   const bool noSpan = span.x * span.x <= NoSpanSq && span.y * span.y <= NoSpanSq && span.z * span.z <= NoSpanSq;
   Point3F middle = (start + end) * 0.5f;
   middle.z += ArcHeight * (noSpan ? 0.0f : span.len());
   QuaternionF middleRotation;
   middleRotation.slerp(startRotation, endRotation, 0.5f);
   // The knots run backwards from the marker to the start, so the path parameter falls from 2 to 0
   // as the jump advances.
   const CameraSpline::Knot knots[] = {
      {end, endRotation, 1},
      {middle, middleRotation, 1},
      {start, startRotation, 1},
   };
   mPath.setKnots(knots, 3);
   // Built here, so the jump's ticks only read it.
   mPath.buildTimeMap();
}

F32 CombatJumpMover::progress() const
{
   // Kept within the jump, whatever times a peer sent.
   return mTotal > 0 ? std::clamp((mTotal - mRemaining) / mTotal, 0.0f, 1.0f) : 1.0f;
}

void CombatJumpMover::applyPathPose()
{
   Player* player = mPlayer;
   if (!player || mPath.isEmpty())
      return;
   CameraSpline::Knot pose;
   if (!mScaling)
   {
      // Parameter 0 is the marker's knot, so the remaining time has no effect on this pose.
      mPath.value(0, &pose);
      player->setTransform(poseMatrix(pose.rotation, snapToGround(pose.position)));
      return;
   }
   const F32 g = progress();
   // Growth is linear: from scale 0.5, halfway through gives 0.75. At the end exactly 1 is set,
   // free of rounding.
   player->setScale(mRemaining > 0 ? mStartScale + (Point3F{1, 1, 1} - mStartScale) * g : Point3F{1, 1, 1});
   // With three knots, a quarter of the way gives t = 0.75 * 2 = 1.5, between the start and the
   // middle. This pose is not snapped to the ground, so the arc ends at the marker's own height.
   const F32 t = (1 - g) * F32(mPath.size() - 1);
   mPath.value(t, &pose);
   player->setTransform(poseMatrix(pose.rotation, pose.position));
}

void CombatJumpMover::processTick()
{
   Player* player = mPlayer;
   // More than a tick left: a jump of a whole number of ticks ends on its
   // last one rather than stopping at exactly 0 without its ending.
   if (mRemaining > TickSeconds)
   {
      // A jump of 0.1 s leaves 0.068, 0.036 and 0.004 after three ticks and finishes on the
      // fourth.
      mRemaining -= TickSeconds;
      applyPathPose();
   }
   else if (mRemaining > 0)
      finishJump();
   else if (mPostJumpRunning && (!player || player->getServerAnimState() != mPostJumpState))
      mPostJumpRunning = false;
   mRemainingAtLastTick = mRemaining;
}

// The time is zeroed first, so that applyPathPose() gives the final pose and full size. Without a
// combatant no post-jump animation is started and the mover simply stops moving.
void CombatJumpMover::finishJump()
{
   mRemaining = 0;
   Player* player = mPlayer;
   if (!player)
      return;
   const ShapeBaseText::Int id(S32(player->getId()));
   const char* result =
      player->getDataBlock() ? Con::executef(player->getDataBlock(), 2, "startPostJumpAnimation", id.text) : "";
   mPostJumpRunning = dAtob(result);
   // Read after the script call, which may have changed the state; processTick() releases the
   // mover once the state differs from this one.
   if (mPostJumpRunning)
      mPostJumpState = player->getServerAnimState();
   applyPathPose();
   player->clearPhysics();
}

void CombatJumpMover::interpolateTick(F32 delta)
{
   if (!(mRemaining > 0))
      return;
   // Computed from the time at the last tick, not from the previous frame, so several frames
   // within one tick don't add up. With delta 0.25, three quarters of a tick, 0.024 s, is taken
   // off.
   if (delta > 0)
      mRemaining = std::max(0.0f, mRemainingAtLastTick - (1 - delta) * TickSeconds);
   else
      mRemainingAtLastTick = mRemaining;
   applyPathPose();
}

void CombatJumpMover::writeState(BitStream* stream) { stream->write(mRemaining); }

void CombatJumpMover::readState(BitStream* stream)
{
   // A local takes the read, so a bad packet leaves the running time unchanged.
   F32 remaining = 0;
   if (!readFloat(stream, remaining))
   {
      NetConnection::setLastError("Invalid packet (combat jump state).");
      return;
   }
   mRemaining = remaining;
}

void CombatJumpMover::packUpdate(NetConnection* connection, BitStream* stream)
{
   CombatMover::packUpdate(connection, stream);
   stream->write(mTotal);
   stream->write(mRemaining);
   Player* player = mPlayer;
   // Writing stops at the first false flag, so one to three flags are sent, and the scale follows
   // only if all are true.
   if (!stream->writeFlag(player) || !stream->writeFlag(connection->getGhostIndex(player) != -1) ||
       !stream->writeFlag(mScaling))
      return;
   // The scale at the start is sent, not the current one, because applyPathPose() works out the
   // size from it and the progress.
   stream->write(mStartScale.x);
   stream->write(mStartScale.y);
   stream->write(mStartScale.z);
}

bool CombatJumpMover::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   if (!CombatMover::unpackUpdate(connection, stream))
      return false;
   F32 total = 0;
   F32 remaining = 0;
   bool good = readFloat(stream, total) && readFloat(stream, remaining);
   mScaling = false;
   if (good && stream->readFlag())
   {
      // The combatant has no ghost on this connection; with an empty path, applyPathPose() does
      // nothing.
      if (!stream->readFlag())
         mPath.removeAll();
      else if (stream->readFlag())
      {
         mScaling = true;
         good = readFloat(stream, mStartScale.x) && readFloat(stream, mStartScale.y) && readFloat(stream, mStartScale.z);
      }
   }
   if (!good || stream->getErrorFlag())
   {
      NetConnection::setLastError("Invalid packet (combat jump mover).");
      return false;
   }
   // The times are taken over only after every read succeeded. The last-tick time is set as well,
   // since interpolateTick() counts down from it.
   mTotal = total;
   mRemaining = remaining;
   mRemainingAtLastTick = remaining;
   return true;
}
